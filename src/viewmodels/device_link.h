#pragma once

#include "core/clock_and_timers.h"
#include "core/enums.h"
#include "core/localization/app_localizations.h"
#include "viewmodels/device_channel.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class FrameDecodeResult;

// The invalid_url text for a typed URL, with a hint naming ws:// when the text used another scheme.
QString invalidUrlMessage(const QString &typed, const AppLocalizations &l10n);

// The link to the device: the URL, one connection attempt at a time with its handshake time-out,
// the link's status and the problem the user is shown, what the device says about itself (test
// data, scenario), and the commands sent to it. Frames are decoded here; telemetry goes on to the
// owner, which turns it into readings.
//
// Every callback of the channel carries the number of its attempt: one from an attempt that is no
// longer the current one is ignored, whatever order the client reports events in. `changed()` is
// emitted synchronously after each change the user can see; the owner decides what to tell.
class DeviceLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceLink)

public:
    static constexpr std::chrono::milliseconds readyTimeout{4000};
    static constexpr std::chrono::milliseconds minimumParseErrorInterval{2000};
    static constexpr std::chrono::milliseconds snapshotBusyTimeout{2000};

    // `defaultUrl` is what a blank typed URL restores; `url` the first one to use.
    DeviceLink(std::shared_ptr<ClockAndTimers> clock, DeviceChannelFactory channelFactory,
               QString defaultUrl, QString url, const QLocale &locale, QObject *parent = nullptr);
    ~DeviceLink() override;

    Esp32ConnectionStatus status() const { return m_status; }
    // A finished, localized text, or none.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Qt's own description of the last link failure whose text was replaced by a catalog text.
    std::optional<QString> errorDetail() const { return m_errorDetail; }
    QString url() const { return m_url; }
    QString defaultUrl() const { return m_defaultUrl; }
    bool isRemoteMock() const { return m_isRemoteMock; }
    std::optional<QString> remoteMode() const { return m_remoteMode; }
    int generation() const { return m_generation; }
    bool isSnapshotPending() const { return m_snapshotTimer != nullptr; }

    // Drops the current attempt and opens a new one to url(). Emits changed() once for the
    // "connecting" state, and again if the attempt cannot even start.
    void startAttempt();
    // Lets the current attempt go without a new one: the link is then disconnected, without a
    // problem to show. Emits nothing.
    void release();
    // For good: no callback of any attempt is heard afterwards.
    void dispose();

    // Texts from now on are worded in `locale`; a shown problem, worded in the old one, is cleared.
    void setLocale(const QLocale &locale);
    void clearError();
    // Takes the URL the user typed (see normalizeSocketUrl). Stores it when it is new; never
    // connects, which is the owner's call for every result but `invalid`.
    ApplyUrlResult applyUrl(const QString &text);

    // Whether the command was handed to the channel; otherwise the problem is on show.
    bool sendCommand(const QString &text);
    // Sends "snapshot" and waits for its answer: until endSnapshotWait(), at most
    // snapshotBusyTimeout.
    void requestSnapshot();
    // A device reading arrived: whether a snapshot was awaited (the wait is over either way).
    bool endSnapshotWait();

signals:
    void changed();
    // The handshake of the current attempt completed.
    void established();
    // A telemetry frame of the current attempt, after the source metadata it carries was taken.
    void telemetryReceived(const QJsonObject &frame);
    // A frame was discarded; `reason` is the decoder's description.
    void frameDiscarded(const QString &reason);

private:
    AppLocalizations l10n() const { return AppLocalizations(m_locale); }
    void setError(const QString &text, std::optional<QString> detail = std::nullopt);

    void readyStep(int generation);
    void timeoutStep(int generation);
    void doneStep(int generation);
    void handleFailure(const QString &error, DeviceLinkError kind, int generation);
    void cancelResources();
    QString friendlyError(const QString &error, DeviceLinkError kind = DeviceLinkError::other) const;

    void handleMessage(const FrameDecodeResult &decoded);
    void handleRejectedMessage(const QString &description);
    bool shouldShowParseError();
    void syncSourceMetadata(const QJsonObject &frame);

    std::shared_ptr<ClockAndTimers> m_clock;
    DeviceChannelFactory m_channelFactory;
    QString m_defaultUrl;
    QString m_url;
    QLocale m_locale;

    // The current attempt's channel (a child of this object), the connections that listen to it,
    // and its ready time-out: released together.
    DeviceChannel *m_channel = nullptr;
    QList<QMetaObject::Connection> m_subscription;
    std::unique_ptr<TimerHandle> m_readyTimer;
    std::unique_ptr<TimerHandle> m_snapshotTimer;
    int m_generation = 0;
    bool m_isDisposed = false;

    Esp32ConnectionStatus m_status = Esp32ConnectionStatus::connecting;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorDetail;
    bool m_isRemoteMock = false;
    std::optional<QString> m_remoteMode;
    // Monotonic time of the last discarded frame the user was told about.
    std::optional<std::chrono::nanoseconds> m_lastParseErrorAt;
};
