#pragma once
#include <cstdint>

// Four side values in GUI pixels, in the toolkit's order left, right, top, bottom.
struct qzguimargin
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }

    friend qzguimargin operator+(const qzguimargin& a, const qzguimargin& b)
    {
        return {a.left + b.left, a.right + b.right, a.top + b.top, a.bottom + b.bottom};
    }

    friend bool operator==(const qzguimargin&, const qzguimargin&) = default;
};
