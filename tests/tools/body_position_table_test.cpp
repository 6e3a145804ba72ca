// The position rules measured on the emulator's pictures and on scripted variations of them
// (moved by a cell, lighter, heavier, noisy): the confusion table below is the one given in
// docs/performance.md. A wrong side lying down is never acceptable; "uncertain" is, where the map
// is unclear.

#include "models/body_position.h"
#include "models/mat_reading.h"
#include "scenario.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

namespace {

// Measures how PositionRules::classify names body positions on pressure maps whose true position
// is known. pictures() gives 36 maps, twelve at each of three moments, and variations() gives
// eight ways to alter each, so confusionTable() classifies 288 readings. It tallies the answers by
// true and returned name and keeps a line of text for each one that is neither right nor
// uncertain. The exact tally is pinned, so a change to the rules, the pictures or the noise can
// fail the test even when no wrong side appears.
struct Picture
{
    QString name;
    BodyPosition truth;
    PatientPostureMode mode;
    QList<int> cells;
};

QList<int> sampleCells(Scenario scenario, double seconds, const ScenarioShape &shape = {})
{
    return scenarioSample(scenario, seconds, shape).pressures;
}

// The emulator's pictures, each at a few moments of its ripple.
QList<Picture> pictures()
{
    const auto supine = PatientPostureMode::supine;
    const auto seated = PatientPostureMode::seated;
    ScenarioShape turning;
    // The sample times further down are tied to this period: change it and the true positions
    // written beside them may no longer hold.
    turning.turnEverySeconds = 100.0;
    ScenarioShape tilting = turning;
    tilting.tilt = true;
    ScenarioShape shifting;
    shifting.turnEverySeconds = 100.0;
    QList<Picture> list;
    for (const double t : {0.0, 1.0, 2.5}) {
        list.append({QStringLiteral("supine"), BodyPosition::back, supine,
                     sampleCells(Scenario::supine, t)});
        list.append({QStringLiteral("left"), BodyPosition::leftSide, supine,
                     sampleCells(Scenario::left, t)});
        list.append({QStringLiteral("right"), BodyPosition::rightSide, supine,
                     sampleCells(Scenario::right, t)});
        list.append({QStringLiteral("turned left"), BodyPosition::leftSide, supine,
                     sampleCells(Scenario::turning, 100.0 + t, turning)});
        // Without the tilt, the right side is sampled from 300 s, three periods in; with it, from
        // 200 s. The left side is sampled from 100 s in both.
        list.append({QStringLiteral("turned right"), BodyPosition::rightSide, supine,
                     sampleCells(Scenario::turning, 300.0 + t, turning)});
        list.append({QStringLiteral("tilted left"), BodyPosition::leftSide, supine,
                     sampleCells(Scenario::turning, 100.0 + t, tilting)});
        list.append({QStringLiteral("tilted right"), BodyPosition::rightSide, supine,
                     sampleCells(Scenario::turning, 200.0 + t, tilting)});
        list.append({QStringLiteral("empty"), BodyPosition::empty, supine,
                     sampleCells(Scenario::empty, t)});
        list.append({QStringLiteral("seated"), BodyPosition::upright, seated,
                     sampleCells(Scenario::seated, t, shifting)});
        list.append({QStringLiteral("seated, shifted forward"), BodyPosition::leaningForward,
                     seated, sampleCells(Scenario::seated, 90.0 + t, shifting)});
        // Leaning sideways has no emulator picture: the seated one with the load moved across.
        QList<int> leaning = sampleCells(Scenario::seated, t, shifting);
        // Columns 0 to 3 of each row gain load and columns 4 to 7 lose it: 1000 in column 2
        // becomes 1300, in column 5 it becomes 500.
        for (int i = 0; i < leaning.size(); ++i)
            leaning[i] = int(leaning[i] * (i % 8 <= 3 ? 1.3 : 0.5));
        list.append({QStringLiteral("seated, leaning left"), BodyPosition::leaningLeft, seated,
                     leaning});
        QList<int> mirrored(64);
        // Mirrors each row in place, so both leans carry the same load. Cell 10 (row 1, column 2)
        // takes its value from cell 8 + 7 - 2 = 13 (row 1, column 5).
        for (int i = 0; i < 64; ++i)
            mirrored[i] = leaning[i / 8 * 8 + 7 - i % 8];
        list.append({QStringLiteral("seated, leaning right"), BodyPosition::leaningRight, seated,
                     mirrored});
    }
    return list;
}

// Shifts the map on its 8 by 8 grid. Load pushed over an edge is lost rather than wrapped to the
// other side, and the uncovered cells stay 0. With columns = -1, cell 9 moves to 8, while cell 8
// would land in column -1 and is dropped.
QList<int> moved(const QList<int> &cells, int rows, int columns)
{
    QList<int> out(64, 0);
    for (int i = 0; i < 64; ++i) {
        const int row = i / 8 + rows;
        const int column = i % 8 + columns;
        if (row >= 0 && row < 8 && column >= 0 && column < 8)
            out[row * 8 + column] = cells[i];
    }
    return out;
}

// Fractions are cut off and the result is held within 0 to 4095: 1001 x 0.6 gives 600, and 4000 x
// 1.3 = 5200 gives 4095.
QList<int> scaled(const QList<int> &cells, double factor)
{
    QList<int> out;
    for (const int value : cells)
        out.append(std::clamp(int(value * factor), 0, 4095));
    return out;
}

// Multiplies each cell by its own factor from 0.85 up to just under 1.15; an unloaded cell stays
// 0. The generator starts afresh from the seed on each call, so a run repeats exactly, which the
// pinned counts depend on, and a given cell gets the same factor in every picture.
QList<int> noisy(const QList<int> &cells, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<int> out;
    for (const int value : cells)
        out.append(std::clamp(int(value * (0.85 + 0.3 * random.generateDouble())), 0, 4095));
    return out;
}

struct Variation
{
    QString name;
    std::function<QList<int>(const QList<int> &)> make;
};

QList<Variation> variations()
{
    return {
        {QStringLiteral("as drawn"), [](const QList<int> &c) { return c; }},
        {QStringLiteral("one cell left"), [](const QList<int> &c) { return moved(c, 0, -1); }},
        {QStringLiteral("one cell right"), [](const QList<int> &c) { return moved(c, 0, 1); }},
        {QStringLiteral("one cell down"), [](const QList<int> &c) { return moved(c, 1, 0); }},
        {QStringLiteral("lighter (x0.6)"), [](const QList<int> &c) { return scaled(c, 0.6); }},
        {QStringLiteral("heavier (x1.3)"), [](const QList<int> &c) { return scaled(c, 1.3); }},
        {QStringLiteral("noisy (+-15 %, seed 1)"), [](const QList<int> &c) { return noisy(c, 1); }},
        {QStringLiteral("noisy (+-15 %, seed 2)"), [](const QList<int> &c) { return noisy(c, 2); }},
    };
}

// The order of the arguments matters: a is the answer and b the truth, so only an uncertain answer
// is excused.
bool sameSide(BodyPosition a, BodyPosition b)
{
    return a == b || a == BodyPosition::uncertain;
}

} // namespace

class BodyPositionTableTest final : public QObject
{
    Q_OBJECT

private slots:
    void confusionTable();
};

void BodyPositionTableTest::confusionTable()
{
    // truth -> (classified -> count)
    std::map<QString, std::map<QString, int>> table;
    QStringList wrong;
    int total = 0;
    int right = 0;
    for (const Picture &picture : pictures()) {
        for (const Variation &variation : variations()) {
            const QList<int> cells = variation.make(picture.cells);
            const MatReading reading(cells, QList<double>(6, 36.0), QList<bool>(6, true),
                                     Timestamp{}, false);
            const BodyPosition got = PositionRules::classify(reading, picture.mode);
            ++table[bodyPositionName(picture.truth)][bodyPositionName(got)];
            ++total;
            // An uncertain answer is not counted as right, yet it is not listed as wrong either:
            // 246 right, 33 uncertain and 9 wrong make up the 288.
            right += got == picture.truth ? 1 : 0;
            if (!sameSide(got, picture.truth))
                wrong << QStringLiteral("%1, %2: %3").arg(picture.name, variation.name,
                                                          bodyPositionName(got));
        }
    }
    QStringList lines;
    // std::map walks its keys in sorted order, which fixes the order of the lines and of the names
    // within each. A pair that never occurred has no entry, so no zero counts are printed.
    for (const auto &[truth, row] : table) {
        QStringList cells;
        for (const auto &[got, count] : row)
            cells << QStringLiteral("%1 %2").arg(got).arg(count);
        lines << truth + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
    }
    // Printed before the checks, because a failed check ends the test and the table is most wanted
    // then.
    qInfo().noquote() << "\n" + lines.join(u'\n')
                      << QStringLiteral("\n%1 of %2 right").arg(right).arg(total);
    // Lying, never a wrong side, at most an honest "uncertain". Seated, the thigh band is read
    // from the mat's rows: sitting a cell (5 cm) further forward reads as leaning forward, the one
    // known confusion (9 of 288).
    for (const QString &line : std::as_const(wrong))
        QVERIFY2(line.contains(u"one cell down: leaning_forward") && line.startsWith(u"seated"),
                 qPrintable(line));
    // Three seated pictures (upright, leaning left, leaning right) at three moments, each moved
    // one cell down.
    QCOMPARE(wrong.size(), 9);
    // Each row adds up to 24 per kind of picture (3 moments x 8 variations). The lying sides come
    // from three kinds each, drawn, turned and tilted, hence 63 + 9 = 72.
    QCOMPARE(lines, (QStringList{
                        "back: back 15, uncertain 9",
                        "empty: empty 24",
                        "leaning_forward: leaning_forward 24",
                        "leaning_left: leaning_forward 3, leaning_left 18, uncertain 3",
                        "leaning_right: leaning_forward 3, leaning_right 18, uncertain 3",
                        "left_side: left_side 63, uncertain 9",
                        "right_side: right_side 63, uncertain 9",
                        "upright: leaning_forward 3, upright 21",
                    }));
    QCOMPARE(right, 246);
}

QTEST_GUILESS_MAIN(BodyPositionTableTest)
#include "body_position_table_test.moc"
