/*
 * Tests a random source by drawing from it: ranges and rough evenness, repeatability from a seed,
 * and bounds that leave no choice. The checks on evenness are statistical, the others exact.
 */
#include "models/random_source.h"

#include <QTest>
#include <algorithm>
#include <array>

class RandomSourceTest final : public QObject
{
    Q_OBJECT

private slots:
    void valuesStayInTheirRanges();
    void sameSeedSameSequence();
    void degenerateBoundsGiveZero();
};

void RandomSourceTest::valuesStayInTheirRanges()
{
    SystemRandomSource random;
    std::array<int, 7> seen{};
    int trues = 0;
    // Starting at the opposite ends lets the first draw replace both values.
    double lowest = 1.0;
    double highest = 0.0;
    constexpr int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const double value = random.nextDouble();
        QVERIFY(value >= 0.0 && value < 1.0);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        const int index = random.nextInt(7);
        // QVERIFY leaves the function on failure, so an index out of range never reaches seen.
        QVERIFY(index >= 0 && index < 7);
        ++seen[index];
        trues += random.nextBool() ? 1 : 0;
    }
    // Loose bounds: a fault (a constant, an off-by-one range, a biased bit) fails them, chance
    // practically never does.
    QVERIFY(lowest < 0.01 && highest > 0.99);
    // An even share is about 2857 draws; the floor is 20000 / 7 / 2 = 1428.
    for (const int count : seen)
        QVERIFY2(count > draws / 7 / 2, "every integer in [0, n) is drawn");
    QVERIFY(trues > draws * 4 / 10 && trues < draws * 6 / 10);
}

void RandomSourceTest::sameSeedSameSequence()
{
    SystemRandomSource first(42);
    SystemRandomSource second(42);
    SystemRandomSource other(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double a = first.nextDouble();
        QCOMPARE(a, second.nextDouble());
        // One differing draw is enough, since two seeds may agree on single values.
        differs = differs || a != other.nextDouble();
    }
    QVERIFY(differs);
}

void RandomSourceTest::degenerateBoundsGiveZero()
{
    SystemRandomSource random(1);
    // The range [0, 1) holds only 0; a bound of zero or less leaves no range and must still return
    // 0.
    QCOMPARE(random.nextInt(1), 0);
    QCOMPARE(random.nextInt(0), 0);
    QCOMPARE(random.nextInt(-5), 0);
}

QTEST_GUILESS_MAIN(RandomSourceTest)
#include "random_source_test.moc"
