#include "views/station/station_window.h"

#include "models/care_texts.h"
#include "viewmodels/ward_station_texts.h"
#include "views/station/station_detail.h"
#include "views/station/station_grid_layout.h"
#include "views/station/station_tile.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/common/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The tones of the groups in the header, in StationGroup order.
constexpr StationTone groupTones[stationGroupCount] = {
    StationTone::severe, StationTone::alert, StationTone::offline,
    StationTone::warning, StationTone::calm, StationTone::paused};

} // namespace

StationWindow::StationWindow(WardStation &station, const Theme &theme, const QLocale &locale,
                             CareAlerts *alerts, QWidget *parent)
    : QWidget(parent)
    , m_station(station)
    , m_theme(theme)
    , m_locale(locale)
    , m_alerts(alerts)
{
    const AppLocalizations l10n(m_locale);
    setWindowTitle(l10n.text(QStringLiteral("station_window_title")));
    setMinimumWidth(320);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme.palette().pageBackground);
    background.setColor(QPalette::WindowText, theme.palette().text);
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    m_header = header;
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, theme.palette().surface);
    header->setPalette(headerPalette);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(StationGridLayout::margin, 8, StationGridLayout::margin, 8);
    headerLayout->setSpacing(4);
    auto *top = new QHBoxLayout;
    m_top = top;
    m_second = new QHBoxLayout;
    m_title = new QLabel(header);
    m_title->setFont(theme.font(Theme::titleLarge, QFont::DemiBold));
    m_clock = new QLabel(header);
    m_clock->setFont(theme.font(Theme::titleMedium));
    m_broker = new QLabel(header);
    m_broker->setFont(theme.font(Theme::labelLarge));
    m_broker->setWordWrap(true);
    m_sound = new QCheckBox(l10n.text(QStringLiteral("station_sound")), header);
    m_sound->setChecked(station.settings().sound);
    top->setSpacing(12);
    m_second->setSpacing(12);
    top->addWidget(m_title);
    top->addStretch();
    top->addWidget(m_broker, 0, Qt::AlignVCenter);
    top->addWidget(m_sound);
    top->addWidget(m_clock);
    m_counts = new QLabel(header);
    m_counts->setWordWrap(true);
    m_counts->setTextFormat(Qt::RichText);
    m_counts->setFont(theme.font(Theme::labelLarge));
    m_escalation = new QLabel(header);
    m_escalation->setWordWrap(true);
    m_escalation->setFont(theme.font(Theme::titleSmall));
    m_escalation->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 6px; "
                                               "border-radius: 8px; }")
                                    .arg(theme.palette().redText.name(),
                                         theme.palette().onPrimary.name()));
    m_ignored = new QLabel(header);
    m_ignored->setWordWrap(true);
    m_ignored->setFont(theme.font(Theme::bodySmall));
    m_decision = new QLabel(l10n.text(QStringLiteral("care_decision_support")), header);
    m_decision->setWordWrap(true);
    m_decision->setFont(theme.font(Theme::bodySmall));
    QPalette secondary = m_decision->palette();
    secondary.setColor(QPalette::WindowText, theme.palette().secondaryText);
    m_decision->setPalette(secondary);
    m_ignored->setPalette(secondary);
    headerLayout->addLayout(top);
    headerLayout->addLayout(m_second);
    headerLayout->addWidget(m_counts);
    headerLayout->addWidget(m_escalation);
    headerLayout->addWidget(m_ignored);
    headerLayout->addWidget(m_decision);
    layout->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(true);
    m_grid->setPalette(background);
    m_empty = new QLabel(l10n.text(QStringLiteral("station_no_beds")), m_grid);
    m_empty->move(StationGridLayout::margin, StationGridLayout::margin);
    m_scroll->setWidget(m_grid);
    // The scroll bar comes and goes with the window's height: the columns follow (placeTiles).
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    connect(m_sound, &QCheckBox::toggled, &m_station, &WardStation::setSoundEnabled);
    // A broker delivers many messages per read: one repaint for what arrived in one turn of the
    // event loop, and of the tiles those messages were about when that is all that changed (a
    // ward of 200 beds sends 200 maps a second).
    connect(&m_station, &WardStation::bedChanged, this, [this](const QString &bed) {
        m_changedBeds.insert(bed);
        ++m_bedChanges;
    });
    connect(&m_station, &WardStation::changed, this, [this] {
        ++m_changes;
        if (m_refreshPending)
            return;
        m_refreshPending = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshPending = false;
            // Messages of some beds alone: their tiles, and when one changed place (a bed turned
            // or changed group) the order, without redoing every other tile's texts.
            const bool onlyBeds = m_changes == m_bedChanges && !m_changedBeds.isEmpty();
            const QSet<QString> changed = std::exchange(m_changedBeds, {});
            m_changes = 0;
            m_bedChanges = 0;
            if (onlyBeds && refreshBeds(changed))
                return;
            refresh(onlyBeds ? &changed : nullptr);
        });
    });
    connect(&m_station, &WardStation::alertsRaised, this, &StationWindow::alertsRaised);
    if (m_alerts)
        connect(&m_station, &WardStation::soundRequested, m_alerts, &CareAlerts::playCue);
    resize(1366, 768);
    refresh();
}

StationWindow::~StationWindow() = default;

QList<StationTile *> StationWindow::tiles() const
{
    return m_order;
}

bool StationWindow::refreshBeds(const QSet<QString> &changed)
{
    QList<std::pair<StationTile *, StationBedView>> updates;
    for (const QString &id : changed) {
        StationTile *tile = m_tiles.value(id);
        const std::optional<StationBedView> now = m_station.bed(id);
        if (!tile || !now)
            return false;
        // What places the tile, or shows in the header, changed: the whole screen is redone.
        const StationBedView &shown = tile->bed();
        const auto dueAt = [](const StationBedView &bed) {
            return bed.state ? bed.state->dueAt : std::nullopt;
        };
        if (now->group != shown.group || now->label != shown.label || now->alert != shown.alert
            || now->escalated != shown.escalated || now->acknowledged != shown.acknowledged
            || now->state.has_value() != shown.state.has_value() || dueAt(*now) != dueAt(shown))
            return false;
        updates.append({tile, *now});
    }
    const AppLocalizations l10n(m_locale);
    for (const auto &[tile, bed] : std::as_const(updates))
        tile->show(bed, stationTileTexts(bed, l10n));
    return true;
}

void StationWindow::refresh(const QSet<QString> *only)
{
    m_changedBeds.clear();
    m_changes = 0;
    m_bedChanges = 0;
    const AppLocalizations l10n(m_locale);
    const StationHeaderTexts header = stationHeaderTexts(m_station, l10n);
    // The header is laid out again (its wrapped rich text measured) only when a text changed:
    // this runs every second and on every change of order.
    bool headerChanged = false;
    const auto setText = [&headerChanged](QLabel *label, const QString &text) {
        if (label->text() == text)
            return;
        label->setText(text);
        headerChanged = true;
    };
    setText(m_title, header.title);
    // The clock's minute changes nothing of the header's height.
    m_clock->setText(formatClockTime(m_station.now()));
    setText(m_broker, m_synthetic ? l10n.text(QStringLiteral("station_synthetic")) : header.broker);
    const QColor brokerColor = m_synthetic ? m_theme.palette().amber
                               : header.brokerProblem ? m_theme.palette().redText
                                                      : m_theme.palette().greenText;
    if (m_broker->palette().color(QPalette::WindowText) != brokerColor) {
        QPalette brokerPalette = m_broker->palette();
        brokerPalette.setColor(QPalette::WindowText, brokerColor);
        m_broker->setPalette(brokerPalette);
    }
    const auto counts = m_station.counts();
    QStringList parts;
    for (int group = 0; group < stationGroupCount; ++group) {
        const QColor color = StationTile::toneColor(m_theme, groupTones[group]);
        parts << QStringLiteral("<span style=\"color:%1\">&#9679;</span>&nbsp;%2&nbsp;<b>%3</b>")
                     .arg(color.name(), header.groupNames.at(group).toHtmlEscaped())
                     .arg(counts[std::size_t(group)]);
    }
    setText(m_counts, parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
    setText(m_escalation, header.escalation);
    m_escalation->setVisible(!header.escalation.isEmpty());
    setText(m_ignored, header.ignored);
    m_ignored->setVisible(!header.ignored.isEmpty());
    if (headerChanged)
        fitHeader();

    const QList<StationBedView> beds = m_station.beds();
    QList<StationTile *> order;
    order.reserve(beds.size());
    for (const StationBedView &bed : beds) {
        StationTile *tile = m_tiles.value(bed.id);
        if (!tile) {
            tile = new StationTile(m_theme, &m_frames, m_grid);
            connect(tile, &StationTile::activated, this, &StationWindow::openDetail);
            m_tiles.insert(bed.id, tile);
            tile->QWidget::show();
        } else if (only && !only->contains(bed.id)) {
            order.append(tile);
            continue;
        }
        tile->show(bed, stationTileTexts(bed, l10n));
        order.append(tile);
    }
    const bool moved = order != m_order;
    m_order = order;
    m_empty->setVisible(m_order.isEmpty());
    if (moved) {
        placeTiles();
        // Tab follows the screen's order: the most urgent bed first.
        for (qsizetype i = 1; i < m_order.size(); ++i)
            QWidget::setTabOrder(m_order.at(i - 1), m_order.at(i));
    }
}

void StationWindow::placeTiles()
{
    // The columns are chosen for the whole width when every tile fits without scrolling, else
    // for the width beside the scroll bar. Measured on the viewport alone, a width near a column
    // boundary would flip: the scroll bar takes a column away, which adds a row, which keeps the
    // scroll bar (a ward that fits showed a scroll bar's edge and a cut-off last row).
    const int full = m_scroll->width();
    const int count = int(m_order.size());
    StationGridLayout layout = stationGridLayout(full, count);
    int width = full;
    if (layout.height > m_scroll->height()) {
        width = full - m_scroll->verticalScrollBar()->sizeHint().width();
        layout = stationGridLayout(width, count);
    }
    m_grid->resize(width, std::max(layout.height, layout.height > m_scroll->height()
                                                      ? 0
                                                      : m_scroll->height()));
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_order.at(i)->setGeometry(layout.tileRect(int(i)));
}

bool StationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeTiles();
    return QWidget::eventFilter(watched, event);
}

void StationWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeader();
    placeTiles();
}

void StationWindow::fitHeader()
{
    // On a narrow window the broker and the sound setting go under the title, and the header
    // takes the height its wrapped lines need (a box layout does not ask its word-wrapped labels).
    const bool narrow = width() < narrowWidth;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        QBoxLayout *to = narrow ? m_second : m_top;
        QBoxLayout *from = narrow ? m_top : m_second;
        from->removeWidget(m_broker);
        from->removeWidget(m_sound);
        if (narrow) {
            to->addWidget(m_broker, 1);
            to->addWidget(m_sound);
        } else {
            to->insertWidget(2, m_broker, 0, Qt::AlignVCenter);
            to->insertWidget(3, m_sound);
        }
    }
    if (QLayout *layout = m_header->layout())
        m_header->setFixedHeight(layout->heightForWidth(width()));
}

void StationWindow::openDetail(const QString &bed)
{
    if (!m_detail) {
        m_detail = new StationDetail(m_station, m_theme, m_locale, this);
        m_detail->setWindowFlag(Qt::Window);
    }
    m_detail->showBed(bed);
    m_detail->show();
    m_detail->raise();
}

void StationWindow::alertsRaised(const QList<StationAlertNotice> &notices)
{
    if (!m_alerts)
        return;
    // The retained states of a whole ward arrive one message at a time: one notification for
    // what arrived in the same turn of the event loop.
    const bool first = m_pendingNotices.isEmpty();
    m_pendingNotices += notices;
    if (!first)
        return;
    QTimer::singleShot(0, this, [this] {
        const AppLocalizations l10n(m_locale);
        QStringList lines;
        for (const StationAlertNotice &notice : std::as_const(m_pendingNotices))
            lines << stationNoticeText(notice, l10n);
        m_pendingNotices.clear();
        m_alerts->notify(l10n.text(QStringLiteral("station_window_title")), lines.join(u'\n'));
    });
}

StationDetail *StationWindow::detail() const
{
    return m_detail;
}

void StationWindow::markSynthetic()
{
    m_synthetic = true;
    refresh();
}
