#pragma once
#include <cstdint>

// Four side values in GUI pixels, in the toolkit's order left, right, top, bottom. Passed by value to the
// add-child operations of frames and kept in skins.
struct qzguimargin
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    constexpr qzguimargin() = default;

    // Explicit: one bare number passed where a margin is expected is more likely a mistake than a uniform margin.
    constexpr explicit qzguimargin(int32_t all)
        : left(all)
        , right(all)
        , top(all)
        , bottom(all)
    {
    }

    constexpr qzguimargin(int32_t left_, int32_t right_, int32_t top_, int32_t bottom_)
        : left(left_)
        , right(right_)
        , top(top_)
        , bottom(bottom_)
    {
    }

    bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }

    friend qzguimargin operator+(const qzguimargin& a, const qzguimargin& b)
    {
        return {a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom};
    }

    friend bool operator==(const qzguimargin&, const qzguimargin&) = default;
};
