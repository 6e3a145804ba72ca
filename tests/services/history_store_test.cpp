/*
 * Checks the rules by which SensorHistoryService accepts, copies and drops readings. Readings with
 * chosen timestamps go through record(), which reports whether it stored them, and the tests then
 * read back the pressure and temperature histories, whose entries pair up by index. Hand-picked
 * times test the edges of the one-second spacing, the 1800-entry cap and the 30-minute age limit,
 * while long and random runs check that these rules hold together.
 */
#include "history_fixtures.h"
#include "models/random_source.h"

#include <QTest>

using namespace historyfixtures;

namespace {

QList<qint64> storedOffsetsUs(const SensorHistoryService &service)
{
    QList<qint64> offsets;
    for (const PressureHistoryEntry &entry : service.pressureHistory())
        offsets.append((entry.timestamp() - origin).count());
    return offsets;
}

// The invariants that hold after any sequence of records.
void verifyInvariants(const SensorHistoryService &service)
{
    const auto &pressures = service.pressureHistory();
    const auto &temperatures = service.temperatureHistory();
    // The sizes are compared first because the loop below indexes both lists with the same i. On
    // failure the macro returns from this function, so the loop is not reached with lists of
    // different length.
    QCOMPARE(pressures.size(), temperatures.size());
    QVERIFY(pressures.size() <= SensorHistoryService::maxEntries);
    for (qsizetype i = 0; i < pressures.size(); ++i) {
        QCOMPARE(pressures[i].timestamp(), temperatures[i].timestamp());
        // A gap of at least one second between neighbours also proves ascending order without
        // duplicates.
        if (i > 0)
            QVERIFY(pressures[i].timestamp() - pressures[i - 1].timestamp() >= seconds(1));
        // Age is measured from the newest stored entry, not from the current time, and an entry
        // exactly 30 minutes older is still allowed.
        QVERIFY(pressures[i].timestamp()
                >= pressures.last().timestamp() - std::chrono::minutes(30));
    }
    if (!pressures.isEmpty())
        QCOMPARE(service.lastRecordedAt(), std::optional<Timestamp>(pressures.last().timestamp()));
}

} // namespace

class HistoryStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void firstReadingIsAlwaysStored()
    {
        SensorHistoryService service;
        QVERIFY(service.pressureHistory().isEmpty());
        QVERIFY(!service.lastRecordedAt());
        QVERIFY(service.record(readingAt(at(seconds(0)))));
        QCOMPARE(service.pressureHistory().size(), 1);
        QCOMPARE(service.temperatureHistory().size(), 1);
    }

    void spacingAfterTheLastStoredReading_data()
    {
        QTest::addColumn<qint64>("offsetUs");
        QTest::addColumn<bool>("stored");
        QTest::newRow("same instant") << qint64(0) << false;
        QTest::newRow("999999 us later") << qint64(999'999) << false;
        QTest::newRow("exactly 1 s later") << qint64(1'000'000) << true;
        QTest::newRow("1 us earlier") << qint64(-1) << false;
        QTest::newRow("an hour earlier") << qint64(-3'600'000'000) << false;
    }
    void spacingAfterTheLastStoredReading()
    {
        QFETCH(qint64, offsetUs);
        QFETCH(bool, stored);
        SensorHistoryService service;
        const Timestamp first = at(seconds(100));
        service.record(readingAt(first));
        // The limit itself counts as far enough: 999,999 us is refused and 1,000,000 us is stored.
        // An earlier reading has a negative distance, so it is refused however far back it lies.
        QCOMPARE(service.record(readingAt(first + microseconds(offsetUs))), stored);
        QCOMPARE(service.pressureHistory().size(), stored ? 2 : 1);
        QCOMPARE(*service.lastRecordedAt(), stored ? first + microseconds(offsetUs) : first);
    }

    void refusedReadingsDoNotMoveTheLastStoredTime()
    {
        SensorHistoryService service;
        // Readings come every 600 ms. The one at 600 ms is refused, and the one at 1200 ms is
        // measured from 0 and stored, so every second reading is kept. If a refusal moved the
        // reference time, each gap would be 600 ms and nothing after the first would be stored.
        for (int i = 0; i < 10; ++i)
            service.record(readingAt(at(milliseconds(600 * i))));
        QCOMPARE(storedOffsetsUs(service),
                 (QList<qint64>{0, 1'200'000, 2'400'000, 3'600'000, 4'800'000}));
    }

    void clockSetBackStoresNothingUntilPastTheLastStoredTime()
    {
        SensorHistoryService service;
        QVERIFY(service.record(readingAt(at(seconds(100)))));
        QVERIFY(!service.record(readingAt(at(seconds(50)))));
        // This is 50.5 s after the refused reading but only 0.5 s after the stored one at 100 s,
        // and the stored one counts.
        QVERIFY(!service.record(readingAt(at(milliseconds(100'500)))));
        QVERIFY(service.record(readingAt(at(seconds(101)))));
        QCOMPARE(storedOffsetsUs(service), (QList<qint64>{100'000'000, 101'000'000}));
    }

    void capKeepsThe1800Newest()
    {
        SensorHistoryService service;
        recordEverySecond(service, seconds(0), 1801, [](int, Timestamp t) { return readingAt(t); });
        // The 1801st arrives exactly 1800 s after the first: the age cut keeps it, the cap not.
        QCOMPARE(service.pressureHistory().size(), 1800);
        QCOMPARE(service.temperatureHistory().size(), 1800);
        QCOMPARE(service.pressureHistory().first().timestamp(), at(seconds(1)));
        QCOMPARE(service.temperatureHistory().first().timestamp(), at(seconds(1)));
        QCOMPARE(service.pressureHistory().last().timestamp(), at(seconds(1800)));
        verifyInvariants(service);
    }

    void ageCutKeepsAnEntryExactlyAtTheCutOff_data()
    {
        QTest::addColumn<qint64>("newestUs");
        QTest::addColumn<int>("kept");
        // The cut-off is the newest time minus 1800 s. Here that is 0 s, equal to the first entry,
        // which stays; one microsecond more moves the cut-off to 1 us and the first entry goes.
        QTest::newRow("exactly 1800 s") << qint64(1'800'000'000) << 2;
        QTest::newRow("1800 s and 1 us") << qint64(1'800'000'001) << 1;
        QTest::newRow("an hour") << qint64(3'600'000'000) << 1;
    }
    void ageCutKeepsAnEntryExactlyAtTheCutOff()
    {
        QFETCH(qint64, newestUs);
        QFETCH(int, kept);
        SensorHistoryService service;
        service.record(readingAt(at(seconds(0))));
        service.record(readingAt(at(microseconds(newestUs))));
        QCOMPARE(service.pressureHistory().size(), kept);
        QCOMPARE(service.temperatureHistory().size(), kept);
        QCOMPARE(service.pressureHistory().last().timestamp(), at(microseconds(newestUs)));
    }

    void ageCutDropsAWholeRunAfterAGap()
    {
        SensorHistoryService service;
        recordEverySecond(service, seconds(0), 50, [](int, Timestamp t) { return readingAt(t); });
        // The first reading after the gap, at 1830 s, drops 30 entries at once (0..29 s); the next
        // four drop one more each.
        recordEverySecond(service, seconds(1830), 5, [](int, Timestamp t) { return readingAt(t); });
        // Newest at 1834 s: entries before 34 s are gone, 34..49 s stay.
        QCOMPARE(service.pressureHistory().size(), 16 + 5);
        QCOMPARE(service.pressureHistory().first().timestamp(), at(seconds(34)));
        verifyInvariants(service);
    }

    void entriesCopyTheReadingsValues()
    {
        SensorHistoryService service;
        QList<int> pressures(64, 0);
        pressures[5] = 4095;
        pressures[63] = 17;
        QList<double> temperatures = {36.1, 36.2, 36.3, 36.4, 36.5, -3.5};
        QList<bool> valid = {true, false, true, false, true, true};
        const MatReading reading = readingAt(at(seconds(0)), pressures, temperatures, valid);
        service.record(reading);

        // The caller's lists change afterwards; the stored entry must not.
        pressures[5] = 1;
        temperatures[0] = 99.0;
        valid[1] = true;

        const PressureHistoryEntry &p = service.pressureHistory().first();
        QCOMPARE(p.pressureValues(), reading.pressures());
        QCOMPARE(p.pressureValue(5), 4095);
        QCOMPARE(p.maxPressure(), 4095);
        QCOMPARE(p.averagePressure(), reading.averagePressure());
        const TemperatureHistoryEntry &t = service.temperatureHistory().first();
        QCOMPARE(t.temperatureValues(), reading.temperatures());
        QCOMPARE(t.temperatureValidity(), reading.ntcValid());
        // Sensor 1 stays invalid although the caller's list now says true. Sensor 5 is valid at
        // -3.5, so a negative temperature does not matter, and an index outside the list gives
        // false.
        QVERIFY(!t.hasValidSample(1));
        QVERIFY(t.hasValidSample(5));
        QVERIFY(!t.hasValidSample(6));
        QVERIFY(!t.hasValidSample(-1));
    }

    // Readings built field by field may carry lists of any shape; the store keeps them as given.
    void unusualListsAreStoredAsGiven_data()
    {
        QTest::addColumn<QList<int>>("pressures");
        QTest::addColumn<QList<double>>("temperatures");
        QTest::addColumn<QList<bool>>("valid");

        QList<int> long70(70, 3000);
        long70[69] = 4095;
        QTest::newRow("empty lists") << QList<int>{} << QList<double>{} << QList<bool>{};
        QTest::newRow("short lists")
                << QList<int>{1, 2, 3} << QList<double>{36.0} << QList<bool>{true, false};
        QTest::newRow("70 cells, 8 sensors")
                << long70 << QList<double>(8, 36.5)
                << QList<bool>{true, false, true, false, true, false, true, true};
        // Narrowed to unsigned 16 bits, -5 would come back as 65531 and 70000 as 4464, so this row
        // fails if the store shrinks its values.
        QTest::newRow("values outside 0..65535") << QList<int>{-5, 70000, 2200, 100}
                                                 << QList<double>(6, 36.0) << QList<bool>(6, true);
    }
    void unusualListsAreStoredAsGiven()
    {
        QFETCH(QList<int>, pressures);
        QFETCH(QList<double>, temperatures);
        QFETCH(QList<bool>, valid);
        SensorHistoryService service;
        service.record(readingAt(at(seconds(0)), pressures, temperatures, valid));
        const PressureHistoryEntry &p = service.pressureHistory().first();
        QCOMPARE(p.pressureValues(), pressures);
        QCOMPARE(p.pressureValueCount(), pressures.size());
        const TemperatureHistoryEntry &t = service.temperatureHistory().first();
        QCOMPARE(t.temperatureValues(), temperatures);
        QCOMPARE(t.temperatureValidity(), valid);
        // Runs past the longest list, which has 8 entries, so absent sensors are covered too. A
        // sample counts only if it has a temperature and a flag that is true; the size checks come
        // first so that valid[i] is not read out of range.
        for (int i = 0; i < 10; ++i) {
            const bool expected = i < temperatures.size() && i < valid.size() && valid[i];
            QCOMPARE(t.hasValidSample(i), expected);
        }
    }

    void longRunsKeepOrderAndValuesAcrossTheWrap()
    {
        SensorHistoryService service;
        recordEverySecond(service, seconds(0), 5000, [](int i, Timestamp t) {
            QList<int> pressures(64, i % 4096);
            return readingAt(t, pressures, QList<double>(6, i / 100.0));
        });
        QCOMPARE(service.pressureHistory().size(), 1800);
        for (qsizetype k = 0; k < 1800; ++k) {
            // Of the readings 0..4999 the last 1800 remain, starting at 5000 - 1800 = 3200. At k =
            // 904, for example, i is 4104 and the expected pressure is 4104 % 4096 = 8.
            const int i = 3200 + static_cast<int>(k);
            QCOMPARE(service.pressureHistory()[k].timestamp(), at(seconds(i)));
            QCOMPARE(service.pressureHistory()[k].pressureValue(63), i % 4096);
            QCOMPARE(service.temperatureHistory()[k].temperatureValue(0), i / 100.0);
        }
    }

    void randomSequencesKeepTheInvariants()
    {
        SystemRandomSource random(99);
        SensorHistoryService service;
        qint64 clockUs = 0;
        for (int n = 0; n < 6000; ++n) {
            // Mostly forward steps of 0..2.5 s, sometimes a jump back or a long pause.
            const int kind = random.nextInt(20);
            // A step back of up to 119 s causes refusals until the clock is a full second past the
            // last stored time. Kind 1 jumps up to 2399 s, beyond the 1800 s window, so it can
            // clear out all the older entries. The LL factor makes the products 64-bit, as 2399 *
            // 1,000,000 does not fit a 32-bit int.
            if (kind == 0)
                clockUs -= random.nextInt(120) * 1'000'000LL;
            else if (kind == 1)
                clockUs += random.nextInt(2400) * 1'000'000LL;
            else
                clockUs += random.nextInt(2'500'001);
            const bool wasAccepted = service.record(readingAt(at(microseconds(clockUs))));
            if (wasAccepted)
                QCOMPARE(*service.lastRecordedAt(), at(microseconds(clockUs)));
            // Each check walks the whole history, so it runs only on every 500th step.
            if (n % 500 == 0)
                verifyInvariants(service);
        }
        // The last check inside the loop is at n = 5500; this one covers the 499 steps after it.
        verifyInvariants(service);
    }
};

QTEST_GUILESS_MAIN(HistoryStoreTest)
#include "history_store_test.moc"
