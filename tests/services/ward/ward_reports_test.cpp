// The station reads exactly what a bedside writes: the bed's encoders in, the station's decoders
// out, field by field, with the last turn in each of its forms.

#include "models/mat_reading.h"
#include "services/ward/ward_messages.h"
#include "services/ward/ward_reports.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono;

// Sends a bed state, a pressure map and an event through the encoders and straight back through
// the decoders, then compares what comes out with what went in. No broker is involved: the encoded
// payload is the only thing passed between the two sides. Each decoder returns a variant, so a
// test first checks that it holds the report and only then reads it. Topic parsing is tested
// apart, for acceptance or refusal only.
class WardReportsTest final : public QObject
{
    Q_OBJECT

private slots:
    void stateRoundTrip_data()
    {
        QTest::addColumn<int>("confirmation");
        QTest::addColumn<bool>("detected");
        QTest::addColumn<QString>("expectedLastTurn");
        // The confirmation travels through the table as an int and is cast back to the enum in the
        // test.
        QTest::newRow("detected, sacrum") << int(LastTurn::Confirmation::confirmed) << true
                                          << "detected zone_sacrum";
        QTest::newRow("logged, pending") << int(LastTurn::Confirmation::pending) << false
                                         << "logged ?";
        QTest::newRow("logged, not confirmed") << int(LastTurn::Confirmation::notConfirmed)
                                               << false << "logged no";
        // The carer's word does not turn the mat's answer into a yes: the report still reads "no",
        // with the carer's mark beside it.
        QTest::newRow("logged, the carer says the mat cannot see it")
            << int(LastTurn::Confirmation::carerConfirmed) << false << "logged no carer";
    }
    void stateRoundTrip()
    {
        QFETCH(int, confirmation);
        QFETCH(bool, detected);
        QFETCH(QString, expectedLastTurn);
        // The odd 250 ms show that times keep their milliseconds: a codec that rounded to whole
        // seconds would fail the check of the time below.
        const Timestamp now = Timestamp(seconds(1767254400)) + milliseconds(250);
        WardBedState bed;
        bed.bed = QStringLiteral("bed12");
        bed.label = QStringLiteral("Room 4, window");
        bed.time = now;
        bed.link = Esp32ConnectionStatus::connected;
        bed.dataCurrent = true;
        bed.lastReading = now - milliseconds(200);
        bed.posture = PatientPostureMode::seated;
        bed.risk = RiskLevel::medium;
        bed.action = QStringLiteral("rec_elevated_title");
        bed.care.state = CareState::overdue;
        // The sense flips on the way: unverified = false here must arrive as verified = true.
        bed.care.unverified = false;
        bed.care.interval = minutes(120);
        bed.care.acknowledged = true;
        LastTurn turn;
        turn.time = now - minutes(130);
        turn.source = detected ? LastTurn::Source::detected : LastTurn::Source::logged;
        turn.confirmation = LastTurn::Confirmation(confirmation);
        // Only a detected turn has a zone; for the logged rows it stays empty, which lets the
        // confirmation show in the text built at the end.
        if (detected)
            turn.zone = CareZone::sacral;
        bed.care.lastTurn = turn;
        // Agrees with the turn and interval above: a turn 130 minutes ago plus 120 minutes falls
        // 10 minutes before now.
        bed.dueAt = now - minutes(10);
        // The stream name is text: its leading zeros would be lost if it were carried as a number.
        bed.eventStream = QStringLiteral("00c0ffee12345678");

        const auto decoded = decodeWardState(compactJson(wardStateObject(bed)));
        // A failed QVERIFY leaves the test here; without it, std::get on another alternative would
        // throw.
        QVERIFY(std::holds_alternative<WardStateReport>(decoded));
        const auto &state = std::get<WardStateReport>(decoded);
        QCOMPARE(state.bed, bed.bed);
        QCOMPARE(state.label, bed.label);
        QCOMPARE(state.time.toMSecsSinceEpoch(), 1767254400250);
        QCOMPARE(state.link, QStringLiteral("connected"));
        QVERIFY(state.dataCurrent);
        QCOMPARE(state.posture, PatientPostureMode::seated);
        QCOMPARE(state.risk, std::optional(RiskLevel::medium));
        QCOMPARE(state.action, std::optional(QStringLiteral("rec_elevated_title")));
        QCOMPARE(state.careState, CareState::overdue);
        QVERIFY(state.verified);
        // Ten minutes are 600000 ms, taken from the same instant as the state's own time.
        QCOMPARE(state.dueAt->toMSecsSinceEpoch(), 1767254400250 - 600000);
        QCOMPARE(state.intervalMinutes, 120);
        QCOMPARE(state.alertLevel, std::optional(CareState::overdue));
        QVERIFY(state.alertAcknowledged);
        QCOMPARE(state.eventStream, std::optional(bed.eventStream));
        const WardTurnReport &last = *state.lastTurn;
        // Folds the last turn into one string to compare with the row. A zone wins over the
        // confirmation; without one, an empty confirmation gives "?", otherwise "yes" or "no". The
        // third part is empty unless the carer confirmed, so trimmed() turns "logged no " into
        // "logged no".
        const QString shown
            = QStringList{last.detected ? QStringLiteral("detected") : QStringLiteral("logged"),
                          last.zone.value_or(last.confirmed ? (*last.confirmed ? "yes" : "no")
                                                            : "?"),
                          last.carerConfirmed ? QStringLiteral("carer") : QString()}
                  .join(u' ')
                  .trimmed();
        QCOMPARE(shown, expectedLastTurn);
    }

    void mapAndEventRoundTrip()
    {
        const Timestamp now = Timestamp(seconds(1767254400));
        QList<int> pressures(64, 0);
        // One loaded cell among zeros shows a shift in position, since a neighbour would read 0.
        // The value needs more than eight bits: cut to one byte, 4095 would read 255.
        pressures[9] = 4095;
        const MatReading reading(pressures, QList<double>(6, 36.5), QList<bool>(6, true), now, true);
        const auto map = decodeWardMap(wardMapPayload(reading));
        QVERIFY(std::holds_alternative<WardMapReport>(map));
        QCOMPARE(std::get<WardMapReport>(map).pressures[9], 4095);

        const QString stream = newWardEventStream();
        QCOMPARE(stream.size(), 16);
        // Two calls must give different names, or events of separate streams could not be told
        // apart by name.
        QVERIFY(stream != newWardEventStream());
        const auto event = decodeWardEvent(wardEventPayload(
            41, stream, now, QStringLiteral("reposition_detected"),
            QStringLiteral("zone=zone_sacrum"), QStringLiteral("bed12")));
        QVERIFY(std::holds_alternative<WardEventReport>(event));
        QCOMPARE(std::get<WardEventReport>(event).seq, quint64(41));
        QCOMPARE(std::get<WardEventReport>(event).stream, stream);
        QCOMPARE(std::get<WardEventReport>(event).details, QStringLiteral("zone=zone_sacrum"));
    }

    void topics_data()
    {
        QTest::addColumn<QByteArray>("topic");
        QTest::addColumn<bool>("valid");
        // The two accepted rows also show that a bed ID may hold a hyphen or an underscore.
        QTest::newRow("state") << QByteArray("varnelo/v1/w1/bed-2/state") << true;
        QTest::newRow("ack") << QByteArray("varnelo/v1/w1/bed_2/ack") << true;
        // Each refused row breaks one thing in an otherwise good topic: the leaf, a space in the
        // bed ID, the version, or a sixth level.
        QTest::newRow("unknown leaf") << QByteArray("varnelo/v1/w1/bed2/other") << false;
        QTest::newRow("bad bed ID") << QByteArray("varnelo/v1/w1/bed 2/state") << false;
        QTest::newRow("other version") << QByteArray("varnelo/v2/w1/bed2/state") << false;
        QTest::newRow("too deep") << QByteArray("varnelo/v1/w1/bed2/state/x") << false;
    }
    void topics()
    {
        QFETCH(QByteArray, topic);
        QFETCH(bool, valid);
        QCOMPARE(parseWardTopic(topic).has_value(), valid);
    }
};

QTEST_GUILESS_MAIN(WardReportsTest)
#include "ward_reports_test.moc"
