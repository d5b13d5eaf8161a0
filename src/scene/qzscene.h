#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_path.h"
#include "physics/model/qzidpool.h"
#include "physics/model/qzmessagepump.h"
#include "physics/visual/qzdebugdraw.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "scene/draw/qzscene_cullsettings.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/draw/qzscene_viewinfo.h"
#include "scene/lights/qzscene_light.h"
#include "scene/lights/qzscene_pointlight.h"
#include "scene/objects/qzscene_gridcell.h"
#include "scene/sky/qzscene_cloudlayer.h"
#include "scene/sky/qzscene_photosphere.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_am.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_rgb.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_vsm.h"
#include "xgl/shaders/sky/qzxglshader_sky_sun_and_moon.h"
#include "xgl/textures/qztexture_ref.h"

#include <atomic>
#include <cstdint>

class qzgraphics;
class qzcamera;
class qzrenderer_framebuffer;
class qzrenderer_state;
class qzstring_path;
class qzscene_cloud_cirrus;
class qzscene_cloudimage;
class qzscene_skyimpostor;
class qzscene_cumulusholder;
class qzscene_object;
class qzscene_pointlightrenderer;
class qzscene_sky;
class qzscene_sphere;
class qzscene_sunblend;
class qzscene_shadow;
class qzscene_trees;
class qzscene_water;
class qzscenemodel;

class qzuniverse;
class qzxglgeometry;
class qzxglmesh;
class qzxglshader;
class qzxglgeometry_base;
struct qzmatrix4d;
struct qzrenderer_pipelinestate;
struct qzscene_integratorstate;
class qzxgltexture_set;

// The one 3D scene: every scenery object, point light and water surface known by an ID from one pool, the ten
// kind lists the draw passes walk, the placed models and the frame's message pumps. The simulator's start-up
// makes it; the newest scene is the process-wide current one until it is destroyed. Built, changed and drawn on
// the render thread; only the ID pool locks. Members that later parts of the scene fill start as empty slots.
class qzscene
{
public:
    static constexpr int32_t kInitialIds = 16384;
    static constexpr uint32_t kMessagePumpLimit = 100000; // bytes
    static constexpr uint64_t kMaxCells = 64;
    static constexpr int32_t kMaxCellsPerAxis = 8;
    static constexpr double kCellSkipDistance = 36000.0; // m; a cell farther away than this and its radius is skipped
    static constexpr double kObjectFadeout = 12000.0;    // m, where fading objects are gone
    static constexpr double kViewCullDistance = 24000.0; // m, the limit of distance-limited meshes in a view
    static constexpr uint8_t kDrawnStencil = 0x20;       // marks the pixels the scene drew over

    explicit qzscene(qzrenderer_state* ctx);
    qzscene(const qzscene&) = delete;
    qzscene& operator=(const qzscene&) = delete;
    ~qzscene(); // clears the scenery, then releases every member; the current scene becomes null

    // The newest scene still alive, or null.
    static qzscene* GetCurrent();
    // The current scene's culling settings, or the defaults while there is no scene.
    static const qzscene_cullsettings& GetCurrentCullSettings();

    // Gives the object a new ID, appends it to kind list 0 to 9 and enters it in the ID table, which grows to
    // twice the ID when it is too short (logged). -1 with an error line, and nothing changed, for a null object,
    // a list outside 0 to 9 or an exhausted pool.
    int32_t AddObject(int32_t kindList, qzscene_object* object);
    // Takes the object out of every list that holds it and deletes it when the scene owns it. The ID goes back to
    // the pool only when something held it, so a stale or repeated removal cannot hand out an ID in use.
    void RemoveObject(int32_t id);
    // Removes every listed object, empties the list and frees the scenery's own parts (the cell grid is then to be
    // rebuilt); models are not touched.
    void ClearScenery(qzlist<int32_t>& objectIds);
    // One panorama of a photo scenery: its tileX × tileY tiles ("folder" + name + column + row + "c") loaded on
    // every processor, their textures made here after the loop, the tiled sphere at spherePosition turned by the
    // transform's axes, and the view's light values. False, with a log line and nothing added, for a tile count
    // outside 1 to 36 either way or a name that is absolute or steps out of the folder. Render thread.
    bool LoadPhotoSphere(const qzstring& textureName, const qzstring_path& folder, const qzmatrix4d& transform,
                         int32_t tileX, int32_t tileY, double sphereRadius, const qzvector3d& spherePosition,
                         const qzvector3d& viewPosition, const qzvector4d& ambient, const qzvector4d& ambientScene,
                         const qzvector4d& diffuse, const qzvector4d& specular, const qzvector4d& sphereAmbient,
                         const qzvector4d& lightDirection);
    // The photo spheres with their tiles and meshes, and the three photo shaders' programs.
    void ReleasePhotoSpheres();
    // A photo scenery's picture of one view: the invisible scenery meshes (kind list 1 opaque, or kind list 2
    // blended for the alpha variant) write the photo's brightness there into alpha (1 lit, the sphere's shadow
    // colour in shadow) and a stencil bit (0x40, 0x80), then the photo's tiles are drawn multiplied by that alpha:
    // the first where no object was drawn (stencil 0x20 clear), the alpha variant only its tiles with alpha, over
    // the alpha meshes (stencil 0x80).
    void DrawPhotoSphereShadows(qzrenderer_state* ctx, qzcamera& camera, uint64_t renderFlags,
                                qzscene_photosphere& sphere, bool alphaVariant, qzscene_drawlists& drawLists);
    // The overlay's photo-scenery views: the collision meshes of kind lists 1 and 2 as white wire and tinted
    // triangles (kDebugPhotoCollision), and the view's photo sphere unlit (kDebugPhotoSphereWire).
    void DrawDebugPhotoViews(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewIndex);
    // The collision view's tint of an object: red for "_nocollision", green for "_alphamap", blue for "_noshadow"
    // in its name (any case), half transparent.
    static qzdebugdraw_colour GetPhotoDebugTint(const qzstring_u8& objectName);
    // The photo pass of DrawScene: DrawPhotoSphereShadows for the view's sphere when the mask has photo spheres
    // and the view index names one.
    void DrawPhotoSpherePass(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewIndex,
                             bool alphaVariant, qzscene_drawlists& drawLists);
    // The shadow shader's minimum alpha for a receiver: its mesh's no-shadow value when the render flags ask for
    // it (0x20000), else 1.
    static double PhotoShadowAlphaMin(const qzscene_object* object, bool useShadowParam);
    // List 6 objects made by their callers. A training-aid object is marked self-drawn blended (0x800) and stays
    // its creator's to delete; a custom object is enabled. Meshes are made for a geometry no list-6 object has yet.
    int32_t AddTrainingAidObject(qzscene_object* object);
    bool AddCustomObject(qzscene_object* object);

    static constexpr uint64_t kPassStars = 1ull << 22; // pass-mask bit: the dome pass draws the stars

    // Once, from the constructor: the textured-geometry shader, the star field, the global cube map, its sphere
    // when "texture/cm_color" exists, the point-light renderer and the lens flare when they can be used.
    void InitSky(qzrenderer_state* ctx);
    // The star mesh "stars_vb" from the built-in table; logs the star count.
    void BuildStars(qzrenderer_state* ctx);
    // At every load of a 3D scenery: a new sky dome, last applied visibility 1, a new sky model, and the sun and
    // moon sprites, which need one of their textures and the sprite shader (without the shader both textures go).
    // Mesh objects of a geometry (not owned), each answering the new ID or -1. An opaque scenery mesh goes to
    // list 1 with meshes always made; a name containing "_noshadow" gives it the no-shadow value 1.
    int32_t AddStaticMesh(qzxglgeometry* geometry, const qzmatrix4d& transform);
    // An alpha-tested mesh, every part blended, in list 2; meshes always made.
    int32_t AddAlphamapMesh(qzxglgeometry* geometry, const qzmatrix4d& transform);
    // Type 1: terrain (list 0); 3: fading with distance (list 4); 4: alpha to coverage, every part blended (list
    // 5); any other: list 3. Meshes only for a geometry the list has no object of yet.
    int32_t AddTransparentMesh(qzxglgeometry* geometry, const qzmatrix4d& transform, bool castsShadow, int32_t type);
    // A mesh object casting no shadow, made as the scenery's decals and ground ask: its list, kind flags, part
    // mode and sort group. Meshes only for a geometry the list has no object of yet.
    int32_t AddListMesh(int32_t kindList, uint64_t kindFlags, int32_t partMode, uint32_t sortGroup,
                        qzxglgeometry* geometry, const qzmatrix4d& transform);

    // Fills the draw lists of one pass: emptied (marks zeroed) first, then every enabled object of kind lists 0,
    // 6, 7 and 8 whose mask is in the pass mask culls itself; a shadow pass takes only shadow casters. Then the
    // grid: a cell outside the frustum or beyond max(radius, 36 km) is skipped, the objects of a cell wholly
    // inside skip their own frustum test, and an object already drawn from another cell is not asked again. The
    // detail camera decides level of detail; distance is the limit of distance-limited meshes.
    void CullObjects(qzcamera& cullCamera, uint64_t passMask, bool shadowPass, const qzcamera& detailCamera,
                     double distance, qzscene_drawlists& drawLists);

    // At every load of a 3D scenery: the last applied visibility becomes 1 and the sky model is made anew.
    void InitSunAndMoon(qzrenderer_state* ctx);
    // The sprite quad of the sky and the flares: corners ±0.5 as two floats, a triangle strip, made with the
    // current renderer (nothing without one).
    static void CreateSpriteQuad(const char* meshName, qzrenderer_mesh& mesh);
    // The sky behind everything else: the dome in the sky's colours, the stars at night, then the moon and the
    // sun as additive sprites that write no depth. Centred on the camera, so the dome's size never shows.
    // Nothing without a dome.
    void DrawSkydome(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask);
    // The global cube sphere about the camera, blended over what is drawn and writing no depth; nothing without one.
    void DrawGlobalCubeSphere(qzrenderer_state* ctx, const qzcamera& camera);
    // Places the sun and the moon for a time and a place (degrees, east and north positive), recomputes the sky's
    // colour terms and refreshes its ambient light: blended in for a step of at most 30 s within 1000 m, integrated
    // afresh otherwise. Nothing without a sky.
    void UpdateSunAndMoon(const qz_time_utc& date, double longitude, double latitude);

    // Sorts the objects of kind lists 1, 2, 3, 4, 5, 9 and 8 into at most 8 × 8 cells over their horizontal
    // extent (one cell per 2 km, full height) and logs the grid. Objects with empty or non-finite bounds stay out
    // of the cells. The flag has no effect.
    void BuildCellGrid(bool flag);
    // Moves the cell into the next free slot; false, and the grid unchanged, when all 64 are in use.
    bool AddCell(qzscene_gridcell& cell);
    // The object, visual-node, light, decal, water and vertex counts of the loaded scenery, in two log lines.
    void LogStatistics() const;

    // One picture into the render pass the caller has begun: the main scene pass with the scene's lights and
    // main draw lists (pass index 1 when the mask asks for shadow maps), then point-light flares, the sun's lens
    // flare, the statistics counters and the debug overlay. Steps whose scene member is missing do nothing.
    void Draw(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, double timeValue, double frameStep,
              const qzscene_viewinfo& view);
    // The main scene pass: culls into the draw lists, sets the view's camera, time, light, sky, exposure, tone
    // mapping, contrast and shadow values, marks what it draws in the stencil (kDrawnStencil) and draws sky,
    // opaque objects, water, photo sphere, fading objects, trees, clouds and blended objects in that order. The
    // water passes call it with their own camera, mask and pass index. ambient is the scene's own colour.
    void DrawScene(qzrenderer_state* ctx, qzcamera& camera, qzvector4d& ambient, const qzlist<qzscene_light>& lightList,
                   const qzscene_viewinfo& view, uint64_t passMask, double timeValue, int32_t passIndex,
                   qzscene_drawlists& drawLists);
    // The tree renderer's visible tiles of the view, with kTrees; their counts go to the statistics.
    void DrawTrees(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask);
    // Releases and frees the tree renderer.
    void DeleteTrees();
    // The debug views of one view, after every other pass, each behind its pass-mask bit (qzscene_passmask):
    // culls into the debug draw lists, then draws the physics lines of the last step while debug drawing is on,
    // the collision meshes of kind list 3 and of the visual-node objects as shaded triangles, the world boxes of
    // the objects and the contact points of the first physics group's models, all with the vertex-colour shader.
    // The two photo-scenery views wait for photo spheres. lightList is the view's (unused by these views).
    void DrawDebugOverlay(qzrenderer_state* ctx, qzcamera& camera, const qzlist<qzscene_light>& lightList,
                          uint64_t passMask, int32_t viewIndex);
    // A collision mesh as flat triangles, triangle i in (1, 0.5 + 0.05 × (i mod 10), 0, 1): each point moved by
    // extraMatrix, drawn camera-relative under objectTransform, in batches of at most 8193 vertices. Nothing for
    // a mesh without points or indices; a triangle naming a point the mesh lacks is skipped.
    void DrawDebugTriangles(qzrenderer_state* ctx, const qzxglmesh& mesh, const qzmatrix4d& objectTransform,
                            const qzmatrix4d& extraMatrix, const qzcamera& camera, qzxglshader& shader,
                            qzlist<qzdebugdraw_vertex, 4>& lineVertices);
    // One scene model alone into the render pass the caller has begun (after setting the projection): the view's
    // render state as the main pass sets it, shadows and pass textures, then the parts of the model's visual-node
    // objects without culling, opaque ones by shader and blended ones far to near in two steps, coverage into
    // alpha first and colour second, so the target's alpha ends up as the model's own. Nothing for an unknown ID.
    void DrawSceneModel(qzrenderer_state* ctx, int32_t modelId, qzcamera& camera);
    // The shadow maps a pass samples: none for the depth pass (index 2) or without a map; else the map array and
    // the lookup texture, or the one 2D map.
    void GetPassTextures(int32_t passIndex, qzxgltexture_set& textures) const;
    // The exposure handed to the point-light flares: the sky's, else 20000 × the mean of the first light's
    // diffuse colour (0 without lights).
    double GetPointLightExposure() const;
    // The model-view of a world transform, formed in float64 relative to the camera: the camera position leaves
    // the translation before the view rotation applies, so large world coordinates never reach the renderer.
    static qzmatrix4d ComputeModelview(const qzcamera& camera, const qzmatrix4d& transform);
    // The three exposure values of the shaders for an exposure scale E: (E, E × 0.000025, 1000 / E).
    static qzvector3d ComputeExposure(double exposureScale);
    // The cirrus colour for the horizon colour toward the sun and the tone-mapping sets a (offset, slope) and b
    // (red, green, blue scale, saturation).
    static qzvector3d ComputeCirrusColour(const qzvector3d& horizon, const qzvector4d& a, const qzvector4d& b);

    // Builds the cloud layers from the conditions' list, in list order: a cirrus entry thicker than 0.05 makes a
    // new cirrus sheet (none when its set-up fails), a cumulus entry fills the cumulus holder; other kinds, thin
    // entries and entries whose height is not a number are skipped. A list that builds no cirrus or no cumulus
    // removes that layer. position goes to the cumulus field.
    void UpdateClouds(qzrenderer_state* ctx, const qzlist<qzscene_cloudlayer>& layers, const qzvector3d& position);
    // The view's cloud step: the cirrus sheet in the sky's horizon colour toward the sun, when the pass mask asks
    // for clouds and the scene has both a sheet and a sky, then the cumulus field over it (mainView goes to its
    // shaders). Counts the sheets drawn in cirrus_draws. In a main view after RenderCloudImage made the image,
    // the image (sheet and field) goes only where nothing opaque was drawn, and is used up. Layers the view
    // composes from the sky impostor (ComposesSky with the same arguments) are left out.
    void DrawClouds(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask, uint8_t mainView = 1,
                    int32_t skyPixels = 0);
    // Before a view's pass (its image viewWidth x viewHeight pixels): draws the cirrus sheet, when there is one
    // and a sky, and the cumulus field over it into the cloud image, when the pass mask asks for clouds and nothing
    // opaque can be seen through a cloud (the camera, the placed models and the top of the scenery grid all well
    // below the cumulus layer: qzscene_cloudimage). Otherwise, or when the image cannot be made, the view's pass
    // draws both itself.
    void RenderCloudImage(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewWidth,
                          int32_t viewHeight);
    // Before a main view's pass: decides whether the view's sky and far clouds come from the sky impostor
    // (qzscene_skyimpostor) and draws the frame's one face of a new picture when one is due. The impostor holds
    // the sky dome with its stars, sun and moon, and each cloud layer through which nothing opaque can be seen;
    // nothing without a sky, without the sky bit in the pass mask, with an impostor size of 0 or when its cubes
    // cannot be made (then the view draws everything directly). The faces have sky_impostor_density times the texels
    // the view (viewHeight pixels high) shows on the same angle. Sets sky_impostor_ready for the next main view.
    void RenderSkyImpostor(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask, int32_t viewHeight);
    // The view's sky from the impostor, over a box around the camera, which ends just below the horizon when the
    // pass draws ground that surely hides the rest; the caller's stencil test applies.
    void DrawSkyImpostor(qzrenderer_state* ctx, const qzcamera& camera, uint64_t passMask);
    // Whether a view composes its sky and the layers the impostor holds from it. The main view RenderSkyImpostor
    // prepared (mainView 1, skyPixels 0): when it set sky_impostor_ready. Any other view whose target is skyPixels
    // high (a headset's eye, a cube-map face): when the impostor's picture holds what this camera would put in it
    // and was drawn near enough to the camera (qzscene_skyimpostor::CanServe); otherwise it draws them directly.
    bool ComposesSky(const qzcamera& camera, uint8_t mainView, int32_t skyPixels, uint64_t passMask) const;
    // Distance (m) from position to the nearest thing of the layers held that shows parallax: a cumulus cloud's
    // edge (its sphere and as far as its sprites reach beyond), 0 while the field has no tiles yet; the
    // cirrus sheet's height above; the sky dome's radius when neither is held.
    double GetNearestCloudDistance(const qzvector3d& position, bool cirrus, bool cumulus) const;
    // The highest point of the placed models and of the scenery grid's cells, m; the lowest double without either.
    double GetHighestOpaquePoint() const;
    // Deletes the cirrus sheet, the cumulus holder and the cloud image.
    void ReleaseClouds();

    // The object passes of one view over the culled draw lists, each list with its draw state. DrawObjects draws
    // the opaque part (kind lists 6, 3 and 0, then the decals with polygon offset outside the depth and reflection
    // passes) and the blended part (the alpha-to-coverage list, then kind lists 3, 6 and 8 merged and drawn far to
    // near, again depth-only when photo spheres are shown); DrawObjectsFadeout kind lists 4 and 7.
    void DrawObjects(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask,
                     const qzxgltexture_set& passTextures, bool opaque, bool blended, uint32_t photoSphereCount,
                     qzscene_drawlists& drawLists);
    void DrawObjectsFadeout(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask,
                            const qzxgltexture_set& passTextures, qzscene_drawlists& drawLists);
    // Sorts the kind's opaque list (the depth pass by its shader key, the others keeping the own model last) and
    // draws it; nothing for an empty list or a kind outside 0 to 9.
    static void DrawKindList(qzrenderer_state* ctx, int32_t kindList, qzcamera& camera, int32_t passIndex,
                             const qzxgltexture_set& passTextures, qzscene_drawlists& drawLists,
                             const qzrenderer_pipelinestate& drawState);

    // The per-view steps the frame renderer runs before Draw. DepthmapSetupSplits places the shadow splits (when
    // the flags ask for shadow maps and splits are set up) and refills the lookup when a range moved.
    void DepthmapSetupSplits(qzcamera& viewCamera, uint64_t renderFlags);
    // Renders each split's depth map into its layer of the shadow target from its light camera: the casters of kind
    // lists 3 to 7 (6 and 7, the models, in the fitted mode) with their depth shaders, and the visible tree tiles.
    // A split found empty is cleared once and skipped until something enters it; a dirty lookup is uploaded first.
    // Nothing without a shadow target (its creation failed, or shadows are off) or a renderer.
    void RenderDepthmap(qzscene_shadow* shadowObject, qzrenderer_state* ctx, qzcamera& viewCamera, uint64_t renderFlags,
                        bool singleMap, qzscene_trees* treeRenderer, uint32_t photoSphereCount);
    // The six faces of a model's reflection cube map from its position, each a Draw with the face pass mask and
    // view index 0, then the texture's mip levels. A cube map without a back-end object is skipped.
    void RenderCubeMaps(qzrenderer_state* ctx, qzrenderer_framebuffer& cubeMap, const qzvector3d& position);
    // The camera of cube face 0 to 5 (layer order +x, -x, -z, +z, +y, -y) at a position for a map of width texels:
    // a 90-degree view widened by one texel (window 2 + 2 / width), near 0.2 m, far 100 km.
    // spread widens the window by that factor (a wider frustum to cull with).
    static qzcamera BuildCubeFaceCamera(const qzvector3d& position, int32_t face, uint32_t width, double spread = 1.0);
    // Per view before it is drawn, with the water bit and a map bit in the flags: for each visible water the
    // reflection pass (mirrored camera, clip just below the surface, no shadows) into its reflection map and the
    // refraction pass (the view's camera, clip just above the surface, light without specular) into its
    // refraction map, each where its map exists.
    void RenderWaterReflectionRefraction(qzrenderer_state* ctx, qzcamera& camera, uint64_t renderFlags,
                                         int32_t photoSphereIndex);
    void RenderWaterReflection(qzrenderer_state* ctx, int32_t photoSphereIndex, qzscene_water& body,
                               const qzcamera& camera);
    void RenderWaterRefraction(qzrenderer_state* ctx, int32_t photoSphereIndex, qzscene_water& body,
                               const qzcamera& camera);
    // The camera mirrored at the water plane z = level: position and direction mirrored, up from the mirrored
    // direction and left, the window's vertical offset negated.
    static qzcamera BuildMirroredCamera(const qzcamera& camera, double level);
    // The clip planes (normal, distance: normal · p >= distance is kept) of the two passes for a camera height:
    // 1 % of the camera's height over the water below the surface for the reflection, as far above it for the
    // refraction.
    static qzvector4d ComputeReflectionClipPlane(double level, double cameraHeight);
    static qzvector4d ComputeRefractionClipPlane(double level, double cameraHeight);

    // The one body of water (qzscene_waterpasses.cpp). A second one is refused (-1, logged), as is an exhausted ID
    // pool; the maps asked for follow water_quality. A lake's patches get their renderer meshes.
    int32_t AddOcean();
    int32_t AddLake(qzxglgeometry& geometry, const qzmatrix4d& matrix);
    // Destroys the water of that ID and frees the ID; false when no water has it.
    bool RemoveWater(int32_t id);
    // The ocean's level at a running time: base + delta sin(0.5 t).
    static double ComputeOceanLevel(double base, double delta, double time);
    // Moves the ocean (a lake keeps its level); the next preparation copies it into the drawn transform.
    void SetOceanLevel(double level);
    // The water body colour from the sky's ambient and sun light, or the fallback without a sky.
    qzvector3d ComputeWaterColour() const;
    // The sky's horizon colour away from the sun, or the fallback without a sky.
    qzvector3d GetWaterZenithColour() const;
    // The water step of PreRender: each visible water takes its level and colour, then the splash hook runs.
    void PrepareWater(const qzcamera& camera, double simulationTime);
    // The surface of one view: nothing when the water is out of sight.
    void DrawWater(qzrenderer_state* ctx, qzcamera& camera, qzscene_water& body, double timeValue);
    // The splash steps of one visible water: add, then integrate, for each group-0 model that owns splash maps.
    void StepWaterSplash(double simulationTime);
    // The first group-0 model that owns splash maps, whose map the water samples; null when none does.
    qzscenemodel* FindWaterSplashModel() const;

    // The colours of water in a scene without a sky: the horizon (mirrored sky and zenith) and the body colour.
    static const qzvector3d kWaterFallbackHorizon;
    static const qzvector3d kWaterFallbackColour;

    qzscene_object* FindObject(int32_t id) const; // null when no object has the ID
    // The environment texture of materials that have no cube map of their own: the colour texture of the global
    // cube map once the renderer has made it, else the empty reference (defined with the default textures).
    const qztexture_ref& GetDefaultTextureReference() const;

    // The model of the scene's list with that ID; null for a negative ID or none.
    qzscenemodel* FindModel(int32_t id) const;

    // Placed models (qzscene_models.cpp). Names and data names are relative paths without a ".." component (they
    // may come from peers); the first folder, or "./", is the base of the files. Null, logged, when the name is
    // refused or the model loader fails; the scene model is then destroyed and its ID free again. The scales
    // are those of size, mass and stall.
    qzscenemodel* LoadModel(const qzstring_path& name, const qzstring_path& dataName,
                            const qzlist<qzstring_path>& folders, const qzlist<qzstring_path>& textureFolders,
                            const qzstring_path& soundFolder, double scaleX, double scaleY, double scaleZ,
                            uint8_t geometryRequired, uint8_t gliderSounds, uint8_t preview, uint8_t loaderOption);
    // LoadModel with one texture folder, then (unless doNotAdd) AddSceneModel into group 0.
    qzscenemodel* LoadAndAddModel(const qzstring_path& name, const qzstring_path& dataName,
                                  const qzlist<qzstring_path>& folders, const qzstring_path& textureFolder,
                                  const qzstring_path& soundFolder, double scaleX, double scaleY, double scaleZ,
                                  uint8_t doNotAdd, uint8_t geometryRequired, uint8_t gliderSounds, uint8_t preview,
                                  uint8_t makeCubeMap, uint8_t ownModel);
    // LoadModel from one folder at scale 1, and every geometry without a collision mesh gets one from its
    // patches. Not added: the callers put it into group 1.
    qzscenemodel* LoadModelWithCollision(const qzstring_path& name, const qzstring_path& dataName,
                                         const qzstring_path& folder, const qzlist<qzstring_path>& textureFolders,
                                         const qzstring_path& soundFolder);
    // Makes the model's visual nodes scene objects and point lights and appends it to the model list and the
    // asked groups (group 0 only with a snapshot). Objects that cannot be made are skipped.
    void AddSceneModel(qzscenemodel* model, uint8_t inGroup0, uint8_t inGroup1, uint8_t makeCubeMap, uint8_t ownModel);
    // Removes its objects and lights, takes it out of every list keeping the others' order and destroys it.
    void RemoveSceneModel(qzscenemodel* model);
    // The scene object of one {node, geometry} pair of a model, recorded in the model's pairs; -1 when it could
    // not be made.
    int32_t AddGraphicsObject(qzgraphics* node, qzxglgeometry_base* geometry, const qzmatrix4d& transform,
                              uint8_t ownModel, bool castsShadow, qzscenemodel& owner);
    int32_t AddBillboard(qzgraphics* node, void* texture, const qzvector3d& size); // -1 when not made

    // Integrates group 0 over count0 steps of step0 and group 1 over count1 steps of step1 (s) from time, which
    // becomes the scene's time; inactive models stand still. Compute thread, never on two threads at once and
    // never during the frame step.
    void StepModels(double time, double step0, int32_t count0, double step1, int32_t count1);

    // Brings what every pass of one view reads up to date, before the shadow, cube and water maps and the view
    // are drawn (once per pilot view, or once per frame in VR): the frame's one light and ambient colour from the
    // sky, or in a photo scenery from the view's photo sphere; then the models' node messages, which the node
    // updates must already see; the visual-node and training-aid objects; and, with the water flag, the water
    // hook. Without a sky and without a valid sphere index the previous light and ambient colour stay. The
    // camera position is kept for the simulator core. Render thread.
    void PreRender(const qzcamera& camera, double simulationTime, uint64_t flags, int32_t photoSphereIndex);

    static constexpr uint64_t kFlagWater = 0x1000; // frame flag: water on

    // The frame's message cycle (qzscene_messages.cpp): every active local model writes its time header (scene
    // time, wallTime s) and its components' records into message_pump; a non-empty frame becomes last_messages,
    // which the network and the recorder read, and is dispatched. Render thread, inside the frame step.
    void WriteModelMessages(double wallTime);
    // Hands every record of the buffer to the first model whose ID is the record's slot (the low 8 bits of its
    // identifier's upper half, minus one); records of no model are skipped. Buffers come from peers and files:
    // a damaged record ends the walk, a record whose size does not fit its kind is ignored, and either gives
    // one log line for the whole buffer.
    void DispatchMessages(const qzmessagepump& buffer);
    void DispatchMessages(const uint8_t* data, uint64_t length);

    uint64_t GetKindListCount(int32_t kindList) const { return kind_lists[kindList].count; }

    qzidpool object_ids{kInitialIds, 0}; // objects, point lights and water; not single-threaded
    qzscene_water* water = nullptr;      // the active water surface; none yet
    qzxglshader_simple_vcolor shader_vcolor;
    qzscene_drawlists debug_drawlists;
    qzlist<qzdebugdraw_vertex, 4> debug_line_vertices; // the overlay's lines and triangles, emptied per batch
    qzxglshader_simple_tex0 shader_tex0;
    uint8_t water_quality[3] = {0, 0, 0}; // refraction, reflection, splash
    qzlist<qzscenemodel*> models;         // in the order added
    qzlist<qzscenemodel*> physics_groups[2];
    qzlist<qzscene_object*> kind_lists[qzscene_object::kKindLists];
    qzlist<qzscene_object*> graphics_objects;
    qzlist<qzscene_object*> training_aid_objects;
    qzlist<qzscene_water*> waters; // in creation order
    qzscene_trees* trees = nullptr;
    qzscene_cloud_cirrus* cloud_cirrus = nullptr;    // owned; none without a cirrus layer
    qzscene_cumulusholder* cumulus_holder = nullptr; // owned; none without a cumulus layer
    uint64_t cirrus_draws = 0; // cirrus sheets drawn or shown from the sky impostor so far; read by the test switch
    qzscene_cloudimage* cloud_image = nullptr;   // owned; made by the first RenderCloudImage that draws
    bool cloud_image_ready = false;              // the image holds the next main view's cumulus field
    qzscene_skyimpostor* sky_impostor = nullptr; // owned; made by the first RenderSkyImpostor that draws
    double sky_impostor_density = 0.0; // the impostor's texels against the view's pixels; 0 draws the sky directly
    bool sky_impostor_ready = false;   // the next main view composes its sky from the impostor
    uint64_t sky_generation = 0;       // counts rebuilds of the sky and the cloud layers

    qzlist<qzscene_object*> id_table; // by ID; null where no object has it
    uint64_t cell_count = 0;          // grid cells in use; 0 = grid to be built
    qzscene_gridcell cells[kMaxCells];
    qzlist<qzscene_cellrecord> cell_entries; // working list of the grid build
    qzscene_drawlists main_drawlists;
    // s of simulation; the compute step writes it while the frame renderer reads it for the wind-field display.
    std::atomic<double> time{0.0};
    qzvector3d light_direction;
    qzlist<qzscene_light> lights; // of the frame; the first one lights the views
    qzvector4d ambient_colour;
    qzscene_shadow* shadow = nullptr;
    bool shadow_single_map = false;  // shadows from one map fitted around the pilot's model, not cascades
    int32_t shadow_split_count = -1; // last given to the shadow set-up; -1 before any
    int32_t shadow_map_size = 2048;  // likewise
    qzscene_cullsettings cull_settings;
    int32_t current_view_id = -1;
    qzmessagepump message_pump{kMessagePumpLimit};
    qzmessagepump last_messages{kMessagePumpLimit};
    qzlist<qzscene_pointlight> point_lights;                    // of the placed models
    qzscene_pointlightrenderer* point_light_renderer = nullptr; // owned; null while point lights are not drawn
    // Per physics group: the integrator's arrays (owned, made on first use) and the components stepped this frame.
    qzscene_integratorstate* group_states[2] = {nullptr, nullptr};
    qzlist<qzuniverse*> group_components[2];
    double last_visibility = 1.0;       // the conditions' visibility last turned into the sky's overcast
    qzscene_sky* sky = nullptr;         // of a 3D scenery; none for a photo scenery or before a load
    qzscene_sphere* sky_dome = nullptr; // likewise; its mesh only
    qzrenderer_mesh star_mesh;          // "stars_vb": four corners a star, six indices
    qztexture_ref sun_texture;          // "texture/sun"; may be missing
    qztexture_ref moon_texture;         // "texture/moon"; may be missing
    qzrenderer_mesh sprite_mesh;        // "sunmoon_vb": one quad, a triangle strip
    qzxglshader_sky_sun_and_moon shader_sun_and_moon;
    qzrenderer_framebuffer global_cube_map;       // "global_cube_map", 128 × 128: the shared environment
    qzscene_sphere* global_cube_sphere = nullptr; // one tile of "texture/cm_color" at 90 km, or none
    qzscene_sunblend* sunblend = nullptr;         // the sun's lens flare (owned); none when its set-up failed
    qzlist<qzscene_photosphere> photo_spheres;    // of a photo scenery, by view index
    qzvector3d prerender_camera_position;         // m, of the last PreRender; read by the simulator core
    // Called after the splash steps of PreRender, once per visible water, only with kFlagWater; unset in the
    // program, a probe for tests.
    qzfunction<void(const qzcamera&, double)> prepare_water;
    // The draw lists and the one light of the water map passes, made on first use.
    qzscene_drawlists water_drawlists;
    bool water_drawlists_made = false;
    qzlist<qzscene_light> water_lights;
    int32_t pilot0_aircraft_id = -1; // the scene-model ID of pilot 0's aircraft; read by the simulator core
    uint32_t photo_sphere_count = 0; // photo_spheres.count, as the object passes take it
    qzxglshader_photosphere_vsm shader_photosphere_vsm;
    qzxglshader_photosphere_rgb shader_photosphere_rgb;
    qzxglshader_photosphere_am shader_photosphere_am;
    // Read by the statistics overlay; rewritten by each Draw.
    uint64_t statistics_draw_entries = 0; // draw entries of the last view
    uint64_t statistics_parts = 0;        // parts of all objects in the kind lists
    int32_t statistics_tree_tiles = 0;    // tree tiles of the last view that drew trees
    uint32_t statistics_trees = 0;        // plants in them
    // Replaces the renderer-mesh making of CreateMeshes when set (tests count the calls through it).
    qzfunction<void(qzxglgeometry&)> create_meshes;

    // Makes the renderer meshes of a geometry's patches with the current renderer (nothing without one); the
    // patches keep their own vertex and index lists, which bounds, scaling and collision still read.
    void CreateMeshes(qzxglgeometry& geometry);

private:
    // The camera, time, light, sky, exposure and tone-mapping values of a view (the main pass adds projection
    // and contrast). Without a sky and photo spheres the previous ambient colour stays.
    void SetViewRenderState(qzrenderer_state* ctx, const qzcamera& camera, qzvector4d& ambient,
                            const qzlist<qzscene_light>& lightList);
    // The overlay's line-vertex list through the current renderer as lines (0) or triangles (1); nothing when it
    // is empty.
    void DrawLineVertices(qzrenderer_state* ctx, uint8_t primitive);
    // Debug markers of the current renderer; nothing without one.
    static void MarkerBegin(const char* text);
    static void MarkerEnd(const char* text);
    // A sky texture by name: clamped both ways, anisotropy up to 16, mipmapped, created at once.
    static qztexture_ref LoadSkyTexture(const qzstring_path& name);
    int32_t AddToList6(qzscene_object* object);
    // Adds a made mesh object (null: allocation failed) to its list; meshes when asked or when the list has no
    // object of the geometry yet. Deletes the object when the scene refuses it.
    int32_t AddMesh(int32_t kindList, qzscene_object* object, bool alwaysMeshes);
    int32_t AddWaterObject(qzxglgeometry* geometry, const qzmatrix4d* matrix); // null geometry: the ocean
    bool SharesGeometry(int32_t kindList, const qzscene_object* object) const;
    void CheckKindLists() const;
    void StepGroup(int32_t group, double step, int32_t count);

    std::atomic<bool> m_Stepping{false};         // guards StepModels against a second thread
    qzlist<qzrenderer_vertex1> m_StreamVertices; // the line-vertex list as the renderer streams it
    qzscene_drawlist m_ModelDrawList;            // DrawSceneModel's entries, storage kept between calls
};
