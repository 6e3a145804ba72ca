#pragma once

#include "core/timestamp.h"

#include <QColor>
#include <QString>

// A recorded event marked on the replay's time line.
struct ReplayBarMark
{
    Timestamp time;
    QColor color;
    QString text;
};
