#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcollision_quadtree.h"
#include "physics/collision/qzcollision_segment.h"

#include <cstdint>

// A triangle in world coordinates, the input of qzcollision_object::BuildFromWorldTriangles.
struct qzcollision_worldtriangle
{
    qzvector3d a;
    qzvector3d b;
    qzvector3d c;
    int32_t surface_kind = 32;
};

// Result of a segment cast through one object, in world coordinates.
struct qzcollision_hit
{
    qzvector3d point;
    int32_t surface_kind = 0;
    bool hit = false;
};

// A static collision object: triangles in float32 in a frame centred on the object's world box, organised in
// the quadtree it derives from. Owned by the code that built it and deleted through qzcollision::RemoveObject.
// Its geometry never changes after the build; the queries write only its visit marks (one per query kind).
class qzcollision_object : public qzcollision_quadtree
{
public:
    // Centres the frame on the world box of the finite triangles, stores them in float32 and builds the tree.
    // The world and local boxes grow by their padding (m) on every side, so that flat geometry keeps a box with
    // volume. False (with "  WARNING: empty quadtree.  num triangles=%u\n") when the tree comes out empty.
    bool BuildFromWorldTriangles(const qzcollision_worldtriangle* triangles, uint64_t count, uint32_t maxPerLeaf,
                                 const qzvector3d& minCell, bool logStats, double worldPadding = 0.0,
                                 double localPadding = 0.0);

    // Sets both boxes and the frame centred on the world box, for builders that fill the triangles themselves.
    void SetFrame(const qzvector3d& worldMin, const qzvector3d& worldMax);

    // Nearest front-face crossing of a segment given in the local frame; a hit point comes back in world
    // coordinates (without a hit the point is the segment's local end).
    qzcollision_hit CastSegment(const qzcollision_segment& localSegment) const;

    // Whether a triangle lies within radius in front of the world point (plane distance 0 to radius).
    bool TouchesSphere(const qzvector3d& worldPoint, double radius) const;

    qzvector3d ToLocal(const qzvector3d& world) const { return TransformPoint(GetWorldToLocal(), world); }

    const qzvector3d& GetLocalMin() const { return m_LocalMin; }

    const qzvector3d& GetLocalMax() const { return m_LocalMax; }

    const qzvector3d& GetWorldMin() const { return m_WorldMin; }

    const qzvector3d& GetWorldMax() const { return m_WorldMax; }

    bool IsEnabled() const { return m_Enabled; }

    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // Query numbers of the last contact and proximity query that examined the object. Kept apart so that a
    // proximity query (camera, render thread) never hides the object from a contact query, nor races with it.
    uint32_t m_ContactMark = 0;
    uint32_t m_ProximityMark = 0;

private:
    qzvector3d m_LocalMin; // root box of the triangle tree (m, local frame)
    qzvector3d m_LocalMax;
    qzvector3d m_WorldMin; // m, world frame
    qzvector3d m_WorldMax;
    bool m_Enabled = true; // owners switch it to hide the object from contact and proximity queries
};
