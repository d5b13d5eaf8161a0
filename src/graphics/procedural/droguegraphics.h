#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3f.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/math/graphics_custommath.h"
#include "graphics/procedural/customgraphics.h"

#include <cstdint>

// A drogue chute drawn as a chain of rings, one per simulated element, each placed and shaped by the element
// frame its simulation sends with the centres (the frame carries the ring's size). Two-sided; its texture is
// clamped so it does not repeat along the chute. Owned by its model; the scene's per-frame thread.
class droguegraphics : public customgraphics
{
public:
    QZ_DECLARE_TYPE(droguegraphics, customgraphics, "droguegraphics");

    qztype& GetObjectType() const override;
    // Adds the seam point to PointsPerCircle (the property itself, on every set-up), then builds the mesh;
    // counts outside their usable range build nothing, with one warning.
    void SetUp(const qzstring& modelFolder) override;
    // Takes CentersID (NumElements points of three float64, world m) and OrientationsID (NumElements frames of
    // nine float64, row after row); a shorter payload is taken but not read.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Rewrites the rings after new centres or frames, the latest of each.
    bool UpdateCustomGeometry() override;

    qzmessagepumpid m_CentersID;
    qzmessagepumpid m_OrientationsID;
    int32_t m_NumElements = 0;
    float m_FixedS = 0.0f;         // u of the second ring when above 0
    int32_t m_PointsPerCircle = 1; // before the set-up adds the seam point

private:
    bool m_Changed = false;
    qzlist<graphics_customframe> m_ElementFrames; // as received
    qzlist<qzvector3f> m_ElementCentres;          // relative to the origin
    qzlist<qzvector3f> m_CirclePoints;            // empty until a set-up built the mesh
    qzlist<qzvector3f> m_CircleTangents;
};
