/*
 * Supplies the base object's default behaviour and cuts its geometry into drawable parts. The
 * constructor stores its arguments and runs BuildParts, which walks the geometry's patches, drops
 * those whose shader inputs the patch or its material cannot supply, and records blend mode and
 * bounds for the rest. The helper functions compare the shader program's description with the
 * patch's vertex format and the material's textures. The draw and update hooks are neutral
 * defaults for derived classes to override.
 */
#include "scene/objects/qzscene_object.h"

#include "core/strings/qzstringhash.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/qzxglshader.h"

namespace
{
// Textures the scene binds itself for every draw, so a material need not carry them.
constexpr qzstringhash kSceneTextures[] = {"terrain_index", "terrain_array", "shadowmap_map_array", "shadowmap_lookup"};

bool IsSceneTexture(const qztexture_index_row& row)
{
    for (const qzstringhash& hash : kSceneTextures)
    {
        if (row.channel_hash == hash || row.sampler_hash == hash)
        {
            return true;
        }
    }
    return false;
}

bool HasVertexInput(qzxglpatch& patch, const qzxglshader_vertexinput& input)
{
    const qzxglvertexformat& format = patch.GetVertexFormat();
    // Stops at kMaxAttributes too, so a larger count cannot lead past the attribute array.
    for (uint64_t i = 0; i < format.count && i < qzxglvertexformat::kMaxAttributes; ++i)
    {
        const uint32_t word = format.attributes[i];
        // Location, component count and type must all agree: a two-component attribute does not
        // serve a three-component input at the same location.
        if (qzxglvertexformat::GetKind(word) == input.location &&
            qzxglvertexformat::GetComponents(word) == input.components &&
            qzxglvertexformat::GetComponentType(word) == input.component_type)
        {
            return true;
        }
    }
    return false;
}

bool MaterialBinds(const qzxglmaterial* material, const qztexture_index_row& row)
{
    if (material == nullptr)
    {
        return false;
    }
    for (const qz_qztexture_index_pair& entry : material->texture_list)
    {
        // An entry with the right channel but no texture does not count; the search goes on.
        if (entry.channel_hash == row.channel_hash && entry.texture)
        {
            return true;
        }
    }
    return false;
}

// A patch whose pass-1 program reads an attribute the patch lacks, or samples a texture its material does not
// bind, would draw garbage; it gets no part. A shader without a built program cannot be checked yet and passes.
bool PassesShaderCheck(qzxglpatch& patch)
{
    // Only the shader at index 1 is checked; a patch without one passes.
    const qzxglshader* shader = patch.shaders[1];
    if (shader == nullptr || shader->GetProgram().GetRecord() == nullptr)
    {
        return true;
    }
    const qzxglshader_description& description = shader->GetProgram().GetRecord()->description;
    for (const qzxglshader_vertexinput& input : description.vertex_inputs)
    {
        if (!HasVertexInput(patch, input))
        {
            return false;
        }
    }
    for (const qztexture_index_row& row : description.samplers)
    {
        if (!IsSceneTexture(row) && !MaterialBinds(patch.material, row))
        {
            return false;
        }
    }
    return true;
}
} // namespace

qzscene_object::qzscene_object(qzxglgeometry* objectGeometry, const qzmatrix4d& objectTransform,
                               const qzstring_u8& objectName, uint64_t kindFlags, bool castsShadow, int32_t partMode)
    : kind_flags(kindFlags)
    , transform(objectTransform)
    , casts_shadow(castsShadow ? 1 : 0)
    , name(objectName)
    , geometry(objectGeometry)
{
    // Runs last, since the parts need the geometry and their world bounds the transform.
    BuildParts(partMode);
}

qzscene_object::~qzscene_object() = default;

bool qzscene_object::IsOwnedByScene(int32_t) const
{
    return true;
}

bool qzscene_object::PrepareDraw(qzrenderer_state*, qzxglpatch*, const qzcamera&, int32_t)
{
    return true;
}

// Stores the matrix alone; the parts' world bounds keep their values until BuildParts runs again
// or an override recomputes them.
void qzscene_object::SetTransform(const qzmatrix4d& matrix)
{
    transform = matrix;
}

void qzscene_object::Update(const qzcamera&, double)
{
}

void qzscene_object::Reserved()
{
}

void qzscene_object::DrawCustom(qzrenderer_state*, const qzcamera&, const qzmatrix4d&, qzxglpatch*, int32_t,
                                const qzrenderer_pipelinestate&, const qzxgltexture_set&)
{
}

void qzscene_object::BuildParts(int32_t partMode)
{
    if (geometry == nullptr)
    {
        return;
    }
    // A rebuild replaces the earlier parts; with a null geometry the return above leaves them as
    // they were.
    parts.count = 0;
    for (qzxglpatch& patch : geometry->patch_list)
    {
        if (!PassesShaderCheck(patch))
        {
            continue;
        }
        qzscene_object_part part;
        part.geometry = geometry;
        // Points at the patch within the geometry's list, so the parts hold only while that list
        // stays in place.
        part.patch = &patch;
        part.interior = 1;
        switch (partMode)
        {
        case kPartsByPatch:
            part.blended = patch.transparent;
            break;
        case kPartsBlended:
            part.blended = 1;
            break;
        default:
            part.blended = 0;
            break;
        }
        patch.GetBounds(part.local_bounds.centre, part.local_bounds.radius, part.local_bounds.box_min,
                        part.local_bounds.box_max);
        part.world_bounds = qzscene_bounds::TransformBounds(part.local_bounds, transform);
        parts.PushBack(part);
    }
}
