#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

#include <cstdint>

// Splits a time in seconds into the hands of a clock: whole hours, hours on a 12- and a 24-hour dial, whole
// minutes, minutes and seconds within their hour and minute. Owned by its model; the scene's thread.
class graphics_sec_to_hms : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_sec_to_hms, qzgraphics, "graphics_sec_to_hms");

    qztype& GetObjectType() const override;

    // Input truncated toward zero into the 32-bit range (NaN as 0); 0 when unbound.
    int32_t GetSeconds() const;

    qzgetinput<double> m_Input; // s
};
