/*
 * Sets up and draws one body of water, an ocean or a lake; a null lake_geometry marks the ocean,
 * and the level, the model matrix and the draw call all branch on it. One of the two Init calls
 * has to come first, as it sets the transforms and makes the textures, maps and shaders through
 * CreateResources. What was made then decides the shader, because GetForm looks at the maps and
 * the splash texture afresh at each draw. Here the maps are only created and cleared; the scene's
 * water passes render the pictures that Draw hands to the shaders.
 */
#include "scene/water/qzscene_water.h"

#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>
#include <cstring>

namespace
{
// The wave normal maps of slots 3 to 7; the last file serves twice.
constexpr const char* kWaterNormalMapFiles[qzscene_water::kNormalMaps] = {
    "water_03_normal.bmp", "water_04_normal.bmp", "water_05_normal.bmp", "water_11_normal.bmp", "water_11_normal.bmp"};

// Joins by plain appending, so the folder must end in a slash: "texture/water_lake/" and
// "water_03_normal.bmp" give "texture/water_lake/water_03_normal.bmp".
qzstring_path WaterTextureName(const qzstring_path& folder, const char* file)
{
    qzstring_path name = folder;
    name.AppendChars(std::strlen(file), file);
    return name;
}

// Texture slots 3 to 7 and the shadow maps, after the form's own maps.
void AddWaterCommonTextures(qzxgltexture_set& textures, const qztexture_ref* normalMaps,
                            const qzxgltexture_set& shadowTextures)
{
    for (int32_t i = 0; i < qzscene_water::kNormalMaps; ++i)
    {
        textures.Insert({uint32_t(3 + i), normalMaps[i].Get()});
    }
    for (uint32_t i = 0; i < shadowTextures.GetCount(); ++i)
    {
        // The bindings are passed on whole, so the shadow maps keep the slot numbers the caller's
        // set gave them.
        textures.Insert(shadowTextures.GetBinding(i));
    }
}
} // namespace

qzscene_water::qzscene_water() = default;

// Releasing by hand fixes the order, which would otherwise be the reverse of the declarations:
// mesh, textures, maps, shader programs, and the command buffer's contents last. The lake geometry
// is left alone because it belongs to someone else.
qzscene_water::~qzscene_water()
{
    ocean_mesh.Reset();
    for (qztexture_ref& map : normal_maps)
    {
        map.Release();
    }
    splash_texture.Release();
    reflection_map.Destroy();
    refraction_map.Destroy();
    shader_reflection.GetProgram().Release();
    shader_refraction.GetProgram().Release();
    shader_splash.GetProgram().Release();
    shader_plain.GetProgram().Release();
    commands.state.reset();
    commands.deferred.reset();
}

void qzscene_water::InitCommon(int32_t waterId, const qzmatrix4d& matrix)
{
    id = waterId;
    // Both transforms receive the matrix, but ComputeModelMatrix reads just the one that fits the
    // kind of water.
    ocean_transform = matrix;
    lake_transform = matrix;
    water_colour = qzvector3d{1.0, 1.0, 1.0};
}

void qzscene_water::InitOcean(int32_t waterId, bool refraction, bool reflection, bool splash)
{
    InitCommon(waterId, qzmatrix4d{});
    // This null is what makes IsOcean true, so it has to be in place before anything asks for the
    // kind of water.
    lake_geometry = nullptr;
    water_level = 0.0;
    CreateResources(refraction, reflection, splash, qzstring_path("texture/water_ocean/"));
    BuildOceanMesh(ocean_mesh);
}

void qzscene_water::InitLake(int32_t waterId, qzxglgeometry* geometry, const qzmatrix4d& matrix, bool refraction,
                             bool reflection, bool splash)
{
    InitCommon(waterId, matrix);
    // The geometry must not be null: IsOcean would then answer true and Draw would reach for a
    // ring mesh that a lake never builds.
    lake_geometry = geometry;
    water_level = matrix.m[14];
    CreateResources(refraction, reflection, splash, qzstring_path("texture/water_lake/"));
}

// Moves an ocean by writing the height twice, since IsVisible tests water_level while
// ComputeModelMatrix uses the transform. A lake ignores the call, so the scene can send one level
// to every body.
void qzscene_water::SetLevel(double level)
{
    if (!IsOcean())
    {
        return;
    }
    water_level = level;
    ocean_transform.m[14] = level;
}

void qzscene_water::CreateMap(void* handle, qzrenderer_state* ctx, qzrenderer_framebuffer& map, const char* mapName,
                              int32_t size)
{
    // Dropping an earlier map first lets the same framebuffer be made again, for instance with
    // another size.
    map.Destroy();
    // Two samples resolved into a colour texture with its whole mip chain; the shaders read it blurred by slope.
    if (!map.Create(handle, qzstring_u8::ConstructFromCString(mapName), size, size, 1,
                    qzrenderer_framebuffer::kColorAttachment, qztexture::kTypeRgba, 0, true, true, true, true))
    {
        // A half-made map must not keep an object, because GetForm takes a non-null object as
        // proof that the map can be sampled.
        map.Destroy();
        return;
    }
    // The water samples the map from its first frame on; the passes that fill it may not run before then.
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ClearTarget(ctx, map, kBlack);
}

// The normal maps are loaded with or without a renderer. The clears of the new maps are recorded
// into one command buffer, so both CreateMap calls have to stand between its begin and its end.
// The flags only request a resource; the form is later chosen by what really exists.
bool qzscene_water::CreateResources(bool refraction, bool reflection, bool splash, const qzstring_path& textureFolder)
{
    map_size = kMapSize;
    qztexture_loadoptions options;
    options.nearest = 0;
    options.clamp_s = 0;
    options.clamp_t = 0;
    for (int32_t i = 0; i < kNormalMaps; ++i)
    {
        normal_maps[i] = qztexturecache::LoadTexture(WaterTextureName(textureFolder, kWaterNormalMapFiles[i]), options);
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    void* handle = renderer != nullptr ? renderer->GetSharedObject() : nullptr;
    qzrenderer_state* ctx = renderer != nullptr ? renderer->gl_CommandBufferBegin(handle, &commands, true) : nullptr;
    if (refraction)
    {
        CreateMap(handle, ctx, refraction_map, "refraction", map_size);
    }
    if (reflection)
    {
        CreateMap(handle, ctx, reflection_map, "reflection", map_size);
    }
    if (splash)
    {
        // Every level of the chain, so the texture never reads undefined texels at any distance.
        qzlist<uint8_t> pixels;
        // Sums the texels of all levels: 16 x 16 + 8 x 8 + 4 x 4 + 2 x 2 + 1 x 1 = 341, which at
        // four bytes each makes a buffer of 1364 bytes, all holding the same value.
        uint32_t texels = 0;
        for (int32_t edge = kSplashTextureSize; edge >= 1; edge /= 2)
        {
            texels += uint32_t(edge * edge);
        }
        pixels.Resize(uint64_t(texels) * 4, kSplashTextureValue);
        splash_texture = qztexturecache::CreateTexture("texture-water-spritzer", qztexture::kTypeRgba,
                                                       qztexture::kTarget2d, kSplashTextureSize, kSplashTextureSize, 1,
                                                       &pixels, false, 0, 0, 0, 0.0f, false, false);
    }
    if (renderer != nullptr)
    {
        // The submission order travels with the end call, so the recorded clears are queued under
        // kSetupSubmissionOrder.
        renderer->gl_CommandBufferEnd(ctx, uint32_t(kSetupSubmissionOrder));
    }
    shader_reflection.Load();
    shader_refraction.Load();
    shader_splash.Load();
    shader_plain.Load();
    return true;
}

void qzscene_water::ClearTarget(qzrenderer_state* ctx, qzrenderer_framebuffer& target, const float colour[4])
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A map that could not be created has no object and is passed over, as is every target when
    // there is no renderer.
    if (renderer == nullptr || target.GetObject() == nullptr)
    {
        return;
    }
    // Nothing is drawn between begin and end; opening the pass with all three clear flags does the
    // work.
    if (renderer->gl_RenderPassBegin(ctx, &target, 0, true, true, true, colour, target.viewport,
                                     "pre render for clear"))
    {
        renderer->gl_RenderPassEnd(ctx);
    }
    // The mip levels are built after the pass has ended, because they are derived from the freshly
    // cleared top level.
    if (qztexture* texture = target.GetColorTexture())
    {
        renderer->gl_TextureGenerateMipmaps(ctx, *texture);
    }
}

// Builds nested squares around the origin, four corners each, and joins neighbours with eight
// triangles. Half edges grow by 1.2 per step from 1 to 1.2^69, about 290,700, so triangles are
// small near the camera and huge at the horizon. All triangles run counter-clockwise seen from
// above, which a change to the index order has to preserve.
void qzscene_water::BuildOceanLists(qzlist<float>& vertices, qzlist<uint32_t>& indices)
{
    vertices.Clear();
    indices.Clear();
    vertices.Reserve(uint64_t(kOceanSquares) * 8);
    float s = 1.0f;
    for (int32_t k = 0; k < kOceanSquares; ++k)
    {
        // The corner order (+,+), (+,-), (-,-), (-,+) is what the index lists below count on:
        // corner j of square k is vertex 4k + j.
        const float corners[8] = {s, s, s, -s, -s, -s, -s, s};
        for (float c : corners)
        {
            vertices.PushBack(c);
        }
        s *= kOceanGrowth;
    }
    indices.Reserve(6 + uint64_t(kOceanSquares - 1) * 24);
    // The innermost square has nothing inside it to join to, so it is filled with two triangles.
    for (uint32_t i : {0u, 2u, 1u, 2u, 0u, 3u})
    {
        indices.PushBack(i);
    }
    // The loop stops one short of the last square, since each ring needs an outer neighbour. For k
    // = 0 it joins vertices 0 to 3 with 4 to 7; the last ring, k = 68, joins 272 to 275 with 276
    // to 279.
    for (uint32_t k = 0; k + 1 < uint32_t(kOceanSquares); ++k)
    {
        const uint32_t i0 = 4 * k, i1 = i0 + 1, i2 = i0 + 2, i3 = i0 + 3;
        const uint32_t o0 = i0 + 4, o1 = i0 + 5, o2 = i0 + 6, o3 = i0 + 7;
        const uint32_t ring[24] = {i0, o0, o3, o3, i3, i0, i1, o1, o0, o0, i0, i1,
                                   i2, o2, o1, o1, i1, i2, i3, o3, o2, o2, i2, i3};
        for (uint32_t i : ring)
        {
            indices.PushBack(i);
        }
    }
}

void qzscene_water::BuildOceanMesh(qzrenderer_mesh& mesh)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzlist<float> points;
    qzlist<uint32_t> indices;
    BuildOceanLists(points, indices);
    qzlist<uint8_t> bytes;
    // The mesh call takes raw bytes, so the 560 floats are copied into 2240 bytes.
    bytes.Resize(points.count * sizeof(float));
    std::memcpy(bytes.data, points.data, bytes.count);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // qz_Vertex
    format.Finish();
    renderer->gl_MeshCreateIndexed(renderer->GetSharedObject(), qzstring_u8("mwr"), mesh, bytes, format, 1, indices);
}

// The cheap sphere test comes first and spares the box test when it fails. The camera is not const
// because refreshing its frustum may change it.
bool qzscene_water::IsVisible(qzcamera& camera) const
{
    qzscene_bounds::RefreshFrustum(camera);
    if (!camera.frustum.IsSphereInside(qzvector3d{}, kVisibleRadius))
    {
        return false;
    }
    return qzscene_bounds::IsBoxInFrustum(
        qzvector3d{-kVisibleRadius, -kVisibleRadius, water_level - kVisibleHalfThickness},
        qzvector3d{kVisibleRadius, kVisibleRadius, water_level + kVisibleHalfThickness}, camera);
}

// The richest form wins, and each test falls through to a simpler one, so a map that failed to be
// made costs quality and not the water itself.
qzscene_water::form qzscene_water::GetForm() const
{
    // The reflection form reads both maps; with only the reflection map made it falls to the forms without maps.
    if (reflection_map.GetObject() != nullptr && refraction_map.GetObject() != nullptr)
    {
        return form::reflection;
    }
    if (refraction_map.GetObject() != nullptr)
    {
        return form::refraction;
    }
    if (splash_texture)
    {
        return form::splash;
    }
    return form::plain;
}

// The phases lie a third of a turn apart, so the three weights add up to nearly zero at any time.
// At time 0 they are 0, about 0.433 and about -0.433.
qzvector3d qzscene_water::ComputeWaveWeights(double rate, double time)
{
    const double a = rate * time;
    return qzvector3d{0.5 * std::sin(a), 0.5 * std::sin(a + kWavePhase2), 0.5 * std::sin(a + kWavePhase3)};
}

qzmatrix4d qzscene_water::ComputeModelMatrix(const qzcamera& camera) const
{
    if (!IsOcean())
    {
        return lake_transform;
    }
    // The ring stays centred under the camera; only its height is the water's.
    qzmatrix4d model = ocean_transform;
    // Elements 12 and 13 are the x and y translation. They are added to a copy, so the stored
    // transform does not drift from draw to draw.
    model.m[12] += camera.position.x;
    model.m[13] += camera.position.y;
    return model;
}

void qzscene_water::Draw(qzrenderer_state* ctx, const qzcamera& camera, double time, const qzvector3d& zenithColour,
                         qztexture* splashTexture, const qzvector2d& splashPosition, double splashSize,
                         const qzxgltexture_set& shadowTextures)
{
    // The ocean mesh travels with the camera, so the shader gets the camera's position as an
    // offset to the wave pattern; a lake stands still and gets zero.
    const qzvector2d offset = IsOcean() ? qzvector2d{camera.position.x, camera.position.y} : qzvector2d{};
    // The first part is the fraction of the second and the second part the whole time: 12.25 gives
    // (0.25, 12.25).
    const qzvector2d waveTime{time - std::trunc(time), time};
    const qzvector3d weights1 = ComputeWaveWeights(kWaveRate1, time);
    const qzvector3d weights2 = ComputeWaveWeights(kWaveRate2, time);
    qztexture* splash = splashTexture != nullptr ? splashTexture : splash_texture.Get();
    qztexture* const n[kNormalMaps] = {normal_maps[0].Get(), normal_maps[1].Get(), normal_maps[2].Get(),
                                       normal_maps[3].Get(), normal_maps[4].Get()};
    qzxglshader* shader = nullptr;
    switch (GetForm())
    {
    case form::reflection:
        shader_reflection.WriteDrawUniforms(offset, waveTime, weights1, weights2, zenithColour,
                                            refraction_map.GetColorTexture(), reflection_map.GetColorTexture(), splash,
                                            splashPosition, splashSize, n[0], n[1], n[2], n[3], n[4], shadowTextures);
        shader = &shader_reflection;
        break;
    case form::refraction:
        shader_refraction.WriteDrawUniforms(offset, waveTime, weights1, weights2, zenithColour,
                                            refraction_map.GetColorTexture(), splash, splashPosition, splashSize, n[0],
                                            n[1], n[2], n[3], n[4], shadowTextures);
        shader = &shader_refraction;
        break;
    case form::splash:
        shader_splash.WriteDrawUniforms(offset, waveTime, weights1, weights2, zenithColour, splash, splashPosition,
                                        splashSize, n[0], n[1], n[2], n[3], n[4], shadowTextures);
        shader = &shader_splash;
        break;
    case form::plain:
    {
        // The plain form has no splash uniforms: its table is the water table without them.
        qzxglshader_uniformwriter writer(shader_plain);
        writer.Vec2(0, offset);
        writer.Vec2(1, waveTime);
        writer.Vec3(2, weights1);
        writer.Vec3(3, weights2);
        writer.Vec3(4, zenithColour);
        qzxgltexture_set textures;
        AddWaterCommonTextures(textures, normal_maps, shadowTextures);
        shader_plain.ApplyTextures(nullptr, textures);
        shader = &shader_plain;
        break;
    }
    }
    // The same matrix goes into the modelview as well, so the two always describe one position of
    // the surface.
    const qzmatrix4d model = ComputeModelMatrix(camera);
    if (ctx != nullptr)
    {
        ctx->SetModelviewAndModelMatrix(model, qzscene::ComputeModelview(camera, model));
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    if (IsOcean())
    {
        renderer->gl_DrawMesh(ctx, *shader, ocean_mesh, 0, 0);
    }
    else if (lake_geometry != nullptr && lake_geometry->patch_list.count != 0)
    {
        qzxglpatch_DrawRange(*renderer, ctx, *shader, lake_geometry->patch_list[0]);
    }
}
