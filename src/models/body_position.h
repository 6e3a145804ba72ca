#pragma once

#include "models/enums.h"

#include <QString>

#include <optional>

class MatReading;

// Where the person lies or sits, told from one pressure map by a few explainable rules, so that a
// turn can say from which position to which. Decision support: "uncertain" whenever the figures
// do not agree with one position.
enum class BodyPosition {
    uncertain,
    empty,
    // Lying.
    back,
    leftSide,
    rightSide,
    // Seated.
    upright,
    leaningLeft,
    leaningRight,
    leaningForward,
};

// The figures the rules read, kept so that a classification can be explained.
struct PositionFigures
{
    int contactCells = 0;     // cells at or above the contact level
    double leftShare = 0.0;     // share of the load in columns 0-3, 0..1
    double bodyLeftShare = 0.0; // share left of the middle of the columns in contact, 0..1
    double thighShare = 0.0;  // share of the load in rows 5-7, 0..1
};

class PositionRules final
{
public:
    // A cell at or above this carries part of the body (the load figures' contact level).
    static constexpr int contactLevel = 200;
    // Fewer cells in contact than this (100 cm²) are not a person: a hand, a bag, noise.
    static constexpr int minimumContactCells = 4;
    // On the back or sitting upright the load splits about evenly; a turn onto a side (a
    // 30-degree tilt included) puts at least 62 % on the lower side. Between the bands the map
    // cannot tell: uncertain.
    static constexpr double balancedLow = 0.42;
    static constexpr double balancedHigh = 0.58;
    static constexpr double sideShare = 0.62;
    // About the body's own midline a side keeps 60 % or more on the lower side; on the back
    // the load stays within the balanced band. A person a hand's width off the mat's centre is
    // balanced about the body but not about the mat: uncertain, never a side.
    static constexpr double bodySideShare = 0.6;
    // Sitting upright the ischia and sacrum carry most of the load and the thighs about 30 %;
    // leaning forward (a shift of 30 % or more) moves the thighs' share past 40 %.
    static constexpr double forwardThighShare = 0.40;

    static PositionFigures figures(const MatReading &reading);
    static BodyPosition classify(const PositionFigures &figures, PatientPostureMode mode);
    static BodyPosition classify(const MatReading &reading, PatientPostureMode mode);
};

// Stable name in the recording ("back", "left_side", "leaning_forward", ...).
QString bodyPositionName(BodyPosition position);
// The position of a recorded name; none for a name this version does not know.
std::optional<BodyPosition> bodyPositionNamed(QStringView name);
// Catalog key of the position's words ("position_back", ...).
QString bodyPositionKey(BodyPosition position);
