#include "core/logging/log_categories.h"

// QtInfoMsg: debug is off unless QT_LOGGING_RULES turns it on.
Q_LOGGING_CATEGORY(lcLink, "varnelo.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFrames, "varnelo.frames", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecording, "varnelo.recording", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlerts, "varnelo.alerts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "varnelo.settings", QtInfoMsg)
