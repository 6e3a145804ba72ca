#pragma once

#include <QString>

#include <optional>

// The device URL a user typed, made usable: surrounding white space removed, blank meaning
// `defaultUrl`, a missing "ws://" or "wss://" prefix added. None when the result is not a ws or wss
// URL with a host. The URL field and the command line share this rule.
std::optional<QString> normalizeSocketUrl(const QString &typed, const QString &defaultUrl);
