/*
 * Carries an alert out of the window, as a tray notification or as a sound, each through its own
 * call.
 */
#include "views/widgets/care_alerts.h"

#include <QApplication>
#include <QSystemTrayIcon>

CareAlerts::CareAlerts(Sound sound, QObject *parent)
    : QObject(parent)
    , m_sound(sound ? std::move(sound) : Sound([] { QApplication::beep(); }))
{}

CareAlerts::~CareAlerts() = default;

bool CareAlerts::notify(const QString &title, const QString &body)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    // The tray icon is made at the first notification, so its tooltip keeps that first title.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setToolTip(title);
        m_tray->show();
    }
    m_tray->showMessage(title, body, QSystemTrayIcon::Warning);
    ++m_notifications;
    return true;
}

void CareAlerts::playCue()
{
    m_sound();
}
