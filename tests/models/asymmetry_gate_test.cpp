// Temperature asymmetry is read only when it can mean something: skin on both sensors of a pair,
// a posture settled for 15 minutes, and a sensor far colder than its twin is "no contact".

#include "models/asymmetry_gate.h"
#include "models/mat_reading.h"

#include <QTest>

using namespace std::chrono;

namespace {

// Lying on the back: every band carries load; `rightThigh` sets the right thigh band's cells.
MatReading reading(double ntc1, double ntc2, int rightThigh = 1500, bool ntc2Valid = true)
{
    QList<int> cells(64, 1500);
    for (int row = 5; row < 8; ++row)
        for (int column = 4; column < 8; ++column)
            cells[row * 8 + column] = rightThigh;
    QList<double> temperatures{ntc1, ntc2, 35.5, 35.5, 36.0, 23.0};
    QList<bool> valid(6, true);
    valid[1] = ntc2Valid;
    return MatReading(cells, temperatures, valid, Timestamp{}, false);
}

const Timestamp start = Timestamp(seconds(1767254400));

} // namespace

class AsymmetryGateTest final : public QObject
{
    Q_OBJECT

private slots:
    void thighPairVerdict_data();
    void thighPairVerdict();
    void postureMustSettle();
};

void AsymmetryGateTest::thighPairVerdict_data()
{
    QTest::addColumn<double>("ntc1");
    QTest::addColumn<double>("ntc2");
    QTest::addColumn<int>("rightThigh");
    QTest::addColumn<bool>("ntc2Valid");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<AsymmetryVerdict>("verdict");
    QTest::addColumn<int>("coldIndex"); // -1: none

    QTest::newRow("skin on both, settled, 1.5 °C") << 36.5 << 35.0 << 1500 << true << true
                                                   << AsymmetryVerdict::flagged << -1;
    QTest::newRow("skin on both, settled, 0.5 °C") << 36.0 << 35.5 << 1500 << true << true
                                                   << AsymmetryVerdict::even << -1;
    QTest::newRow("posture not settled") << 36.5 << 35.0 << 1500 << true << false
                                         << AsymmetryVerdict::notJudged << -1;
    // Lying on the left: the right thigh is off the mat, its sensor cools without meaning.
    QTest::newRow("no load over one sensor") << 36.5 << 33.0 << 150 << true << true
                                             << AsymmetryVerdict::notJudged << -1;
    QTest::newRow("load just at the skin level") << 36.5 << 35.0 << 200 << true << true
                                                 << AsymmetryVerdict::flagged << -1;
    // 12 °C apart is a sensor reading the room, settled or not.
    QTest::newRow("8 °C below its twin") << 36.0 << 28.0 << 1500 << true << false
                                         << AsymmetryVerdict::noContact << 1;
    QTest::newRow("7.9 °C below its twin") << 36.0 << 28.1 << 1500 << true << true
                                           << AsymmetryVerdict::flagged << -1;
    QTest::newRow("invalid sensor") << 36.5 << 35.0 << 1500 << false << true
                                    << AsymmetryVerdict::notJudged << -1;
}

void AsymmetryGateTest::thighPairVerdict()
{
    QFETCH(double, ntc1);
    QFETCH(double, ntc2);
    QFETCH(int, rightThigh);
    QFETCH(bool, ntc2Valid);
    const MatReading shown = reading(ntc1, ntc2, rightThigh, ntc2Valid);
    QFETCH(bool, settled);
    QFETCH(AsymmetryVerdict, verdict);
    QFETCH(int, coldIndex);
    const QList<GatedAsymmetry> pairs = AsymmetryGate::judge(shown, 1.0, settled);
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs[0].verdict, verdict);
    QCOMPARE(pairs[0].coldIndex, coldIndex < 0 ? std::nullopt : std::optional<int>(coldIndex));
    // The pelvic pair reads the same on both sides: never flagged.
    QVERIFY(pairs[1].verdict != AsymmetryVerdict::flagged);
}

void AsymmetryGateTest::postureMustSettle()
{
    AsymmetryGate gate;
    QVERIFY(!gate.isSettled(start));
    const MatReading back = reading(36.5, 35.0);
    for (seconds s{0}; s < minutes(15); s += seconds(5))
        gate.addReading(back, PatientPostureMode::supine, start + s);
    QVERIFY(!gate.isSettled(start + minutes(15) - seconds(1)));
    QVERIFY(gate.isSettled(start + minutes(15)));
    // A turn onto the left side starts the wait again.
    QList<int> left(64, 0);
    for (int i = 0; i < 64; ++i)
        left[i] = i % 8 <= 3 ? 2500 : 250;
    gate.addReading(MatReading(left, QList<double>(6, 36.0), QList<bool>(6, true), Timestamp{}, false),
                    PatientPostureMode::supine, start + minutes(16));
    QVERIFY(!gate.isSettled(start + minutes(30)));
    QVERIFY(gate.isSettled(start + minutes(31)));
    // A change of posture mode too.
    gate.addReading(back, PatientPostureMode::seated, start + minutes(32));
    QVERIFY(!gate.isSettled(start + minutes(40)));
}

QTEST_APPLESS_MAIN(AsymmetryGateTest)
#include "asymmetry_gate_test.moc"
