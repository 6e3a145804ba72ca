#pragma once

#include <optional>

// The keyboard of a painted selector, in one table: which keys move its selection and where to.
// Left and Right always step to the previous and next item; the other keys are a selector's own
// choice, so that each keeps answering exactly the keys its users already know.
struct SelectorKeys
{
    // Up and Down step like Left and Right.
    bool upDown = false;
    // Home and End go to the first and the last item.
    bool homeEnd = false;
    // Stepping past an end comes round to the other end instead of stopping.
    bool wraps = false;
};

// The item that `key` (a Qt::Key) selects among `count` items when item `current` is selected, or
// nothing when the key is not one the selector answers or would leave the selection where it is:
// the key then goes on to the parent (a Tab stop further out, a scroll area), as any unused key.
std::optional<int> selectorKeyTarget(int key, int current, int count, SelectorKeys keys = {});
