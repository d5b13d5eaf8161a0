#pragma once
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

#include <cstdint>

// Holds the last 64-bit unsigned value of one model message (a counter, a set of flags) and offers it as Output.
// Owned by its model; the scene's thread.
class graphics_input_uint : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input_uint, qzgraphics, "graphics_input_uint");

    qztype& GetObjectType() const override;
    // Takes the first 8 bytes as a uint64 (a shorter payload is taken but not stored).
    bool HandleMessage(const qzgraphics_message& message) override;

    uint64_t GetOutput() const { return m_Value; }

    qzmessagepumpid m_InputID;
    uint64_t m_Value = 0;
};
