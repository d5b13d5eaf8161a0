/*
 * Picks the shader objects for a node's patches at set-up and supplies the standard ones with
 * current light values when they draw. AssignPatchShaders reduces a patch's material to a hint
 * string, rewrites it for a few special cases, and Choose turns the words left in it into a shader
 * kind. The callbacks keep a pointer to the node, so what ReadLightInputs and the base's
 * BeforeDraw store there later reaches the shaders without assigning them again. The node
 * therefore has to outlive its shaders.
 */
#include "graphics/bodies/graphics_lighted.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "graphics/qzgraphics_callbacks.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_darken.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_instrument.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"

#include <algorithm>

namespace
{
using drawcallback = qzxglshader_withcallback::drawcallback;

// The hint words are the authors' free text: found anywhere, ASCII letters in either case.
bool Contains(const qzstring& text, const qzstring& word)
{
    // A match at the very start gives index 0, so the test has to be >= 0 and not > 0.
    return text.FindNoCase(word) >= 0;
}

qzstring Wide(const qzstring_u8& text)
{
    return qzstring::ConstructFromBytes(text);
}

enum class choice
{
    GlassExterior,
    GlassInstrument,
    Glass,
    Dimout,
    Darken,
    Standard,
};

// The order of the tests decides when a hint holds several words: "glass" comes first, so "glass
// darken" is Glass, and "exterior" beats "interior instrument". "interior" without "instrument"
// stays plain Glass.
choice Choose(const qzstring& hint)
{
    if (Contains(hint, "glass"))
    {
        if (Contains(hint, "exterior"))
        {
            return choice::GlassExterior;
        }
        if (Contains(hint, "interior") && Contains(hint, "instrument"))
        {
            return choice::GlassInstrument;
        }
        return choice::Glass;
    }
    if (Contains(hint, "dimout"))
    {
        return choice::Dimout;
    }
    if (Contains(hint, "darken"))
    {
        return choice::Darken;
    }
    return choice::Standard;
}

// Dimout and Darken share one shader class and differ only in the callback that writes their
// uniforms. Standard gives null, because it needs the patch's draw record and is built by
// MakeStandardShader instead.
qzxglshader* MakeColourShader(choice kind, const graphics_lighted* node)
{
    switch (kind)
    {
    case choice::GlassExterior:
        return qzmemory_Create<qzxglshader_lads_glass_exterior>(
            drawcallback([node](qzxglshader& shader) { return qzgraphics_WriteCenterAndScaling(node, shader); }));
    case choice::GlassInstrument:
        return qzmemory_Create<qzxglshader_lads_glass_instrument>(
            drawcallback([node](qzxglshader& shader) { return qzgraphics_WriteCenterAndScaling(node, shader); }));
    case choice::Glass:
        return qzmemory_Create<qzxglshader_lads_glass>(
            drawcallback([node](qzxglshader& shader) { return qzgraphics_WriteCenterAndScaling(node, shader); }));
    case choice::Dimout:
        return qzmemory_Create<qzxglshader_lads_darken>(
            drawcallback([node](qzxglshader& shader) { return qzgraphics_WriteDimoutOn(node, shader); }));
    case choice::Darken:
        return qzmemory_Create<qzxglshader_lads_darken>(
            drawcallback([node](qzxglshader& shader) { return qzgraphics_WriteDimoutOff(node, shader); }));
    case choice::Standard:
        break;
    }
    return nullptr;
}

qzxglshader* MakeStandardShader(const qzgraphicsdrawdata& capture)
{
    // The record is captured by value: the caller's copy is a local that is gone by the time the
    // callback runs.
    return qzmemory_Create<qzxglshader_lads_standard>(drawcallback(
        [capture](qzxglshader& shader) { return graphics_lighted::WriteStandardUniforms(capture, shader); }));
}
} // namespace

void graphics_lighted::DeclareMembers(qztype& type)
{
    const uint32_t input = qzmemberbase::kFlagInputLink;
    type.AddMember(qzmember_Declare("InputLuminance", &graphics_lighted::m_InputLuminance, input));
    type.AddMember(qzmember_Declare("InputIllumination0", &graphics_lighted::m_InputIllumination0, input));
    type.AddMember(qzmember_Declare("InputIllumination1", &graphics_lighted::m_InputIllumination1, input));
    type.AddMember(qzmember_Declare("InputIllumination2", &graphics_lighted::m_InputIllumination2, input));
}

QZ_REGISTER_TYPE(graphics_lighted);

qztype& graphics_lighted::GetObjectType() const
{
    return qztype::Get<graphics_lighted>();
}

void graphics_lighted::ReadLightInputs()
{
    if (m_InputLuminance.IsConnected())
    {
        m_Luminance = m_InputLuminance.Get();
        // The flag follows the largest component: (4, 11, 2) gives 0, while a largest value of
        // exactly 10 still gives 1. Without a connected input, both the luminance and the flag
        // keep their earlier values.
        const double largest = std::max({m_Luminance.x, m_Luminance.y, m_Luminance.z});
        m_LuminanceFlag = largest > 10.0 ? 0.0 : 1.0;
    }
    const qzvector3d rows[3] = {m_InputIllumination0.Get(), m_InputIllumination1.Get(), m_InputIllumination2.Get()};
    for (int row = 2; row >= 0; --row)
    {
        // An input's components land three elements apart: input 1 fills elements 1, 4 and 7 with
        // its x, y and z. The matrix is thus stored column by column, with the inputs as its rows.
        m_Illumination.m[row] = rows[row].x;
        m_Illumination.m[3 + row] = rows[row].y;
        m_Illumination.m[6 + row] = rows[row].z;
    }
}

void graphics_lighted::AssignShaders(const qzstring&)
{
    qzgraphics_ForEachPatch(*this, [this](qzxglpatch& patch) { AssignPatchShaders(patch); });
}

void graphics_lighted::AssignPatchShaders(qzxglpatch& patch)
{
    const qzxglmaterial* material = patch.material;
    qzstring hint = material != nullptr ? Wide(material->shader_hint) : qzstring();
    const bool alpha = qzxgl_HasAlphaTexture(patch);
    bool glassName = false;
    if (material != nullptr)
    {
        // The shortened word matches both "glas" and "glass", in the material's name or its
        // diffuse texture's name.
        glassName = Contains(Wide(material->name), "glas") ||
                    Contains(material->GetTextureName(qzstringhash("diffuse")), "glas");
    }

    // The first matching branch wins and replaces the whole hint, so other words in it are lost:
    // "lads-t21 interior" becomes "standard" and is later drawn with interior 0. The empty decal
    // branch matters, since it keeps a decal with an alpha texture and a glass-like name from
    // becoming exterior glass.
    if (Contains(hint, "lads-g2000i") || Contains(hint, "lads-g2000o"))
    {
        hint = "glass exterior";
    }
    else if (Contains(hint, "lads-t21") || Contains(hint, "lads-o21"))
    {
        hint = "standard";
    }
    else if (Contains(hint, "decal"))
    {
    }
    else if (alpha && glassName)
    {
        hint = "glass exterior";
    }

    const choice kind = Choose(hint);
    if (kind != choice::Standard)
    {
        // These kinds pass no depth shader and are marked blended; slots 3 and 4 are not assigned
        // on this path.
        qzgraphics_AssignNodeShaders(
            patch, [kind, this]() { return MakeColourShader(kind, this); }, nullptr, 1);
        return;
    }

    // Reads the hint after the rewriting above. An alpha texture without a glass-like name gets
    // here too, and is then blended and given the textured depth shader just like a decal.
    const bool decalOrAlpha = Contains(hint, "decal") || alpha;
    const uint8_t blended = decalOrAlpha ? 1 : 0;
    const qzgraphicsdrawdata capture =
        qzgraphicsdrawdata::FromPatch(this, patch, Contains(hint, "interior") ? 1.0 : 0.0);
    // The two shader classes are unrelated pointer types to the conditional operator, so both arms
    // are cast to the common base.
    qzxglshader* depth = decalOrAlpha ? static_cast<qzxglshader*>(qzmemory_Create<qzxglshader_depth_onlytex>())
                                      : static_cast<qzxglshader*>(qzmemory_Create<qzxglshader_depth_onlynotex>());
    qzgraphics_AssignNodeShaders(
        patch, [&capture]() { return MakeStandardShader(capture); }, depth, blended);
    // The lighted nodes are the models' general material assignment: the other two colour passes draw the same.
    qzgraphics_AssignShader(patch, 3, MakeStandardShader(capture), blended);
    qzgraphics_AssignShader(patch, 4, MakeStandardShader(capture), blended);
}

bool graphics_lighted::WriteStandardUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader)
{
    // The cast is unchecked, so the record must come from a graphics_lighted. Texture scaling and
    // interior were fixed when the shader was assigned, while the node's values are read afresh on
    // every call.
    const auto& node = *static_cast<const graphics_lighted*>(data.node);
    const qzvector3d& luminance = node.GetLuminance();
    const qzvector4d lightLuminance{luminance.x, luminance.y, luminance.z, node.GetLuminanceFlag()};
    static_cast<qzxglshader_lads_standard&>(shader).WriteDrawUniforms(
        data.texcoord_scaling, node.GetCentreAndScaling(), node.GetIllumination(), lightLuminance, data.interior);
    return true;
}
