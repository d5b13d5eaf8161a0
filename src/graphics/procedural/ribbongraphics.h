#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3f.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/procedural/customgraphics.h"

#include <cstdint>

// A ribbon (a streamer) drawn as a two-sided strip between the two edges of points its simulation sends. Owned
// by its model; the scene's per-frame thread.
class ribbongraphics : public customgraphics
{
public:
    QZ_DECLARE_TYPE(ribbongraphics, customgraphics, "ribbongraphics");

    qztype& GetObjectType() const override;
    // Builds the mesh; NumElements below 1 builds nothing, with one warning.
    void SetUp(const qzstring& modelFolder) override;
    // Takes PositionsID: the NumElements points of edge A, then those of edge B, three float64 each (world m); a
    // shorter payload is taken but not read.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Rewrites the strip after new positions.
    bool UpdateCustomGeometry() override;

    int32_t m_NumElements = 1; // points per edge
    qzmessagepumpid m_PositionsID;

private:
    bool m_Changed = false;
    qzlist<qzvector3f> m_EdgePoints; // edge A, then edge B, relative to the origin; empty until a mesh was built
};
