/*
 * Assembles the pressure map card and fills it from a reading. The constructor builds the fixed
 * structure once, from top to bottom: header, orientation marks, map, legend and thermal summary.
 * Each refresh then updates those widgets in place with texts, values and spoken descriptions for
 * the given posture and language. The panel keeps the trail of pressure centres itself, extends it
 * at every refresh and hands a copy to the map. Legend labels and sensor chips are addressed by
 * position, so the order in which they are created matters.
 */
#include "views/widgets/pressure_heatmap_panel.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ntc_labels.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "models/load_metrics.h"
#include "models/mat_reading.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/columns_layout.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/heatmap_orientation_marks.h"
#include "views/widgets/pressure_heatmap.h"
#include "views/widgets/pressure_legend_bar.h"
#include "views/widgets/rounded_box.h"
#include "views/widgets/thermal_chip.h"

#include <QVBoxLayout>
#include <array>

// The widgets start without texts or readings, which refresh supplies. The theme is stored by
// reference because refresh takes its colours from it, so it must outlive the panel.
PressureHeatmapPanel::PressureHeatmapPanel(const Theme &theme, QWidget *parent)
    : CardPanel(theme, parent)
    , m_theme(theme)
    , m_sourceBadge(new SourceBadge(theme, false))
    , m_heatmap(new PressureHeatmap)
    , m_topMarks(new HeatmapOrientationMarks(theme))
    , m_bottomMarks(new HeatmapOrientationMarks(theme))
    , m_centreLegend(new ElidedLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                     theme.palette().secondaryText, 2))
    , m_thermalTitle(new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::Bold),
                                     theme.palette().text, 1))
    , m_peakPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
    , m_countPill(new InfoPill(theme, QString(), QString(), theme.palette().secondaryText))
{
    const Palette &palette = theme.palette();
    QVBoxLayout *column = contentLayout();

    // Comes before the other content so that the header stands at the top of the card; refresh
    // later reaches it through header().
    addHeader(m_sourceBadge, 18);

    m_heatmap->setObjectName(QStringLiteral("pressureHeatmap"));
    m_topMarks->setObjectName(QStringLiteral("heatmapTopMarks"));
    m_bottomMarks->setObjectName(QStringLiteral("heatmapBottomMarks"));
    column->addWidget(m_topMarks);
    column->addSpacing(4);
    column->addWidget(m_heatmap);
    column->addSpacing(4);
    column->addWidget(m_bottomMarks);
    column->addSpacing(14);

    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("pressureLegend"));
    auto *legendColumn = new QVBoxLayout(legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(8);
    legendColumn->addWidget(new PressureLegendBar);
    auto *labels = new QWidget;
    auto *labelColumns = new ColumnsLayout(labels);
    labelColumns->setContentsMargins(0, 0, 0, 0);
    labelColumns->setBreakpoints({{0, 3}});
    labelColumns->setNaturalItemHeight(0);
    const std::array<Qt::Alignment, 3> alignments = {Qt::AlignLeft, Qt::AlignHCenter,
                                                     Qt::AlignRight};
    // Creation order is low, middle, high. refresh sets the texts by index 0 to 2, so reordering
    // the alignments would put a text at the wrong end of the colour bar.
    for (Qt::Alignment alignment : alignments) {
        auto *label = new FitLabel(QString(), theme.font(Theme::bodySmall, QFont::DemiBold),
                                   palette.secondaryText);
        label->setHorizontalAlignment(alignment);
        labelColumns->addWidget(label);
        m_legendLabels.append(label);
    }
    legendColumn->addWidget(labels);
    m_centreLegend->setObjectName(QStringLiteral("centreLegend"));
    legendColumn->addWidget(m_centreLegend);
    column->addWidget(legend);
    column->addSpacing(18);

    BoxStyle summaryStyle;
    summaryStyle.fill = palette.pageBackground;
    // The box is set apart by its fill alone, without a visible outline.
    summaryStyle.border = Qt::transparent;
    summaryStyle.radius = 18;
    auto *summary = new RoundedBox(summaryStyle);
    summary->setObjectName(QStringLiteral("thermalSummary"));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 14, 14, 14);
    summaryColumn->setSpacing(12);

    auto *headline = new QWidget;
    auto *headlineFlow = new FlowLayout(10, 10, headline);
    headlineFlow->setContentsMargins(0, 0, 0, 0);
    headlineFlow->setCrossAlignment(FlowCrossAlignment::center);
    m_peakPill->setObjectName(QStringLiteral("peakPill"));
    m_countPill->setObjectName(QStringLiteral("countPill"));
    headlineFlow->addWidget(m_thermalTitle);
    headlineFlow->addWidget(m_peakPill);
    headlineFlow->addWidget(m_countPill);
    summaryColumn->addWidget(headline);

    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(10, 10, chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    chipFlow->setCrossAlignment(FlowCrossAlignment::center);
    // Chip i stands for sensor i: refresh uses the same index for its label, temperature and
    // validity.
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        auto *chip = new ThermalChip(theme);
        chip->setObjectName(QStringLiteral("thermalChip%1").arg(i));
        chipFlow->addWidget(chip);
        m_chips.append(chip);
    }
    summaryColumn->addWidget(chips);
    column->addWidget(summary);
    // Kept because refresh gives the summary its spoken name in the current language.
    m_thermalSummary = summary;

    // One Tab stop for the thermal summary, apart from the map's own: the peak, the alert count,
    // then the six sensors, walked with the arrow keys.
    QList<QWidget *> figures{m_peakPill, m_countPill};
    // The list order is the walking order, so it should follow the order on screen. The chips must
    // exist by now, as each contributes its inner value widget and not itself.
    for (ThermalChip *chip : std::as_const(m_chips))
        figures << chip->valueWidget();
    new FigureGroup(summary, figures, theme);
}

// Can be called for every reading and every change of posture or language, since nothing is
// created here. Each call also adds the reading's centre to the trail.
void PressureHeatmapPanel::refresh(const MatReading &reading, PatientPostureMode postureMode,
                                   const AppLocalizations &l10n)
{
    const Palette &palette = m_theme.palette();
    const bool seated = postureMode == PatientPostureMode::seated;

    header()->setTitle(l10n.text(QStringLiteral("pressure_map")));
    header()->setSubtitle(l10n.text(seated ? QStringLiteral("pressure_seated_subtitle")
                                            : QStringLiteral("pressure_supine_subtitle")));
    // Goes before the spoken value, which for measured data is read back from the badge's label.
    m_sourceBadge->setSimulated(reading.isSimulated());
    setAccessibleValue(m_sourceBadge, l10n.text(QStringLiteral("a11y_data_source")),
                       reading.isSimulated() ? l10n.text(QStringLiteral("simulation_banner"))
                                             : m_sourceBadge->label());

    // Handed over before the values: setValues may raise a change event, and whoever then asks the
    // map for a cell should get the current language.
    m_heatmap->setLocalizations(l10n);
    // Set with every reading: an unchanged name raises no event.
    if (m_heatmap->accessibleName() != l10n.text(QStringLiteral("pressure_map")))
        m_heatmap->setAccessibleName(l10n.text(QStringLiteral("pressure_map")));
    const QString description = l10n.text(QStringLiteral("a11y_heatmap_description"))
                                + QLatin1Char(' ') + l10n.text(QStringLiteral("a11y_heatmap_keys"));
    // Guarded like the name above, so that repeated readings do not announce the same description
    // again.
    if (m_heatmap->accessibleDescription() != description)
        m_heatmap->setAccessibleDescription(description);
    m_heatmap->setValues(reading.pressures());
    // m_trail is the lasting record, which centreTrail() also returns; the map receives a copy.
    // The point is added first so that the map's newest dot belongs to the values just set.
    m_trail.add(reading.timestamp(), centreOfPressure(reading));
    m_heatmap->setTrail(m_trail);
    // The left and right marks are the same in both postures. Only the middle one changes: back
    // when seated, head when lying down.
    m_topMarks->setTexts(l10n.text(QStringLiteral("orient_patient_left")),
                         l10n.text(seated ? QStringLiteral("orient_back")
                                          : QStringLiteral("orient_head")),
                         l10n.text(QStringLiteral("orient_patient_right")));
    // The bottom row names only the near end, knees or feet, and leaves its sides empty because
    // the top row already gives left and right.
    m_bottomMarks->setTexts(QString(),
                            l10n.text(seated ? QStringLiteral("orient_knees")
                                             : QStringLiteral("orient_feet")),
                            QString());
    m_centreLegend->setText(l10n.text(QStringLiteral("cop_legend")));
    markFixedText(m_centreLegend);

    // The indexes follow the order in which the constructor appended the labels, from left to
    // right.
    m_legendLabels[0]->setText(l10n.text(QStringLiteral("low_scale")));
    m_legendLabels[1]->setText(l10n.text(QStringLiteral("mid_scale")));
    m_legendLabels[2]->setText(l10n.text(QStringLiteral("high_scale")));
    for (QWidget *label : std::as_const(m_legendLabels))
        markFixedText(label);

    m_thermalTitle->setText(l10n.text(QStringLiteral("thermal_summary")));
    // Named as the group of figures a keyboard reaches (see FigureGroup).
    setAccessibleValue(m_thermalSummary, m_thermalTitle->text(),
                       l10n.text(QStringLiteral("a11y_figures_keys")));
    const int validClinical = reading.validClinicalTemperatureSensorCount();
    // With no valid clinical sensor there is no peak to show. The second pill then gives the
    // number of valid sensors, which is 0, and not an alert count, because "0 alerts" would read
    // as a good result when nothing was measured.
    if (validClinical == 0) {
        m_peakPill->set(QStringLiteral("sensors_off"), l10n.text(QStringLiteral("no_reading")),
                        palette.secondaryText);
        m_countPill->set(
            QStringLiteral("radio_button_checked"),
            l10n.text(QStringLiteral("clinical_count"), {{QStringLiteral("count"), validClinical}}),
            palette.secondaryText);
    } else {
        // Reached only with at least one valid clinical sensor, so the figure shown and its colour
        // rest on a real measurement.
        const double peak = reading.peakClinicalTemperature();
        m_peakPill->set(QStringLiteral("thermostat"), formatTemperature(peak),
                        temperatureColor(peak, true));
        const int alerts = reading.clinicalTemperatureAlertCount();
        // One alert is enough for orange; green needs a count of 0 with at least one valid sensor
        // behind it.
        m_countPill->set(QStringLiteral("warning_amber"),
                         l10n.text(QStringLiteral("alerts"), {{QStringLiteral("count"), alerts}}),
                         alerts > 0 ? palette.orange : palette.green);
    }
    // Runs in both cases, so the peak is also fetched when no sensor is valid. The flag passed
    // with it, validClinical > 0, tells the wording whether that number counts as a reading.
    setAccessibleValue(
        m_peakPill, l10n.text(QStringLiteral("clinical_temp_max")),
        temperatureInWords(reading.peakClinicalTemperature(), validClinical > 0, l10n));
    // Reads the label back from the pill, so speech and screen agree in both branches; it must
    // stay after they have set it.
    setAccessibleValue(m_countPill, l10n.text(QStringLiteral("a11y_temperature_alerts")),
                       m_countPill->label());

    const QStringList labels = ntcDisplayLabelsForMode(l10n, postureMode);
    const QList<double> &temperatures = reading.temperatures();
    const QList<bool> &valid = reading.ntcValid();
    // The number of chips drives the loop, not the length of the lists. A missing entry falls back
    // to an empty label, 0.0 or invalid: with only four validity flags, chips 4 and 5 are set as
    // invalid whatever their temperature.
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->set(labels.value(i), temperatures.value(i, 0.0), valid.value(i, false), l10n);
    }
}
