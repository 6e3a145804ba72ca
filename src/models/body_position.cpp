/*
 * Condenses a pressure map into load shares, judges a position from those shares, and translates
 * positions to names and back. figures() sums the cells, the first classify() holds the result
 * against the thresholds, and the overload taking a reading chains the two. No state is kept
 * between calls, so a result depends on the arguments alone. Names are spelled in
 * bodyPositionName() only; the reverse lookup and the catalog key are both built on it.
 */
#include "models/body_position.h"

#include "models/mat_reading.h"

#include <algorithm>
#include <array>

PositionFigures PositionRules::figures(const MatReading &reading)
{
    PositionFigures figures;
    const QList<int> &cells = reading.pressures();
    // A short reading is summed as far as it goes, and surplus cells are ignored.
    const int count = std::min(int(cells.size()), MatReading::pressureCellCount);
    std::array<double, MatReading::columnCount> columns{};
    double total = 0.0;
    double thighs = 0.0;
    // Both start outside the valid columns, so the first cell in contact replaces them;
    // lastContact still at -1 after the loop means no contact.
    int firstContact = MatReading::columnCount;
    int lastContact = -1;
    for (int i = 0; i < count; ++i) {
        // A negative cell counts as zero; otherwise it would lower the total and could push a
        // share past 1.
        const int value = std::max(0, cells[i]);
        const int column = i % MatReading::columnCount;
        if (value >= contactLevel) {
            ++figures.contactCells;
            firstContact = std::min(firstContact, column);
            lastContact = std::max(lastContact, column);
        }
        total += value;
        columns[std::size_t(column)] += value;
        if (i / MatReading::columnCount >= 5)
            thighs += value;
    }
    // Avoids dividing by zero. The shares stay 0 and contactCells stays 0, which classify()
    // reports as empty.
    if (total <= 0 || lastContact < 0)
        return figures;
    figures.thighShare = thighs / total;
    // Also left and right of the body's own midline (the middle of the columns in contact), not of the
    // mat's: a person lying on the back a hand's width off centre is still balanced.
    const double midline = (firstContact + lastContact) / 2.0;
    double left = 0.0;
    for (int column = 0; column < MatReading::columnCount; ++column) {
        // Contact in columns 2 to 6 gives a midline of 4.0, so column 4 is split in half; contact
        // in columns 1 to 6 gives 3.5, and no column is split.
        if (column < midline)
            left += columns[std::size_t(column)];
        else if (column == midline)
            left += columns[std::size_t(column)] / 2;
    }
    figures.bodyLeftShare = left / total;
    double matLeft = 0.0;
    for (int column = 0; column < MatReading::columnCount / 2; ++column)
        matLeft += columns[std::size_t(column)];
    figures.leftShare = matLeft / total;
    return figures;
}

BodyPosition PositionRules::classify(const PositionFigures &figures, PatientPostureMode mode)
{
    // Has to come first: the zero shares of an empty map would otherwise pass the right-side test
    // below.
    if (figures.contactCells < minimumContactCells)
        return BodyPosition::empty;
    const bool seated = mode == PatientPostureMode::seated;
    // Tested before the sides, so a seated person leaning both forward and sideways is reported as
    // leaning forward.
    if (seated && figures.thighShare >= forwardThighShare)
        return BodyPosition::leaningForward;
    // Both balances must agree: about the mat's middle and about the body's own midline.
    const auto balanced = [](double share) { return share >= balancedLow && share <= balancedHigh; };
    // With shares of 0.65 about the mat and 0.55 about the body, neither this test nor the
    // balanced one holds, and the result is uncertain.
    if (figures.leftShare >= sideShare && figures.bodyLeftShare >= bodySideShare)
        return seated ? BodyPosition::leaningLeft : BodyPosition::leftSide;
    if (figures.leftShare <= 1.0 - sideShare && figures.bodyLeftShare <= 1.0 - bodySideShare)
        return seated ? BodyPosition::leaningRight : BodyPosition::rightSide;
    if (balanced(figures.leftShare) && balanced(figures.bodyLeftShare))
        return seated ? BodyPosition::upright : BodyPosition::back;
    return BodyPosition::uncertain;
}

BodyPosition PositionRules::classify(const MatReading &reading, PatientPostureMode mode)
{
    return classify(figures(reading), mode);
}

QString bodyPositionName(BodyPosition position)
{
    switch (position) {
    case BodyPosition::uncertain:
        return QStringLiteral("uncertain");
    case BodyPosition::empty:
        return QStringLiteral("empty");
    case BodyPosition::back:
        return QStringLiteral("back");
    case BodyPosition::leftSide:
        return QStringLiteral("left_side");
    case BodyPosition::rightSide:
        return QStringLiteral("right_side");
    case BodyPosition::upright:
        return QStringLiteral("upright");
    case BodyPosition::leaningLeft:
        return QStringLiteral("leaning_left");
    case BodyPosition::leaningRight:
        return QStringLiteral("leaning_right");
    case BodyPosition::leaningForward:
        return QStringLiteral("leaning_forward");
    }
    return QStringLiteral("uncertain");
}

std::optional<BodyPosition> bodyPositionNamed(QStringView name)
{
    // A new position must be added to this list too, or its recorded name is not recognised when
    // read back.
    for (const BodyPosition position :
         {BodyPosition::uncertain, BodyPosition::empty, BodyPosition::back, BodyPosition::leftSide,
          BodyPosition::rightSide, BodyPosition::upright, BodyPosition::leaningLeft,
          BodyPosition::leaningRight, BodyPosition::leaningForward})
        if (name == bodyPositionName(position))
            return position;
    return std::nullopt;
}

QString bodyPositionKey(BodyPosition position)
{
    return QStringLiteral("position_") + bodyPositionName(position);
}
