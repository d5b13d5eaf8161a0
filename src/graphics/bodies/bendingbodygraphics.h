#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_lighted.h"

class qzxglpatch;
class qzxglshader;
struct qzgraphicsdrawdata;

// A mesh that bends between two bodies the physics joins elastically (a flexible wing, a boom): placed with the
// first body, it measures how far the second body's z axis has turned into the first one's y axis and hands the
// bending shaders the quadratic profile (h / Range0)(x − Range0)(x − Range1), zero at both ranges. The light
// inputs are not read per frame. Owned by its model; the scene's thread, its callbacks the drawing thread.
class bendingbodygraphics : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(bendingbodygraphics, graphics_lighted, "bendingbodygraphics");

    qztype& GetObjectType() const override;
    // The second body's pose, then the first body's.
    bool HandleMessage(const qzgraphics_message& message) override;
    bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera) override;
    // Glass exterior materials get the bending glass shader (blended), the others the standard bending ones.
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    void UpdateTransform() override;
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    const qzmatrix4d& GetSecondPose() const { return m_SecondPose; }

    const qzmatrix4d& GetBendingRotation() const { return m_BendingRotation; }

    // Constant, linear and quadratic coefficients of the profile, then 0.
    const qzvector4d& GetBending() const { return m_Bending; }

    // Zero here; the plane and displacement of bendingbody2graphics.
    const qzvector4d& GetBendingPlane() const { return m_BendingPlane; }

    const qzvector4d& GetBendingDisplacement() const { return m_BendingDisplacement; }

    // The profile coefficients for a bend h; a zero (or non-finite) Range0 has no profile and gives zeros.
    static qzvector4d BendingCoefficients(double h, double range0, double range1);

    // The per-draw callbacks of the standard bending colour and depth shaders and of the bending glass.
    static bool WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader);
    static bool WriteDepthUniforms(const bendingbodygraphics& node, qzxglshader& shader);
    static bool WriteGlassUniforms(const bendingbodygraphics& node, qzxglshader& shader);

    qzmessagepumpid m_PositionID1;
    qzmessagepumpid m_OrientationID1;
    double m_Range0 = 1.0; // first zero of the profile (m)
    double m_Range1 = 2.0; // second zero of the profile (m)
    qzgetinput<qzmatrix4d> m_InputTransform;

protected:
    // World matrix, bending rotation and coefficients.
    void UpdateBending();
    // The standard bending shaders for the patch, without the glass test.
    void AssignStandardBending(qzxglpatch& patch);

    qzmatrix4d m_SecondPose;
    qzmatrix4d m_BendingRotation;
    qzvector4d m_Bending{0.0, 0.0, 0.0, 0.0};
    qzvector4d m_BendingPlane{0.0, 0.0, 0.0, 0.0};
    qzvector4d m_BendingDisplacement{0.0, 0.0, 0.0, 0.0};
};
