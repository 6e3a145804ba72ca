/*
 * Translates a history window into its length and its fixed label, through two switches that must
 * be kept in step.
 */
#include "core/enums.h"

std::chrono::seconds duration(HistoryWindow window)
{
    switch (window) {
    case HistoryWindow::fiveMinutes:
        return std::chrono::seconds(300);
    case HistoryWindow::tenMinutes:
        return std::chrono::seconds(600);
    case HistoryWindow::fifteenMinutes:
        return std::chrono::seconds(900);
    }
    // A value outside the three members counts as five minutes; label() falls back to the same
    // window, so text and length still agree.
    return std::chrono::seconds(300);
}

QString label(HistoryWindow window)
{
    switch (window) {
    case HistoryWindow::fiveMinutes:
        return QStringLiteral("5 min");
    case HistoryWindow::tenMinutes:
        return QStringLiteral("10 min");
    case HistoryWindow::fifteenMinutes:
        return QStringLiteral("15 min");
    }
    return QStringLiteral("5 min");
}
