// The header's ward indicator: green only when the link is up and nothing is refused.

#include "core/localization/app_localizations.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/ward_status_pill.h"

#include <QTest>

// Qt Test runs stateAndWords() once for each row of stateAndWords_data(). A row holds the two
// inputs of refresh() and the icon and English text they must give.
class WardStatusPillTest final : public QObject
{
    Q_OBJECT

private slots:
    void stateAndWords_data()
    {
        // QFETCH looks columns up by name while the test runs, so the names and types here must
        // match the ones fetched in stateAndWords(). The compiler does not notice a mismatch.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<WardFault>("fault");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected") << true << WardFault::none << "cloud_done" << "Ward: connected";
        QTest::newRow("connecting") << false << WardFault::none << "cloud_sync"
                                    << "Ward: connecting…";
        QTest::newRow("unreachable")
            << false << WardFault::unreachable << "cloud_off" << "Ward unreachable";
        // Connected, yet the broker takes nothing from this bed: never shown as connected.
        QTest::newRow("connected, publishing refused")
            << true << WardFault::publishRefused << "cloud_off"
            << "Ward: the broker no longer lets this bed publish (not authorised); its events "
               "are kept and sent once it does";
        QTest::newRow("connected, subscription refused")
            << true << WardFault::subscriptionRefused << "cloud_off"
            << "Ward: the broker does not let this identity read its topics (not authorised)";
    }
    void stateAndWords()
    {
        QFETCH(bool, connected);
        QFETCH(WardFault, fault);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        const Theme theme;
        WardStatusPill pill(theme);
        pill.refresh(connected, fault, AppLocalizations(QLocale(QLocale::English)));
        QCOMPARE(pill.icon(), icon);
        QCOMPARE(pill.label(), text);
        QCOMPARE(pill.toolTip(), text);
        // The colour has no column: it is derived from the inputs. With connected true and
        // publishRefused the right side is false, so a green pill fails that row. Only the first
        // row expects green.
        const bool green = pill.color() == theme.palette().green;
        QCOMPARE(green, connected && fault == WardFault::none);
        // Every language has its own words for it.
        for (const QLocale &locale : AppLocalizations::supportedLocales()) {
            pill.refresh(connected, fault, AppLocalizations(locale));
            // Exact words are compared for English alone; other languages are checked only for
            // this prefix.
            QVERIFY2(!pill.label().startsWith(u"ward_"), qPrintable(pill.label()));
        }
    }
};

QTEST_MAIN(WardStatusPillTest)
#include "ward_status_pill_test.moc"
