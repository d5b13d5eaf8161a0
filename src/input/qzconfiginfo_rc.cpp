#include "input/qzconfiginfo_rc.h"

void qzconfiginfo_rc::SetAnalogBounds(int32_t analogMode)
{
    lower_bound = analogMode == 1 ? 0.051f : -1.0f;
    upper_bound = analogMode == 2 ? -0.051f : 1.0f;
    bound_range = analogMode == 1 || analogMode == 2 ? 0.949f : 2.0f;
}
