#pragma once

#include "models/reposition_monitor.h"

#include <QObject>
#include <QString>

#include <functional>

class QSystemTrayIcon;

// How an alert reaches the carer besides the strip's colour: a desktop notification through the
// system tray where one exists (never a modal dialog) and the audible cue. The sound is injected
// so that tests hear it; production beeps.
class CareAlerts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CareAlerts)

public:
    using Sound = std::function<void()>;

    explicit CareAlerts(Sound sound = {}, QObject *parent = nullptr);
    ~CareAlerts() override;

    // Shows `title` and `body` as a desktop notification; false where no tray exists.
    bool notify(const QString &title, const QString &body);
    void playCue();

    int notificationCount() const { return m_notifications; }

private:
    Sound m_sound;
    QSystemTrayIcon *m_tray = nullptr;
    int m_notifications = 0;
};
