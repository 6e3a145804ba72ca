#pragma once

#include "core/settings/app_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where and as whom a bedside publishes to its ward. Secrets are never held here: only the paths
// of the files that hold them, read when the connection is made.
struct WardConfig
{
    static constexpr quint16 defaultTlsPort = 8883;
    static constexpr quint16 defaultPlainPort = 1883;

    QString host;
    quint16 port = defaultTlsPort;
    // false only for a broker on this computer (mqtt://127.0.0.1): nothing else in the clear.
    bool tls = true;
    QString wardId;
    QString bedId;
    // Free text the station shows (the room and bed as the ward names them); the bed ID if empty.
    QString bedLabel;
    QString caFile;
    QString certFile;
    QString keyFile;
    QString user;
    QString passwordFile;

    bool isEnabled() const { return !host.isEmpty(); }
    QString label() const { return bedLabel.isEmpty() ? bedId : bedLabel; }
    // "varnelo/v1/<ward>/<bed>/<leaf>"
    QByteArray topic(const char *leaf) const;
    // The broker's session key: fixed per bed, so that a reconnection finds its session again.
    QByteArray clientId() const;
    // "mqtts://host:port", for the settings and the logs.
    QString url() const;
};

// What is wrong with a ward configuration. The texts are the caller's (localized, in the app).
enum class WardConfigError {
    badUrl,           // not mqtts://HOST[:PORT] or mqtt://HOST[:PORT]
    plainNotLoopback, // mqtt:// to another computer
    badWardId,        // not 1-32 of [A-Za-z0-9_-]
    badBedId,
    missingWardId,
    missingBedId,
    missingCa,           // mqtts:// without --ward-ca
    missingIdentity,     // neither certificate and key, nor user and password file
    certWithoutKey,      // one of the two
    userWithoutPassword, // one of the two
    fileMissing,         // subject: the path
    secretNotPrivate,    // subject: the path (readable by others than its owner)
    badLabel,            // longer than 64 characters or with control characters
};

struct WardConfigProblem
{
    WardConfigError error;
    // The offending value or path, for the message.
    QString subject;
};

// 1 to 32 characters of A-Z, a-z, 0-9, '_' and '-': safe in a topic, a file name and a log line.
bool isValidWardId(const QString &id);

// Reads "mqtts://HOST:PORT" (or "mqtt://" for loopback) into `config`'s host, port and tls.
std::optional<WardConfigProblem> applyWardUrl(const QString &url, WardConfig &config);

bool isLoopbackHost(const QString &host);

// Checks a whole configuration, the files included (they must exist; the key and password file
// must be readable by their owner only).
std::optional<WardConfigProblem> validateWardConfig(const WardConfig &config);

// A file holding a secret: it exists and nobody but its owner can read or write it (0600 or
// stricter).
std::optional<WardConfigProblem> checkSecretFile(const QString &path);

// The stored settings as a configuration (disabled when no address is stored). A stored address
// that does not read gives its problem, and the configuration is then disabled.
std::optional<WardConfigProblem> wardConfigFromSettings(const WardSettings &stored,
                                                        WardConfig &config);

// The stored settings checked as the ward would at start: none when no address is stored or the
// whole configuration is usable.
std::optional<WardConfigProblem> wardSettingsProblem(const WardSettings &stored);
