#include "graphics/bodies/graphics_skin.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmember_declare.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

namespace
{
using skincallback = qzxglshader_withcallback::drawcallback;

// Material names are the authors' free text: the word is found anywhere, ASCII letters in either case.
double SkinInterior(const qzxglpatch& patch)
{
    if (patch.material == nullptr)
    {
        return 0.0;
    }
    return qzstring::ConstructFromBytes(patch.material->name).FindNoCase(qzstring("interior")) >= 0 ? 1.0 : 0.0;
}
} // namespace

void graphics_skin::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputTransform", &graphics_skin::m_InputTransform, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(graphics_skin);

qztype& graphics_skin::GetObjectType() const
{
    return qztype::Get<graphics_skin>();
}

bool graphics_skin::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&)
{
    return true;
}

void graphics_skin::SetUp(const qzstring&)
{
    // The scene builds the renderer's meshes from the patches right after this, before any frame's update: the
    // weights are widened now so the meshes carry the four the shader reads.
    WidenWeights();
    const graphics_skin* self = this;
    const auto assign = [&](qzxglpatch& patch)
    {
        const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(this, patch, SkinInterior(patch));
        qzgraphics_AssignNodeShaders(
            patch,
            [&capture]()
            {
                return qzmemory_Create<qzxglshader_lads_standard_skin>(
                    skincallback([capture](qzxglshader& shader) { return WriteColorUniforms(capture, shader); }));
            },
            qzmemory_Create<qzxglshader_lads_standard_skin_depth>(
                skincallback([self](qzxglshader& shader) { return WriteDepthUniforms(*self, shader); })),
            0);
    };
    qzgraphics_ForEachPatch(*this, assign);
}

void graphics_skin::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

void graphics_skin::UpdateTransform()
{
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    // An unbound matrix input reads zeros, which would collapse the skin: the identity instead.
    m_SecondTransform = m_InputTransform.IsConnected() ? m_InputTransform.Get() : qzmatrix4d();
    WidenWeights();
}

void graphics_skin::WidenWeights()
{
    constexpr int kWeights = qzxglpatch::kKindWidened;
    const auto widen = [](qzxglpatch& patch)
    {
        // The skin shader reads four weights a vertex; once widened the test fails, so this runs once a patch.
        if (patch.vertex_attrib_offset[kWeights] >= 0 &&
            patch.vertex_attrib_size[kWeights] != qzxglpatch::kMaxAttributeSize)
        {
            patch.WidenAttribute3();
        }
    };
    qzgraphics_ForEachPatch(*this, widen);
}

bool graphics_skin::WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader)
{
    const auto& node = *static_cast<const graphics_skin*>(data.node);
    const qzvector3d& luminance = node.GetLuminance();
    qzxglshader_uniformwriter writer(shader);
    writer.Vec4(0, data.texcoord_scaling);
    writer.Vec4(1, node.GetCentreAndScaling());
    writer.Mat4(2, node.m_SecondTransform);
    writer.Mat3(3, node.GetIllumination());
    writer.Vec4(4, {luminance.x, luminance.y, luminance.z, node.GetLuminanceFlag()});
    writer.Float(5, data.interior);
    return true;
}

bool graphics_skin::WriteDepthUniforms(const graphics_skin& node, qzxglshader& shader)
{
    qzxglshader_uniformwriter writer(shader);
    writer.Vec4(0, node.GetCentreAndScaling());
    writer.Mat4(1, node.m_SecondTransform);
    return true;
}
