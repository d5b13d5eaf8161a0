#include "gui/widgets/qzguislider.h"

#include <cmath>
#include <limits>

// The mapping is kept apart from the widget so that it holds no GUI state: the widget feeds it its model's
// limits and its bar's width.

namespace
{
// The logarithm of a minimum at or below 0 is minus infinity, which spreads every value onto one end; the scale
// starts at the smallest positive number instead, so the bar still covers the positive values up to the maximum.
template <class T> T LogMinimum(T minimum)
{
    return minimum > 0 ? minimum : std::numeric_limits<T>::min();
}
} // namespace

template <class T> int qzguislider<T>::MapToPosition(T value, T minimum, T maximum, int width, int scaleMode)
{
    if (width < 1)
    {
        return 0;
    }
    const T w = static_cast<T>(width);
    T position = 0;
    if (scaleMode == kLogarithmic)
    {
        // A maximum at or below 0 leaves no logarithmic scale; the knob rests at the start.
        if (!(maximum > 0))
        {
            return 0;
        }
        minimum = LogMinimum(minimum);
        // A value that is not positive lies infinitely far left; it overflows below and ends at the start.
        const T logValue = value > 0 ? std::log(value) : std::numeric_limits<T>::lowest();
        position = (logValue - std::log(minimum)) * w / (std::log(maximum) - std::log(minimum)) + static_cast<T>(0.5);
    }
    else
    {
        position = (value - minimum) * w / (maximum - minimum) + static_cast<T>(0.5);
    }
    // An empty range divides by zero and far values overflow: such positions must not reach the integer
    // conversion, so they go to the start, and every other stays on the bar.
    if (!std::isfinite(position) || position < 0)
    {
        return 0;
    }
    // At or past the end counts as the end: the width in T may be rounded up past the largest int.
    return position >= w ? width : static_cast<int>(position);
}

template <class T> T qzguislider<T>::MapToValue(int pixels, T minimum, T maximum, int width, int scaleMode)
{
    if (width < 1)
    {
        return minimum;
    }
    pixels = pixels < 0 ? 0 : (pixels > width ? width : pixels);
    const T fraction = static_cast<T>(pixels) / static_cast<T>(width);
    T value = minimum;
    if (scaleMode == kLogarithmic)
    {
        if (!(maximum > 0))
        {
            return minimum;
        }
        const T low = LogMinimum(minimum);
        value = std::exp(fraction * (std::log(maximum) - std::log(low)) + std::log(low));
    }
    else
    {
        value = static_cast<T>(pixels) * (maximum - minimum) / static_cast<T>(width) + minimum;
    }
    return std::isfinite(value) ? value : minimum;
}

template int qzguislider<float>::MapToPosition(float, float, float, int, int);
template float qzguislider<float>::MapToValue(int, float, float, int, int);
template int qzguislider<double>::MapToPosition(double, double, double, int, int);
template double qzguislider<double>::MapToValue(int, double, double, int, int);
