/*
 * Inverts a body's placement, so that world points can be carried into the body's frame.
 */
#include "physics/collision/qzcontactrecord_builder.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrixnd.h"
#include "core/numerics/qzvector3d.h"

bool qzcontactrecord_builder::GetInversePlacement(const qzvector3d& position, const qzmatrix3d& axes,
                                                  double inverse[16])
{
    // clang-format off
    const double placement[16] = {
        axes.Get(0, 0), axes.Get(0, 1), axes.Get(0, 2), 0.0,
        axes.Get(1, 0), axes.Get(1, 1), axes.Get(1, 2), 0.0,
        axes.Get(2, 0), axes.Get(2, 1), axes.Get(2, 2), 0.0,
        position.x,     position.y,     position.z,     1.0,
    };
    // clang-format on
    for (int i = 0; i < 16; ++i)
    {
        // The multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal of a row-major 4x4 matrix,
        // so inverse starts as the identity.
        inverse[i] = i % 5 == 0 ? 1.0 : 0.0;
    }
    return qzmatrixnd_Inverse(placement, inverse, 4);
}
