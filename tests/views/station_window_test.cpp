// The station's window over a synthetic ward on the manual clock: the reflow over widths, the
// tile texts fitting in every language, the detail on click and Enter (never modal), and the
// alerts reaching the tray and the sound.

#include "viewmodels/manual_clock.h"
#include "services/ward/ward_messages.h"
#include "viewmodels/synthetic_ward.h"
#include "viewmodels/ward_station_texts.h"
#include "viewmodels/ward_station.h"
#include "views/station/station_detail.h"
#include "views/station/station_grid_layout.h"
#include "views/station/station_tile.h"
#include "views/station/station_window.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

namespace {

struct Ward
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    WardStation station{QStringLiteral("w1"), QStringLiteral("station1"), clock};
    SyntheticWard beds;

    explicit Ward(int count)
        : beds(station, clock, count)
    {
        station.setBrokerConnected(true);
        station.start();
        beds.start();
        clock->advance(seconds(20));
    }
};

} // namespace

class StationWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void gridReflowsOverWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("wall screen") << 1920 << 8;
        QTest::newRow("laptop") << 1366 << 6;
        QTest::newRow("tablet") << 800 << 3;
        QTest::newRow("just two") << 462 << 2;
        QTest::newRow("just one") << 461 << 1;
        QTest::newRow("phone") << 360 << 1;
        QTest::newRow("narrower than a tile") << 200 << 1;
    }
    void gridReflowsOverWidths()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        const StationGridLayout layout = stationGridLayout(width, 32);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.rows, (32 + columns - 1) / columns);
        // The tiles fill the width between the margins and never overlap nor leave it.
        const QRect last = layout.tileRect(columns - 1);
        QVERIFY(last.right() < width - StationGridLayout::margin + 1 || columns == 1);
        QVERIFY(layout.tileWidth >= StationGridLayout::minimumTileWidth || columns == 1);
        QCOMPARE(layout.tileRect(columns).top(), layout.tileRect(0).bottom() + 1
                                                     + StationGridLayout::gap);
    }

    // 32 beds on a 1920 x 1080 screen, header included, without scrolling.
    void thirtyTwoBedsFitAWallScreen()
    {
        const Theme theme(loadFonts());
        Ward ward(32);
        StationWindow window(ward.station, theme, QLocale(QLocale::English));
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.tiles().size(), 32);
        for (StationTile *tile : window.tiles())
            QVERIFY2(tile->mapTo(&window, QPoint(0, tile->height())).y() <= 1080,
                     qPrintable(tile->bedId()));
    }

    // A ward that fits its window shows no scroll bar, whatever the width: where the scroll bar
    // would take a column away, measuring beside it added a row that kept the scroll bar (and
    // cut the last row off). A window too short scrolls, every tile beside the scroll bar.
    void scrollBarOnlyWhenTheWardDoesNotFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("extraHeight"); // beyond the height every tile needs
        QTest::newRow("fits at 1366, a scroll bar would take a column") << 1366 << 0;
        QTest::newRow("fits at 1920") << 1920 << 40;
        QTest::newRow("one pixel short at 1366") << 1366 << -1;
        QTest::newRow("phone, far too short") << 360 << -4000;
    }
    void scrollBarOnlyWhenTheWardDoesNotFit()
    {
        QFETCH(int, width);
        QFETCH(int, extraHeight);
        const Theme theme(loadFonts());
        Ward ward(32);
        StationWindow window(ward.station, theme, QLocale(QLocale::English));
        window.resize(width, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *scroll = window.findChild<QScrollArea *>();
        const int header = window.height() - scroll->height();
        const StationGridLayout wide = stationGridLayout(width, 32);
        window.resize(width, header + wide.height + extraHeight);
        QCoreApplication::processEvents();
        const bool fits = extraHeight >= 0;
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), !fits);
        const int columns = fits ? wide.columns
                                 : stationGridLayout(scroll->viewport()->width(), 32).columns;
        QCOMPARE(window.tiles().at(columns - 1)->y(), window.tiles().at(0)->y());
        if (window.tiles().size() > columns)
            QVERIFY(window.tiles().at(columns)->y() > window.tiles().at(0)->y());
        for (StationTile *tile : window.tiles())
            QVERIFY2(tile->geometry().right() < scroll->viewport()->width(),
                     qPrintable(tile->bedId()));
    }

    // The chip's words and the countdown's figure fit every tile in every language and width.
    void tileTextsFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : {"es", "en", "fr"})
            for (int width : {360, 1366, 1920})
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width;
    }
    void tileTextsFit()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        const Theme theme(loadFonts());
        Ward ward(24);
        StationWindow window(ward.station, theme, QLocale(language));
        window.resize(width, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The chip's smaller size is the tile's last resort.
        const QFontMetrics chip(theme.font(Theme::labelSmall));
        QFont figureFont = theme.font(Theme::titleLarge, QFont::DemiBold);
        figureFont.setPixelSize(21);
        const QFontMetrics figure(figureFont);
        const QFontMetrics label(theme.font(Theme::titleSmall));
        for (StationTile *tile : window.tiles()) {
            const StationTileTexts &texts = tile->texts();
            const int inner = tile->width() - 20;
            QVERIFY2(chip.horizontalAdvance(texts.chip) + StationTile::chipOverhead <= inner,
                     qPrintable(texts.chip));
            QVERIFY2(figure.horizontalAdvance(texts.countdownFigure) <= inner / 2,
                     qPrintable(texts.countdown));
            QVERIFY2(label.horizontalAdvance(texts.label) <= inner - 90, qPrintable(texts.label));
            QVERIFY(!texts.data.contains(u"station_"));
        }
    }

    void clickOrEnterOpensTheDetailWithoutBlocking()
    {
        const Theme theme(loadFonts());
        Ward ward(12);
        StationWindow window(ward.station, theme, QLocale(QLocale::English));
        window.resize(1366, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StationTile *first = window.tiles().at(0);
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(window.detail());
        QVERIFY(window.detail()->isVisible());
        QVERIFY(!window.detail()->isModal());
        QCOMPARE(window.detail()->bedId(), first->bedId());
        // The most urgent bed is severely overdue and unacknowledged: acknowledge it there.
        QPushButton *acknowledge = window.detail()->acknowledgeButton();
        QVERIFY(acknowledge->isEnabled());
        QSignalSpy published(&ward.station, &WardStation::acknowledgementReady);
        acknowledge->click();
        QCOMPARE(published.size(), 1);
        QVERIFY(!acknowledge->isEnabled());
        // The care log shows the acknowledgement, newest first.
        QVERIFY(window.detail()->logList()->item(0)->text().contains(u"station1"));

        StationTile *second = window.tiles().at(1);
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(window.detail()->bedId(), second->bedId());
    }

    // A bed turned: its tile alone is redone and goes to its new place; every tile stands where
    // the order puts it, with the texts of its bed.
    void aTurnedBedMovesToItsPlace()
    {
        const Theme theme(loadFonts());
        Ward ward(12);
        StationWindow window(ward.station, theme, QLocale(QLocale::English));
        window.resize(1366, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const StationTile *first = window.tiles().at(0);
        const QString id = first->bedId();
        QCOMPARE(first->bed().group, StationGroup::severelyOverdue);
        const QString time = wardTime(ward.clock->wallNow());
        const QString due = wardTime(ward.clock->wallNow() + hours(2));
        const QByteArray turned
            = QStringLiteral(
                  R"({"schema":1,"bed":"%1","label":"%2","time":"%3","link":"connected",)"
                  R"("dataCurrent":true,"lastReading":"%3","posture":"supine","risk":null,)"
                  R"("action":null,"simulated":false,"replaying":false,"care":{"state":)"
                  R"("on_schedule","verified":true,"dueAt":"%4","intervalMinutes":120,)"
                  R"("lastTurn":null,"alert":{"level":null,"acknowledged":false}}})")
                  .arg(id, first->bed().label, time, due)
                  .toUtf8();
        ward.station.receive(QStringLiteral("varnelo/v1/w1/%1/state").arg(id).toLatin1(), turned,
                             false);
        QTRY_VERIFY(window.tiles().at(0)->bedId() != id);
        const QList<StationBedView> beds = ward.station.beds();
        const QList<StationTile *> tiles = window.tiles();
        QCOMPARE(tiles.size(), beds.size());
        const AppLocalizations l10n{QLocale(QLocale::English)};
        const StationGridLayout grid = stationGridLayout(tiles.at(0)->parentWidget()->width(),
                                                         int(tiles.size()));
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles.at(i)->bedId(), beds.at(i).id);
            QCOMPARE(tiles.at(i)->geometry(), grid.tileRect(int(i)));
            if (beds.at(i).id == id) {
                QCOMPARE(beds.at(i).group, StationGroup::onSchedule);
                QVERIFY(tiles.at(i)->texts() == stationTileTexts(beds.at(i), l10n));
            }
        }
    }

    void alertsReachTheTrayAndTheSound()
    {
        const Theme theme(loadFonts());
        int sounds = 0;
        CareAlerts alerts([&sounds] { ++sounds; });
        auto clock = std::make_shared<ManualClock>();
        WardStation station(QStringLiteral("w1"), QStringLiteral("station1"), clock);
        station.setBrokerConnected(true);
        station.start();
        StationWindow window(station, theme, QLocale(QLocale::English), &alerts);
        // A severely overdue and an overdue bed arriving together: one sound for both.
        SyntheticWard beds(station, clock, 2);
        beds.start();
        QCOMPARE(sounds, 1);
        clock->advance(minutes(15) + seconds(1)); // the severely overdue bed escalates
        QCOMPARE(sounds, 2);
        QTRY_VERIFY(window.escalationLabel()->isVisibleTo(&window));
        QVERIFY(window.escalationLabel()->text().contains(u"Escalated"));
        clock->advance(minutes(1));
        QCOMPARE(sounds, 3);
    }
};

QTEST_MAIN(StationWindowTest)
#include "station_window_test.moc"
