/*
 * Keeps one bed's window in step with the station. showBed() records the bed's id and calls
 * refresh(), which WardStation::changed also triggers; refresh() reads the bed and its log afresh,
 * so the window holds no copy of either beyond the texts on display. Acknowledging goes to the
 * station, and the button's state follows at the next refresh().
 */
#include "views/station/station_detail.h"

#include "viewmodels/ward_station_texts.h"
#include "views/widgets/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StationDetail::StationDetail(WardStation &station, const Theme &theme, const QLocale &locale,
                             QWidget *parent)
    : QDialog(parent)
    , m_station(station)
    , m_theme(theme)
    , m_locale(locale)
{
    setModal(false);
    // Closing destroys the window, so it must be created with new, and a pointer kept elsewhere
    // has to notice the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations l10n(m_locale);
    auto *layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setFont(theme.font(Theme::titleLarge));
    m_heading->setWordWrap(true);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_log = new QListWidget(this);
    m_log->setWordWrap(true);
    m_log->setAccessibleName(l10n.text(QStringLiteral("care_log")));
    m_acknowledge = new QPushButton(l10n.text(QStringLiteral("care_acknowledge")), this);
    m_acknowledge->setAccessibleDescription(l10n.text(QStringLiteral("a11y_care_acknowledge")));
    auto *close = new QPushButton(l10n.text(QStringLiteral("care_log_close")), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_acknowledge);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *decision = new QLabel(l10n.text(QStringLiteral("care_decision_support")), this);
    decision->setWordWrap(true);
    decision->setFont(theme.font(Theme::bodySmall));
    layout->addWidget(m_heading);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(l10n.text(QStringLiteral("care_log")), this));
    layout->addWidget(m_log, 1);
    layout->addWidget(decision);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_acknowledge, &QPushButton::clicked, this, [this] {
        // m_bed is read at the click, not when the connection is made, so the bed acknowledged is
        // the one last passed to showBed().
        m_station.acknowledge(m_bed);
    });
    connect(&m_station, &WardStation::changed, this, &StationDetail::refresh);
    resize(480, 560);
}

StationDetail::~StationDetail() = default;

void StationDetail::showBed(const QString &bed)
{
    m_bed = bed;
    refresh();
}

void StationDetail::refresh()
{
    const AppLocalizations l10n(m_locale);
    const std::optional<StationBedView> bed = m_station.bed(m_bed);
    // While the station has no bed of this id, the window keeps the texts it showed last.
    if (!bed)
        return;
    const StationTileTexts texts = stationTileTexts(*bed, l10n);
    setWindowTitle(l10n.text(QStringLiteral("station_detail_title"),
                             {{QStringLiteral("bed"), texts.label}}));
    m_heading->setText(texts.label);
    // Chip and countdown share the first line. The texts after them get a line each, and empty
    // ones are skipped so that they leave no blank line.
    QStringList lines{texts.chip + QStringLiteral(" · ") + texts.countdown};
    for (const QString &line : {texts.posture, texts.risk, texts.data, texts.lastTurn})
        if (!line.isEmpty())
            lines << line;
    lines << texts.marks;
    if (!texts.alertMark.isEmpty())
        lines << texts.alertMark;
    m_summary->setText(lines.join(u'\n'));
    m_acknowledge->setEnabled(bed->alert && !bed->acknowledged);

    const QList<StationLogEntry> log = m_station.log(m_bed);
    // A bed that has no state yet has no posture either; its log is then worded as for supine.
    const PatientPostureMode mode = bed->state ? bed->state->posture : PatientPostureMode::supine;
    QStringList rows;
    for (const StationLogEntry &entry : log)
        rows << entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" · ")
                    + stationLogText(entry, mode, l10n);
    // The placeholder is an ordinary row, so it takes part in the comparison below and an empty
    // log is not rebuilt at each refresh.
    if (rows.isEmpty())
        rows << l10n.text(QStringLiteral("station_log_empty"));
    // Only when something changed: the list keeps its scroll position and selection.
    QStringList shown;
    for (int i = 0; i < m_log->count(); ++i)
        shown << m_log->item(i)->text();
    if (shown != rows) {
        m_log->clear();
        m_log->addItems(rows);
    }
}
