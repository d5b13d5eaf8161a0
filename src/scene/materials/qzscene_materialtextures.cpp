/*
 * Fills the texture channels that a shader samples and a material lacks, and reports patches that
 * cannot be drawn for want of a shader. Both filling entry points meet in AddMissing, which walks
 * small rule tables in a fixed order and handles reflection and environment by hand between and
 * after them. Each step looks at the material as the previous steps left it, so a channel filled
 * early is not filled again later. The shaders must be assigned before the geometry pass runs,
 * because the pass-0 shader decides what is wanted.
 */
#include "scene/materials/qzscene_materialtextures.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qztexture_index_table.h"
#include "scene/materials/qzscene_defaulttextures.h"
#include "scene/materials/qzscene_texturearray.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <cstdint>

namespace
{
constexpr uint32_t kDiffuse = 12;
constexpr uint32_t kNormal = 13;
constexpr uint32_t kSpecular = 14;
constexpr uint32_t kAmbient = 15;
constexpr uint32_t kReflection = 16;
constexpr uint32_t kEnvironment = 17;
constexpr uint32_t kCaustics = 18;
constexpr uint32_t kLuminance = 19;
constexpr uint32_t kIllumination = 20;
constexpr uint32_t kDetailDiffuse = 22;
constexpr uint32_t kDetailNormal = 23;
constexpr uint32_t kDetailSpecular = 24;
constexpr uint64_t kColorSuffix = 10; // "_color.ttx" and the like, replaced by "_reflection"

// Holds the getter and not a texture, so a default is looked up or made only when some material
// turns out to need it.
struct fill_rule
{
    uint32_t index;
    qztexture_ref (*get)();
};

// The order in which channels are filled is the order a material's entries then list them.
// clang-format off
constexpr fill_rule kSceneRulesBeforeReflection[] = {
    {kLuminance, qzscene_GetDefaultLuminanceTexture},
    {kNormal,    qzscene_GetDefaultNormalTexture},
};
// Kept apart from the first table because reflection, which may come from a file, has to be filled
// between the two to keep the order of entries.
constexpr fill_rule kRulesAfterReflection[] = {
    {kAmbient,      qzscene_GetDefaultAmbientTexture},
    {kIllumination, qzscene_GetDefaultIlluminationTexture},
    {kSpecular,     qzscene_GetDefaultSpecularTexture},
};
constexpr fill_rule kDetailRules[] = {
    {kDetailDiffuse,  qzscene_GetDefaultDetailDiffuseTexture},
    {kDetailSpecular, qzscene_GetDefaultDetailSpecularTexture},
    {kDetailNormal,   qzscene_GetDefaultNormalTexture},
};

// clang-format on

// No entry, or one without a texture.
bool IsMissing(const qzxglmaterial& material, uint32_t index)
{
    // An index without a row in the table counts as not missing, so no texture is added for it.
    const qztexture_index_row* row = qztexture_index_table::FindByIndex(index);
    return row != nullptr && material.GetTexture(row->channel_hash).IsEmpty();
}

// Both tests must hold: a channel the shader does not sample stays empty even if the material
// lacks it.
bool Wants(const qzxglmaterial& material, const qzxglshader& shader, uint32_t index)
{
    return shader.SamplesIndex(index) && IsMissing(material, index);
}

void Set(qzxglmaterial& material, uint32_t index, const qztexture_ref& texture)
{
    // AddTexture gets a local copy, so the caller's const reference stays as it was; the same
    // environment reference is used for patch after patch.
    qztexture_ref consumed = texture;
    material.AddTexture(index, consumed);
}

template <size_t N> void ApplyRules(qzxglmaterial& material, const qzxglshader& shader, const fill_rule (&rules)[N])
{
    for (const fill_rule& rule : rules)
    {
        if (Wants(material, shader, rule.index))
        {
            Set(material, rule.index, rule.get());
        }
    }
}

// house_color.ttx gives house_reflection; a diffuse name of 10 characters or fewer gives "_reflection" alone.
void AddReflectionCompanion(qzxglmaterial& material)
{
    const qztexture_index_row* diffuseRow = qztexture_index_table::FindByIndex(kDiffuse);
    const qztexture_ref& diffuse = material.GetTexture(diffuseRow->channel_hash);
    if (!diffuse)
    {
        return;
    }
    qzstring_path name = diffuse->name;
    // Only the length is tested, not the ending itself. The 15 characters of house_color.ttx leave
    // the first 5, "house"; a name of exactly 10 would leave nothing and takes the other branch.
    if (name.GetLength() > kColorSuffix)
    {
        name.TrimEnd(kColorSuffix);
    }
    else
    {
        name = qzstring_path();
    }
    name.AppendChars(11, "_reflection");
    qzstring_path file;
    // Serves only as a test that the file can be found: the resolved path is not used, and the
    // load goes by name. When this or the load fails, the channel stays missing and the caller
    // puts the constant default there.
    if (!qztexture_ResolveFileName(name, file))
    {
        return;
    }
    qztexture_loadoptions options;
    options.anisotropy = 16.0f;
    qztexture_ref companion = qztexturecache::LoadTexture(name, options);
    if (companion)
    {
        material.AddTexture(kReflection, companion);
    }
}

// The two flags separate the callers: the geometry pass asks for the companion file without the
// detail channels, the single-material call for the detail channels without the companion.
void AddMissing(qzxglmaterial& material, const qzxglshader& shader, const qztexture_ref& environment, bool companion,
                bool detail)
{
    ApplyRules(material, shader, kSceneRulesBeforeReflection);
    if (Wants(material, shader, kReflection))
    {
        if (companion)
        {
            AddReflectionCompanion(material);
        }
        // Tested again because the companion step may have added nothing; without that step the
        // answer is still the one from Wants.
        if (IsMissing(material, kReflection))
        {
            Set(material, kReflection, qzscene_GetDefaultReflectionTexture());
        }
    }
    ApplyRules(material, shader, kRulesAfterReflection);
    if (detail)
    {
        ApplyRules(material, shader, kDetailRules);
    }
    // The environment has no constant default: with an empty reference the channel stays unfilled.
    if (environment && Wants(material, shader, kEnvironment))
    {
        Set(material, kEnvironment, environment);
    }
}
} // namespace

void qzxglscene_AddMissingShaderTextures(const qzlist<qzxglgeometry_base*>& geometries,
                                         const qztexture_ref& environment)
{
    for (qzxglgeometry_base* base : geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            if (patch.shaders[0] == nullptr)
            {
                qzsysdebug::Debug(true, "qzscene", "(no shader assigned for '%s')\n", geometry->name);
                continue;
            }
            if (patch.material == nullptr)
            {
                continue; // nothing to complete; the report names such patches when their shader fails
            }
            // Patches may share a material. It then gathers the channels wanted by each of their
            // shaders, and one already filled for an earlier patch is left alone.
            AddMissing(*patch.material, *patch.shaders[0], environment, true, false);
        }
    }
}

void qzxglmaterial_AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                            const qztexture_ref& environment, bool caustics)
{
    if (shader == nullptr)
    {
        return;
    }
    AddMissing(material, *shader, environment, false, true);
    // Goes past the Wants test on purpose of replacement: the array is set whether or not the
    // shader samples the channel or the material already has an entry there.
    if (caustics)
    {
        const qztexture_ref array = qzscene_GetCausticsTexture();
        if (array)
        {
            Set(material, kCaustics, array);
        }
    }
}

void qzxglscene_ReportPatchesWithoutShader(const qzlist<qzxglgeometry_base*>& geometries)
{
    // Stands in for the program of a null shader, so that a missing shader and one without a
    // program record go through the same test below.
    static const qzxglshader_programref empty;
    for (qzxglgeometry_base* base : geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (const qzxglpatch& patch : geometry->patch_list)
        {
            const qzxglshader_programref& program =
                patch.shaders[0] != nullptr ? patch.shaders[0]->GetProgram() : empty;
            if (program.GetRecord() != nullptr)
            {
                continue;
            }
            // The second placeholder takes the material's shader hint, which names what the patch wanted.
            const qzstring_u8 hint = patch.material != nullptr ? patch.material->shader_hint : qzstring_u8();
            qzsysdebug::Debug(true, "qzscene", "geometry '%s' and patch '%u' has no shader assigned\n", geometry->name,
                              hint);
        }
    }
}
