#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3f.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/procedural/customgraphics.h"

#include <cstdint>

// A rectangular cloth drawn as a two-sided grid of the NumL × NumW points its simulation sends. Owned by its
// model; the scene's per-frame thread.
class clothgraphics : public customgraphics
{
public:
    QZ_DECLARE_TYPE(clothgraphics, customgraphics, "clothgraphics");

    qztype& GetObjectType() const override;
    // Builds the mesh; NumL or NumW below 1 builds nothing, with one warning.
    void SetUp(const qzstring& modelFolder) override;
    // Takes PositionsID: NumL × NumW points of three float64 (world m), point (l, w) at w × NumL + l; a shorter
    // payload is taken but not read.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Rewrites the grid after new positions; normals from the neighbours, clamped at the borders.
    bool UpdateCustomGeometry() override;

    int32_t m_NumL = 1; // points along the length
    int32_t m_NumW = 1; // points across the width
    qzmessagepumpid m_PositionsID;

private:
    int32_t m_Length = 0; // NumL and NumW at the set-up; 0 until a mesh was built
    int32_t m_Width = 0;
    bool m_Changed = false;
    qzlist<qzvector3f> m_Points; // relative to the origin, in the message's order
};
