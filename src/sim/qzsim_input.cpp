#include "sim/qzsim_input.h"

// TODO: keys and the mouse are not handled yet; until then the flight module only ignores input, and no key is
// ever pressed, so there is nothing to release.
void qzsim::HandleKey(int32_t, int32_t, int32_t)
{
}

void qzsim::HandleMouse(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

bool qzsim::ClearPressedKey(int32_t)
{
    return false;
}
