#pragma once

#include "viewmodels/ward_station.h"
#include "views/station/station_tile.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QWidget>

class CareAlerts;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QScrollArea;
class StationDetail;
class Theme;

// The nurses' station: a header (the ward, beds per state, the broker, the time, escalations,
// ignored messages, the sound setting) over every bed's tile, most urgent first, reflowing from a
// wall screen down to one column. A click or Enter on a tile opens its detail (care log newest
// first, acknowledge). Alerts go to the tray and the sound; nothing here is ever modal.
class StationWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationWindow)

public:
    // `alerts` may be null (pictures, tests): nothing is then notified or heard.
    StationWindow(WardStation &station, const Theme &theme, const QLocale &locale,
                  CareAlerts *alerts = nullptr, QWidget *parent = nullptr);
    ~StationWindow() override;

    // The tiles in the order on screen.
    QList<StationTile *> tiles() const;
    StationDetail *detail() const;
    QLabel *escalationLabel() const { return m_escalation; }
    QLabel *brokerLabel() const { return m_broker; }
    void openDetail(const QString &bed);
    // Made-up beds without a broker: the header says so where the broker's state would be.
    void markSynthetic();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The header, the order and the tiles' places; the tiles' texts of `only` beds when given
    // (the others' are as they were: their messages did not change them), else of every bed.
    void refresh(const QSet<QString> *only = nullptr);
    // Only the tiles of beds whose messages arrived, when nothing else (order, header) can have
    // changed; false when the whole refresh is needed.
    bool refreshBeds(const QSet<QString> &changed);
    void placeTiles();
    void fitHeader();
    void alertsRaised(const QList<StationAlertNotice> &notices);

    WardStation &m_station;
    const Theme &m_theme;
    QLocale m_locale;
    CareAlerts *m_alerts;
    static constexpr int narrowWidth = 760;
    QWidget *m_header = nullptr;
    QBoxLayout *m_top = nullptr;
    QBoxLayout *m_second = nullptr;
    bool m_narrow = false;
    bool m_synthetic = false;
    bool m_refreshPending = false;
    // Since the last refresh: the beds told of, and whether anything else changed.
    QSet<QString> m_changedBeds;
    int m_bedChanges = 0;
    int m_changes = 0;
    QLabel *m_title = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_broker = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_escalation = nullptr;
    QLabel *m_ignored = nullptr;
    QLabel *m_decision = nullptr;
    QCheckBox *m_sound = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    // Read only while a tile paints; the tiles (children, deleted after the members) never touch
    // it on their way out.
    StationTileFrames m_frames;
    QHash<QString, StationTile *> m_tiles;
    QList<StationTile *> m_order;
    QPointer<StationDetail> m_detail;
    QList<StationAlertNotice> m_pendingNotices;
};
