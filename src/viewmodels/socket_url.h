#pragma once

#include <QString>

#include <optional>

// The device URL a user typed, made usable: surrounding white space removed, blank meaning
// `defaultUrl`, a missing "ws://" or "wss://" prefix added. None when the text names another
// scheme, or when the result is not a ws or wss URL with a host. The URL field and the command
// line share this rule.
std::optional<QString> normalizeSocketUrl(const QString &typed, const QString &defaultUrl);

// The scheme of a typed URL ("http" for "http://host") when it names one the device does not speak
// (anything but ws and wss, in any case); none when the text has no scheme or a WebSocket one.
std::optional<QString> foreignUrlScheme(const QString &typed);
