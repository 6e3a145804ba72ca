/*
 * Checks the assembled live dashboard with real widgets: where its sections land, what text they
 * show, how a chosen history window is passed on and how it looks without current data. Most tests
 * refresh the content from one input value and a set of localized strings, then read geometry or
 * labels from the child panels. Tests that read positions first size the widget to its height for
 * the width and wait until it is exposed. The dimming test instead compares rendered pixels
 * before, during and after the dimmed state.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/sensor_history.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/load_distribution_card.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/pressure_heatmap_panel.h"
#include "views/widgets/smart_recommendations_panel.h"
#include "views/widgets/summary_grid.h"
#include "views/widgets/temperature_section.h"

#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// An input without readings or history, so differences between tests come only from the posture,
// the language or the fields a test changes afterwards.
LiveDashboardInput input(PatientPostureMode mode = PatientPostureMode::seated)
{
    return {MatReading::empty(),       false, 0, mode, SensorHistorySummary::empty(),
            HistoryWindow::fiveMinutes};
}

// Gathers the titles at any depth below the content. Sorting them makes the comparison independent
// of the order in which the panels were created.
QStringList headerTitles(const QWidget &content)
{
    QStringList titles;
    for (const SectionHeader *header : content.findChildren<SectionHeader *>())
        titles.append(header->title());
    titles.sort();
    return titles;
}

} // namespace

class LiveDashboardContentTest final : public QObject
{
    Q_OBJECT

private slots:
    void columnOrder();
    void clinicalArrangement_data();
    void clinicalArrangement();
    void languageAndPostureFollowAtNextRefresh();
    void forwardsTheChosenWindow();
    void dimmingShowsThePanelsOverThePageAtLowOpacity();

private:
    // A member, so it outlives the widgets that the tests build on the stack with it.
    Theme m_theme;
};

void LiveDashboardContentTest::columnOrder()
{
    LiveDashboardContent content(m_theme);
    content.refresh(input(), AppLocalizations(QLocale(QStringLiteral("en"))));
    // The height depends on the width, so it has to be asked for the same width that is set.
    content.resize(1224, content.heightForWidth(1224));
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    const QRect summary = content.summaryGrid()->geometry();
    const QRect history = content.historyPanel()->geometry();
    const QRect clinical = content.clinicalLayout()->geometry();
    QCOMPARE(summary.top(), 0);
    // QRect::bottom() is top + height - 1, so the + 1 gives the first row below the panel; 20 is
    // the gap between sections.
    QCOMPARE(history.top(), summary.bottom() + 1 + 20);
    QCOMPARE(clinical.top(), history.bottom() + 1 + 20);
    for (const QRect &rect : {summary, history, clinical})
        QCOMPARE(rect.width(), 1224);
}

// 939 and 940 are the two sides of the breakpoint. 934 and 944 are the widths left by pages of 990
// and 1000 with side margins of 28.
void LiveDashboardContentTest::clinicalArrangement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("934") << 934 << false;
    QTest::newRow("939") << 939 << false;
    QTest::newRow("940") << 940 << true;
    QTest::newRow("944") << 944 << true;
}

void LiveDashboardContentTest::clinicalArrangement()
{
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    ClinicalLayout layout(m_theme);
    layout.refresh(MatReading::empty(), false, 0, PatientPostureMode::seated,
                   AppLocalizations(QLocale(QStringLiteral("en"))));
    layout.resize(width, layout.heightForWidth(width));
    layout.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layout));
    const QRect heatmap = layout.heatmapPanel()->geometry();
    const QRect recommendations = layout.recommendationsPanel()->geometry();
    const QRect temperatures = layout.temperatureSection()->geometry();
    const QRect load = layout.loadCard()->geometry();
    // From 940 on, the right column is fixed at 370 and the left one takes the rest: at 944 that
    // is 944 - 370 - 20 = 554. Heatmap and temperatures share the left column, recommendations and
    // load the right.
    if (twoColumns) {
        QCOMPARE(recommendations.width(), 370);
        QCOMPARE(recommendations.right(), width - 1);
        QCOMPARE(recommendations.top(), heatmap.top());
        QCOMPARE(heatmap.left(), 0);
        QCOMPARE(heatmap.width(), width - 370 - 20);
        QCOMPARE(temperatures.left(), 0);
        QCOMPARE(temperatures.width(), heatmap.width());
        QCOMPARE(temperatures.top(), heatmap.bottom() + 1 + 20);
        QCOMPARE(load.left(), recommendations.left());
        QCOMPARE(load.width(), 370);
        QCOMPARE(load.top(), recommendations.bottom() + 1 + 20);
    } else {
        for (const QRect &rect : {heatmap, recommendations, load, temperatures}) {
            QCOMPARE(rect.left(), 0);
            QCOMPARE(rect.width(), width);
        }
        QCOMPARE(recommendations.top(), heatmap.bottom() + 1 + 20);
        QCOMPARE(load.top(), recommendations.bottom() + 1 + 20);
        QCOMPARE(temperatures.top(), load.bottom() + 1 + 20);
    }
}

// The same content object goes from Spanish to English and from supine to seated. Texts set only
// at construction, or left over from an earlier refresh, would show up here.
void LiveDashboardContentTest::languageAndPostureFollowAtNextRefresh()
{
    LiveDashboardContent content(m_theme);
    content.refresh(input(), AppLocalizations(QLocale(QStringLiteral("es"))));
    const QStringList spanish = headerTitles(content);
    QVERIFY(spanish.contains(QStringLiteral("Historial y tendencias")));

    const AppLocalizations english(QLocale(QStringLiteral("en")));
    content.refresh(input(PatientPostureMode::supine), english);
    // The list is in the sorted order that headerTitles returns, where the digit 8 comes before
    // the letters. It also shows that no Spanish title remains.
    QCOMPARE(headerTitles(content),
             QStringList({"8x8 pressure map", "History and trends", "Load distribution",
                          "NTC temperature detail", "Smart recommendations"}));
    // Takes the first section header found below the panel, so each panel passed in needs one.
    const auto subtitle = [&content](QWidget *panel) {
        return panel->findChild<SectionHeader *>()->subtitle();
    };
    ClinicalLayout *clinical = content.clinicalLayout();
    QCOMPARE(subtitle(clinical->heatmapPanel()), "40 x 40 cm active area · supine view");
    QCOMPARE(subtitle(clinical->recommendationsPanel()), "Supine-position interpretation");
    QCOMPARE(subtitle(clinical->temperatureSection()),
             "5 clinical sensors + 1 ambient reference (lying down)");
    // The tile is looked up by object name first, because the label is then searched only inside
    // that tile.
    const auto *trendSensor = content.historyPanel()
                                  ->findChild<QWidget *>(QStringLiteral("trendTile0"))
                                  ->findChild<ElidedLabel *>(QStringLiteral("trendSensor"));
    QCOMPARE(trendSensor->text(), "Left post. thigh");

    content.refresh(input(PatientPostureMode::seated), english);
    QCOMPARE(subtitle(clinical->heatmapPanel()), "40 x 40 cm active area · seated view");
    // Reads through the pointer found before this refresh, so refreshing must update the existing
    // label and not replace it.
    QCOMPARE(trendSensor->text(), "Left thigh");
}

// Emits the panel's signal directly instead of clicking a control, so only the forwarding is
// tested. The connection runs in the same thread, and the spy already holds the emission on the
// next line.
void LiveDashboardContentTest::forwardsTheChosenWindow()
{
    LiveDashboardContent content(m_theme);
    content.refresh(input(), AppLocalizations(QLocale(QStringLiteral("en"))));
    QSignalSpy chosen(&content, &LiveDashboardContent::historyWindowChanged);
    emit content.historyPanel()->historyWindowChanged(HistoryWindow::tenMinutes);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<HistoryWindow>(), HistoryWindow::tenMinutes);
}

void LiveDashboardContentTest::dimmingShowsThePanelsOverThePageAtLowOpacity()
{
    // On a page of its own colour, as on the dashboard; the summary figures stay the same while
    // dimmed, so their pixels can be compared one by one.
    QWidget page;
    QPalette palette = page.palette();
    const QColor background(0xF4, 0xF6, 0xFA);
    palette.setColor(QPalette::Window, background);
    page.setPalette(palette);
    // Without this a child or grabbed page might not paint the palette colour, and that colour is
    // the page part of the blend computed below.
    page.setAutoFillBackground(true);
    // The page is the parent and deletes the content.
    auto *content = new LiveDashboardContent(m_theme, &page);
    const AppLocalizations english(QLocale(QStringLiteral("en")));
    LiveDashboardInput shown = input();
    content->refresh(shown, english);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Renders the summary area at a given width. The grab is made from the page, not from the
    // content, so the background under the panels is included; the rectangle fits both because the
    // content sits at the page's origin. The common format makes the images comparable pixel by
    // pixel.
    const auto summaryAt = [&](int width) {
        page.resize(width, content->heightForWidth(width));
        content->resize(page.size());
        const QRect area = content->summaryGrid()->geometry();
        return page.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The largest difference from the panels shown at 45 % over the page.
    const auto worstDeviation = [&](const QImage &live, const QImage &dimmed) {
        // Images of different size count as the largest possible deviation, which skips the loops
        // and fails the comparison instead of reading outside an image.
        int worst = live.size() == dimmed.size() ? 0 : 255;
        // Blends one colour channel: a panel value of 255 over the page's red of 244 gives 0.45 *
        // 255 + 0.55 * 244 = 248.95, rounded to 249.
        const auto expected = [](int panel, int page) { return qRound(0.45 * panel + 0.55 * page); };
        for (int y = 0; y < live.height() && worst < 255; ++y) {
            for (int x = 0; x < live.width(); ++x) {
                const QColor a = live.pixelColor(x, y);
                const QColor b = dimmed.pixelColor(x, y);
                worst = std::max({worst, std::abs(b.red() - expected(a.red(), background.red())),
                                  std::abs(b.green() - expected(a.green(), background.green())),
                                  std::abs(b.blue() - expected(a.blue(), background.blue()))});
            }
        }
        return worst;
    };
    // Both references must be taken before the data is marked as not current, and they rely on
    // input() describing a state that is not dimmed. The content is left at 1200, so the first
    // dimmed check needs no new size.
    const QImage live1000 = summaryAt(1000);
    const QImage live1200 = summaryAt(1200);

    shown.hasCurrentData = false;
    content->refresh(shown, english);
    QVERIFY(content->isDimmed());
    // Without an offscreen render of the whole area for every paint.
    QVERIFY(!content->graphicsEffect());
    // A difference of 2 per channel leaves room for rounding when the colours are blended.
    QVERIFY(worstDeviation(live1200, summaryAt(1200)) <= 2);
    // At any size the area takes while dimmed.
    QVERIFY(worstDeviation(live1000, summaryAt(1000)) <= 2);

    // The panels under it still take the mouse.
    const QPoint middle = content->summaryGrid()->geometry().center();
    // childAt returns the topmost child at the point and passes over widgets that are transparent
    // for the mouse. The middle may fall on the grid itself or on something inside it, so both are
    // accepted.
    QWidget *hit = content->childAt(middle);
    QVERIFY(hit == content->summaryGrid() || content->summaryGrid()->isAncestorOf(hit));

    // Current data brings the panels back as they were.
    shown.hasCurrentData = true;
    content->refresh(shown, english);
    QVERIFY(!content->isDimmed());
    // Here the images must be equal with no tolerance: no trace of the dimming may remain.
    QCOMPARE(summaryAt(1000), live1000);
}

// Creates the QApplication that widgets need.
QTEST_MAIN(LiveDashboardContentTest)
#include "live_dashboard_content_test.moc"
