#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_lighted.h"

// Draws its geometries rigidly with a model body: body pose × offset × an optional input transform. The only
// body node that reads its light inputs. Owned by its model; the scene's thread.
class rigidbodygraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(rigidbodygraphics, graphics_lighted, "rigidbodygraphics");

    qztype& GetObjectType() const override;
    void AfterLoading() override;
    void UpdateTransform() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    qzvector3d m_Shift;                      // m, body frame
    qzgetinput<qzmatrix4d> m_InputTransform; // applied after the offset when bound
};
