#pragma once
#include "core/memory/qzmemory.h"

#include <cstdint>

struct qzmatrix3d;
struct qzvector3d;

// Builds the contact record of a collision hull from a geometry's collision mesh, in the frame of the
// hull's body at the moment of the call (the geometry's CreateContactRecord, called by the hulls when
// loading ends). The record class takes (mesh, const double inverse[16]) in its constructor and carries
// every mesh point by the inverse placement from world into body coordinates (stored as float32), with the
// mesh's triangles. Simulator thread, while the model's physics step is not running.
class qzcontactrecord_builder
{
public:
    // The placement in row-vector form, rows (axes row 0, 0), (axes row 1, 0), (axes row 2, 0),
    // (position, 1), so that world = body · M; axes row k is body axis k in world coordinates
    // (axes.Get(k, c)). Writes M⁻¹ row-major into inverse; false, leaving the identity there, when M is
    // singular.
    static bool GetInversePlacement(const qzvector3d& position, const qzmatrix3d& axes, double inverse[16]);

    // Null when the mesh has no points or the allocation fails; otherwise a counted Record (the caller owns
    // it and frees it with qzmemory_Destroy).
    template <typename Record, typename Mesh>
    static Record* Create(const Mesh& mesh, uint64_t pointCount, const qzvector3d& position, const qzmatrix3d& axes)
    {
        if (pointCount == 0)
        {
            return nullptr;
        }
        double inverse[16];
        GetInversePlacement(position, axes, inverse);
        return qzmemory_Create<Record>(mesh, static_cast<const double*>(inverse));
    }
};
