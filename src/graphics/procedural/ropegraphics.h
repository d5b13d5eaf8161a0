#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3f.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/math/graphics_custommath.h"
#include "graphics/procedural/customgraphics.h"

#include <cstdint>

// A rope drawn as a tube of constant radius along the element centres its simulated rope sends each frame,
// smoothed by a uniform Catmull–Rom spline with SubSteps rings per segment; a pulley point splits it into two
// runs smoothed apart, meeting at a corner. Counts are fixed at set-up. Owned by its model; the scene's per-frame
// thread.
class ropegraphics : public customgraphics
{
public:
    QZ_DECLARE_TYPE(ropegraphics, customgraphics, "ropegraphics");

    qztype& GetObjectType() const override;
    // Builds the mesh and the profile; counts outside their usable range build nothing, with one warning.
    void SetUp(const qzstring& modelFolder) override;
    // Takes the CentersID message (NumElements points of three float64, world m); a shorter payload is taken
    // but not read.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Rewrites the tube after new centres.
    bool UpdateCustomGeometry() override;

    int32_t GetRingCount() const { return m_RingCount; }

    const qzlist<qzvector3f>& GetRingCentres() const { return m_RingCentres; }

    const qzlist<graphics_customframe>& GetRingFrames() const { return m_RingFrames; }

    qzmessagepumpid m_CentersID;
    int32_t m_NumElements = 0;
    int32_t m_PointsPerCircle = 5; // the first and the last coincide, at the texture seam
    int32_t m_SubSteps = 4;        // rings per segment
    float m_Radius = 0.0f;         // m
    int32_t m_PulleyN = -1;        // the pulley point; 0 or less: none

private:
    void Smooth();

    int32_t m_RingCount = 0; // 0 until a set-up built the mesh
    int32_t m_Steps = 0;     // SubSteps at the set-up; the mesh keeps its size
    int32_t m_Pulley = -1;   // PulleyN at the set-up, checked against the element count
    bool m_Changed = false;
    qzlist<graphics_customframe> m_RingFrames; // rows: tangent, side, up
    qzlist<qzvector3f> m_RingCentres;          // relative to the origin
    qzlist<qzvector3f> m_ElementCentres;       // relative to the origin
    qzlist<qzvector3f> m_CirclePoints;
    qzlist<qzvector3f> m_CircleTangents;
};
