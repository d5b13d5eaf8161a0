#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

#include <cstdint>

// The five lowest decimal digits (0 to 9) of |Input| rounded, and its sign, for a numeric display. Owned by its
// model; the scene's thread.
class graphics_digits : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_digits, qzgraphics, "graphics_digits");

    qztype& GetObjectType() const override;

    // |Input| rounded half up into the 32-bit range (NaN as 0).
    int32_t GetNumber() const;
    double GetSign() const;

    qzgetinput<double> m_Input;
};
