#pragma once

#include <QLoggingCategory>

// One logging category per subsystem. Debug messages are off by default and warnings on; turn a
// subsystem up with QT_LOGGING_RULES, for example QT_LOGGING_RULES="varnelo.link.debug=true".
// Messages describe events (a connection attempt, a rejected frame and why); a whole frame is never
// logged at the default level, and only its size and a short prefix at debug level.
Q_DECLARE_LOGGING_CATEGORY(lcLink)      // "varnelo.link": connection attempts and their outcome
Q_DECLARE_LOGGING_CATEGORY(lcFrames)    // "varnelo.frames": frames received and rejected
Q_DECLARE_LOGGING_CATEGORY(lcRecording) // "varnelo.recording": the recording store
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)    // "varnelo.alerts": repositioning and risk alerts
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // "varnelo.settings": settings, data folder, start-up

// At most this many characters of a frame go into a debug message.
inline constexpr int loggedFramePrefixLength = 64;
