#pragma once

#include "viewmodels/ward_station.h"

#include <QDialog>
#include <QLocale>

class QLabel;
class QListWidget;
class QPushButton;
class Theme;

// One bed in detail: its tile's texts in full, the acknowledge button, and its care log from the
// `events` stream since the station started (and the acknowledgements), newest first. Never
// modal: the station behind it keeps running and stays usable.
class StationDetail final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationDetail)

public:
    StationDetail(WardStation &station, const Theme &theme, const QLocale &locale,
                  QWidget *parent = nullptr);
    ~StationDetail() override;

    void showBed(const QString &bed);
    const QString &bedId() const { return m_bed; }
    QListWidget *logList() const { return m_log; }
    QPushButton *acknowledgeButton() const { return m_acknowledge; }

private:
    void refresh();

    WardStation &m_station;
    const Theme &m_theme;
    QLocale m_locale;
    QString m_bed;
    QLabel *m_heading = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_acknowledge = nullptr;
    QListWidget *m_log = nullptr;
};
