#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qzgetinput.h"
#include "graphics/bodies/graphics_lighted.h"

class qzxglshader;
struct qzgraphicsdrawdata;

// A skinned mesh: placed with its body, its vertices blended towards a second transform taken from another node's
// output by their weights, which are widened to four per vertex on the first update. The light inputs are not read
// per frame. Owned by its model; the scene's thread, its callbacks the drawing thread.
class graphics_skin : public graphics_lighted
{
public:
    QZ_DECLARE_TYPE(graphics_skin, graphics_lighted, "graphics_skin");

    qztype& GetObjectType() const override;
    bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera) override;
    // The skin shaders for every patch; materials named with "interior" (any case) are brightened.
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    void UpdateTransform() override;

    void ApplyScale(double, int32_t) override {}

    const qzmatrix4d& GetSecondTransform() const { return m_SecondTransform; }

    // The per-draw callbacks of the skin colour and depth shaders.
    static bool WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader);
    static bool WriteDepthUniforms(const graphics_skin& node, qzxglshader& shader);

    qzgetinput<qzmatrix4d> m_InputTransform;

private:
    // Every patch whose weights have fewer than four components gets four.
    void WidenWeights();

    qzmatrix4d m_SecondTransform;
};
