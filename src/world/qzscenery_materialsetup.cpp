#include "world/qzscenery_materialsetup.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "world/qzscenery_scene.h"
#include "world/qzscenery_shaderfactory.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <string>

namespace
{
using shaderclass = qzscenery_shaderfactory::shaderclass;

constexpr uint32_t kNormalIndex = 13;
constexpr uint32_t kSpecularIndex = 14;

// The diffuse texture's file name without its last 10 characters ("house_color.ttx" gives "house"); empty
// without a diffuse texture or for a name of 10 characters or fewer.
std::string BaseName(const qzxglmaterial& material)
{
    const qztexture* diffuse = material.GetTexture(qzstringhash("diffuse")).Get();
    if (diffuse == nullptr)
    {
        return {};
    }
    const qzstring_u8 name = diffuse->GetName();
    return name.GetLength() > 10 ? std::string(name.GetData(), name.GetLength() - 10) : std::string();
}

qzstring_path Path(const std::string& name)
{
    return qzstring_path::ConstructFromChars(name.size(), name.c_str());
}

bool HasIndex(const qzxglmaterial& material, uint32_t index)
{
    for (const qz_qztexture_index_pair& entry : material.texture_list)
    {
        if (entry.index == index)
        {
            return true;
        }
    }
    return false;
}

// Deletes the slot's shader, stores the new one and loads it; the slot's id is the bound program (all ones when
// none could be built). A shader that could not be made leaves the slot empty with id 0.
void Fill(qzxglpatch& patch, int slot, qzxglshader* shader)
{
    patch.SetShader(slot, shader);
}

// Slots 1, 0 and 3, each an object of its own, then the refraction slot 4 when given.
void FillColourSlots(qzxglpatch& patch, shaderclass kind, bool normalMap, const qzmatrix4d& placement,
                     const shaderclass* refraction)
{
    qzscenery_shaderfactory& factory = qzscenery_shaderfactory::Get();
    for (const int slot : {1, 0, 3})
    {
        Fill(patch, slot, factory.Make(kind, normalMap, placement));
    }
    if (refraction != nullptr)
    {
        Fill(patch, 4, factory.Make(*refraction, false, placement));
    }
}

// The depth slot by the alpha test, which also sets the patch's alpha flag.
void FillDepthSlot(const qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement)
{
    const bool alpha = qzxgl_HasAlphaTexture(&material);
    Fill(patch, 2,
         qzscenery_shaderfactory::Get().Make(alpha ? shaderclass::DepthOnlyTex : shaderclass::DepthOnlyNoTex, false,
                                             placement));
    patch.transparent = alpha ? 1 : 0;
}

void AddMissingTextures(qzxglmaterial& material, qzxglpatch& patch, const qztexture_ref& environment)
{
    if (qzscenery_scene* scene = qzscenery_scene::Get())
    {
        scene->AddMissingShaderTextures(material, patch.shaders[0], environment);
    }
}

// The three object set-ups that differ only in their class.
void SetupObject(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                 const qztexture_ref& defaultTexture, shaderclass kind, bool normalMap)
{
    qzscenery_LoadCompanionTexture(material, "specular");
    // Without a specular map the default one is black: the plain object's shader then leaves the highlight out.
    if (kind == shaderclass::ObjectCxxx && !HasIndex(material, kSpecularIndex))
    {
        kind = shaderclass::ObjectCxxxMatte;
    }
    const shaderclass refraction = shaderclass::ObjectCxxxRefr;
    FillColourSlots(patch, kind, normalMap, placement, &refraction);
    FillDepthSlot(material, patch, placement);
    AddMissingTextures(material, patch, defaultTexture);
}
} // namespace

void qzscenery_LoadCompanionTexture(qzxglmaterial& material, const char* suffix)
{
    if (material.GetTexture(qzstringhash("diffuse")).Get() == nullptr)
    {
        return;
    }
    qzstring_path path;
    if (!qztexture_ResolveFileName(Path(BaseName(material) + "_" + suffix), path))
    {
        return;
    }
    qztexture_ref texture = qzscenery_LoadTexture(BaseName(material) + "_" + suffix, false);
    material.SetTextureByIndexName(qzstring_u8::ConstructFromCString(suffix), texture);
}

void qzscenery_SetupDetailDecalDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement)
{
    const std::string base = BaseName(material);
    if (base.empty())
    {
        // Loading "_specular" and the rest would look for files named after nothing.
        qzsysdebug::Debug(false, "qzscenery",
                          "WARNING: material '%s' has no diffuse texture to name its detail textures\n",
                          std::string(material.name.GetData(), material.name.GetLength()).c_str());
    }
    else
    {
        static const struct
        {
            const char* suffix;
            uint32_t index;
        } kCompanions[] = {{"_specular", 14},        {"_detail_color", 22}, {"_detail_normal", 23},
                           {"_detail_specular", 24}, {"_decal_color", 25},  {"_dirt_color", 21}};

        for (const auto& companion : kCompanions)
        {
            if (!HasIndex(material, companion.index))
            {
                qztexture_ref texture = qzscenery_LoadTexture(base + companion.suffix, false);
                material.AddTexture(companion.index, texture);
            }
        }
    }
    const shaderclass refraction = shaderclass::ObjectCxxxRefr;
    FillColourSlots(patch, shaderclass::ObjectCddd, false, placement, &refraction);
    patch.transparent = 0;
    AddMissingTextures(material, patch, qztexture_ref::GetEmpty());
}

void qzscenery_SetupDecalDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                      const qztexture_ref& defaultTexture)
{
    SetupObject(material, patch, placement, defaultTexture, shaderclass::ObjectCxdd, false);
}

void qzscenery_SetupDirtMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                 const qztexture_ref& defaultTexture)
{
    SetupObject(material, patch, placement, defaultTexture, shaderclass::ObjectCxxd, false);
}

void qzscenery_SetupObjectMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement,
                                   const qztexture_ref& defaultTexture)
{
    SetupObject(material, patch, placement, defaultTexture, shaderclass::ObjectCxxx, HasIndex(material, kNormalIndex));
}

void qzscenery_SetupDecalMaterial(qzxglmaterial& material, qzxglpatch& patch)
{
    FillColourSlots(patch, shaderclass::GroundDecal, HasIndex(material, kNormalIndex), qzmatrix4d(), nullptr);
    patch.transparent = 0;
    AddMissingTextures(material, patch, qztexture_ref::GetEmpty());
}

void qzscenery_SetupGroundMaterial(qzxglmaterial& material, qzxglpatch& patch, const qzmatrix4d& placement)
{
    const shaderclass refraction = shaderclass::GroundGeneralRefr;
    FillColourSlots(patch, shaderclass::GroundGeneral, HasIndex(material, kNormalIndex), placement, &refraction);
    patch.transparent = 0;
    AddMissingTextures(material, patch, qztexture_ref::GetEmpty());
}

qztexture_ref qzscenery_LoadTexture(std::string_view name, bool optionSetA)
{
    // Linear, mipmapped, anisotropy 16, created at once; set A clamps both axes.
    qztexture_loadoptions options;
    options.nearest = 0;
    options.clamp_s = optionSetA ? 1 : 0;
    options.clamp_t = optionSetA ? 1 : 0;
    options.mipmapped = true;
    options.keep_from_renderer = false;
    options.free_pixels = true;
    options.anisotropy = 16.0f;
    options.level_reduction = -1;
    options.bottom_row_first = true;
    options.defer_creation = false;
    return qztexturecache::LoadTexture(qzstring_path::ConstructFromChars(name.size(), name.data()), options);
}
