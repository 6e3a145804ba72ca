/*
 * Turns a key press into a target index by arithmetic alone, keeping no state.
 */
#include "views/widgets/common/selector_keys.h"

#include <Qt>

std::optional<int> selectorKeyTarget(int key, int current, int count, SelectorKeys keys)
{
    // With no valid selection, such as -1, even Home and End give nothing.
    if (count <= 0 || current < 0 || current >= count)
        return std::nullopt;
    int target = current;
    switch (key) {
    case Qt::Key_Up:
        if (!keys.upDown)
            return std::nullopt;
        [[fallthrough]];
    case Qt::Key_Left:
        // From item 0 of 5, wrapping gives 4; otherwise the target stays 0 and the last check
        // rejects it.
        target = current > 0 ? current - 1 : (keys.wraps ? count - 1 : current);
        break;
    case Qt::Key_Down:
        if (!keys.upDown)
            return std::nullopt;
        [[fallthrough]];
    case Qt::Key_Right:
        target = current + 1 < count ? current + 1 : (keys.wraps ? 0 : current);
        break;
    case Qt::Key_Home:
        if (!keys.homeEnd)
            return std::nullopt;
        target = 0;
        break;
    case Qt::Key_End:
        if (!keys.homeEnd)
            return std::nullopt;
        target = count - 1;
        break;
    default:
        return std::nullopt;
    }
    // This also covers wrapping in a list of one, where both directions lead back to item 0.
    if (target == current)
        return std::nullopt;
    return target;
}
