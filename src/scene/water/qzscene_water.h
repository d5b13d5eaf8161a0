#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/shaders/water/qzxglshader_water_ocean.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_reflection.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_refraction.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_splash.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzcamera;
class qzrenderer_state;
class qztexture;
class qzxglgeometry;
class qzxgltexture_set;

// The scene's one body of water: an ocean (a flat ring mesh that follows the camera to the horizon, its level
// moved by the simulator) or a lake (a scenery geometry whose first patch is the surface). It owns the four
// water shaders, the wave normal maps, the neutral splash texture and the optional reflection and refraction
// maps the scene renders before each view. No wave state on the CPU: every draw hands the shaders a time and
// two sets of sine weights. Render thread.
class qzscene_water
{
public:
    static constexpr int32_t kMapSize = 512;             // texels, both maps
    static constexpr int32_t kOceanSquares = 70;         // concentric squares of the ring mesh
    static constexpr float kOceanGrowth = 1.2f;          // half edge ratio of neighbouring squares
    static constexpr double kVisibleRadius = 300000.0;   // m around the world origin
    static constexpr double kVisibleHalfThickness = 0.1; // m above and below the level
    static constexpr int32_t kNormalMaps = 5;            // texture slots 3 to 7
    static constexpr int32_t kSplashTextureSize = 16;    // texels, level 0 of the neutral splash texture
    static constexpr uint8_t kSplashTextureValue = 127;  // every channel: water at rest
    static constexpr int32_t kSetupSubmissionOrder = 10; // of the command buffer that clears the maps
    static constexpr double kWavePhase2 = 2.0944;        // rad, the second wave's phase
    static constexpr double kWavePhase3 = 4.18879;       // rad, the third wave's phase
    static constexpr double kWaveRate1 = 1.5;            // rad/s of the first weight set
    static constexpr double kWaveRate2 = 5.0;            // rad/s of the second weight set

    // Which of the four shaders the next draw uses; follows from the maps and the splash texture.
    enum class form : int32_t
    {
        reflection = 0,
        refraction = 1,
        splash = 2,
        plain = 3,
    };

    qzscene_water();
    qzscene_water(const qzscene_water&) = delete;
    qzscene_water& operator=(const qzscene_water&) = delete;
    // Releases the mesh, the textures, both maps and the shaders' programs.
    ~qzscene_water();

    // An ocean at level 0 with identity transforms; resources from "texture/water_ocean/" and the ring mesh.
    void InitOcean(int32_t waterId, bool refraction, bool reflection, bool splash);
    // A lake drawn from the geometry (not owned) under the matrix; its level is the matrix's z translation.
    // Resources from "texture/water_lake/"; the caller makes the patches' renderer meshes.
    void InitLake(int32_t waterId, qzxglgeometry* geometry, const qzmatrix4d& matrix, bool refraction, bool reflection,
                  bool splash);
    // The normal maps, the requested maps (created and cleared once) and the neutral splash texture, then the
    // four shaders. A map the renderer refuses stays empty. True.
    bool CreateResources(bool refraction, bool reflection, bool splash, const qzstring_path& textureFolder);
    // The ring mesh "mwr" with the current renderer (nothing without one).
    static void BuildOceanMesh(qzrenderer_mesh& mesh);
    // The ring mesh's lists: 280 points of two floats and 1662 indices of a triangle list.
    static void BuildOceanLists(qzlist<float>& vertices, qzlist<uint32_t>& indices);
    // Whether the water can show in the camera's view: the 300 km sphere around the origin and the thin box at
    // the current level must both pass the camera's frustum (rebuilt first when stale).
    bool IsVisible(qzcamera& camera) const;
    // Chooses the shader, writes its uniforms and textures and draws the surface camera-relative. A null splash
    // texture takes the neutral one.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, double time, const qzvector3d& zenithColour,
              qztexture* splashTexture, const qzvector2d& splashPosition, double splashSize,
              const qzxgltexture_set& shadowTextures);
    // The shader the next draw uses. A reflection map without a refraction map draws as if it had neither.
    form GetForm() const;
    // The model matrix of the next draw: the lake transform, or the ocean transform moved under the camera.
    qzmatrix4d ComputeModelMatrix(const qzcamera& camera) const;
    // A render pass that clears colour, depth and stencil of the target, then its colour texture's mip levels.
    static void ClearTarget(qzrenderer_state* ctx, qzrenderer_framebuffer& target, const float colour[4]);
    // The wave weights of rate r at time t: 0.5 sin(r t + p) for the three phases.
    static qzvector3d ComputeWaveWeights(double rate, double time);

    bool IsOcean() const { return lake_geometry == nullptr; }

    // The ocean's level moves; a lake's stays at its matrix's z. Keeps the ocean transform's z in step.
    void SetLevel(double level);

    int32_t id = -1;
    qzmatrix4d ocean_transform;
    qzmatrix4d lake_transform;
    qzrenderer_mesh ocean_mesh;             // "mwr"; empty for a lake
    qzxglgeometry* lake_geometry = nullptr; // not owned; null for the ocean
    qzxglshader_water_ocean_reflection shader_reflection;
    qzxglshader_water_ocean_refraction shader_refraction;
    qzxglshader_water_ocean_splash shader_splash;
    qzxglshader_water_ocean shader_plain;
    double water_level = 0.0;               // m
    qzvector3d water_colour{1.0, 1.0, 1.0}; // set every frame by the scene's preparation
    qzrenderer_commandbuffer commands{qzstring_u8("cb_ocean")};
    qzrenderer_framebuffer reflection_map;  // "reflection"; no object unless requested and made
    qzrenderer_framebuffer refraction_map;  // "refraction"; likewise
    qztexture_ref normal_maps[kNormalMaps]; // slots 3 to 7; empty where a file is missing
    qztexture_ref splash_texture;           // "texture-water-spritzer"; empty unless splashes are on
    int32_t map_size = kMapSize;

private:
    void InitCommon(int32_t waterId, const qzmatrix4d& matrix);
    static void CreateMap(void* handle, qzrenderer_state* ctx, qzrenderer_framebuffer& map, const char* mapName,
                          int32_t size);
};
