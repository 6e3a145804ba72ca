/*
 * Pins the numeric positions of enum members and the length and label of each history window. The
 * positions matter to code that indexes by them, so moving a member or adding one ahead of it
 * should fail here.
 */
#include "models/enums.h"

#include <QTest>

// Lets Qt Test store the enum in a data column; `addColumn` needs the type known to the meta-type
// system.
Q_DECLARE_METATYPE(HistoryWindow)

class EnumsTest final : public QObject
{
    Q_OBJECT

private slots:
    void membersKeepTheirOrder();
    void historyWindows_data();
    void historyWindows();
};

void EnumsTest::membersKeepTheirOrder()
{
    // Presentations pick labels and colours by position.
    QCOMPARE(static_cast<int>(Esp32ConnectionStatus::error), 3);
    QCOMPARE(static_cast<int>(RiskLevel::high), 2);
    QCOMPARE(static_cast<int>(PatientPostureMode::supine), 1);
    QCOMPARE(static_cast<int>(HistoryWindow::fifteenMinutes), 2);
    QCOMPARE(static_cast<int>(TemperatureTrendStatus::elevated), 2);
    QCOMPARE(static_cast<int>(TemperatureTrendStatus::rapidDrop), 7);
    QCOMPARE(static_cast<int>(ApplyUrlResult::invalid), 2);
}

void EnumsTest::historyWindows_data()
{
    QTest::addColumn<HistoryWindow>("window");
    // The column type must match the rows exactly, hence the `qint64(...)` values and the cast of
    // `count()` in the test.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("label");

    QTest::newRow("5") << HistoryWindow::fiveMinutes << qint64(300) << QStringLiteral("5 min");
    QTest::newRow("10") << HistoryWindow::tenMinutes << qint64(600) << QStringLiteral("10 min");
    QTest::newRow("15") << HistoryWindow::fifteenMinutes << qint64(900) << QStringLiteral("15 min");
}

void EnumsTest::historyWindows()
{
    QFETCH(HistoryWindow, window);
    QTEST(static_cast<qint64>(duration(window).count()), "seconds");
    QTEST(label(window), "label");
}

QTEST_GUILESS_MAIN(EnumsTest)
#include "enums_test.moc"
