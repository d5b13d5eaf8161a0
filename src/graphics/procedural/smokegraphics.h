#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/procedural/customgraphics.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzscene_object;

// What one smoke particle's billboard shows: tint (o, o, o, e) and colour all zero hide it.
struct smokegraphics_particle
{
    qzvector3d position; // m, world
    double width = 0.0;  // m
    double height = 0.0; // m
    double angle = 0.0;  // degrees
    qzvector4d tint;     // opacity three times, then density
    qzvector4d colour;
    bool shown = true;
};

// How a smoke node reaches the scene's billboard objects, which live in a library above it: the scene installs
// its implementation; without one the node keeps its particles to itself. Render thread.
class smokegraphics_billboards
{
public:
    virtual ~smokegraphics_billboards() = default;

    // The billboard takes every value of the particle; moved: its position changed, so its transform is refreshed.
    virtual void Apply(qzscene_object* billboard, const smokegraphics_particle& particle, bool moved) const = 0;

    static const smokegraphics_billboards* Get();
    static void Set(const smokegraphics_billboards* billboards); // not owned
};

// The smoke trail of a model as camera-facing particles: the emitter's 40 trail points (positions, radii, angles,
// densities, opacities, then the chain links with the particle counts) become up to 8 particles per point along a
// Catmull–Rom curve through the points, each a scene billboard with a texture, an extra rotation and an offset
// along the curve chosen once at set-up. A global switch hides and shows every trail. Builds no mesh of its own.
// Owned by its model; the scene's per-frame thread, like the global list and switch.
class smokegraphics : public customgraphics
{
public:
    QZ_DECLARE_TYPE(smokegraphics, customgraphics, "smokegraphics");

    static constexpr int32_t kPoints = 40;           // N
    static constexpr int32_t kParticlesPerPoint = 8; // M
    static constexpr int32_t kParticles = kPoints * kParticlesPerPoint;
    static constexpr int32_t kMaxTextures = 4;
    // The screen a trail may cover, in squares of the view's height, its particles' areas summed (overdraw counts):
    // what a thick trail seen from the side covers, a little less than a 16:9 view.
    static constexpr double kScreenShareLimit = 1.5;

    smokegraphics(); // joins the global list
    ~smokegraphics() override;

    qztype& GetObjectType() const override;
    qzrenderer_mesh* GetBillboardMesh() override;
    // Takes the six messages; a payload shorter than its block or chain indexes of N or more are ignored (the
    // latter with one warning per node). The chain message places the particles.
    bool HandleMessage(const qzgraphics_message& message) override;
    // Sizes the lists, makes the quad, loads the textures and draws every particle's random values.
    void SetUp(const qzstring& modelFolder) override;
    void UpdateTransform() override; // nothing: the billboards carry world positions
    // One billboard entry per particle with its chosen texture; no geometry entry.
    void RegisterGeometryUsers(qzmodel& model) override;

    // Places the particles from the last messages; then, with a viewer set, leaves out the biggest on screen until
    // the trail covers at most kScreenShareLimit, however near the camera it passes.
    void UpdateParticles();
    // Particles shown with a tint or colour: what the trail draws now.
    int32_t GetDrawnCount() const;
    // What they cover of the viewer's view, in squares of its height, summed; 0 without a viewer.
    double GetDrawnScreenShare() const;

    int32_t GetTextureCount() const { return m_TextureCount; }

    const qztexture_ref& GetTexture(int32_t slot) const { return m_Textures[slot]; }

    const qzlist<double>& GetRandomAngles() const { return m_RandomAngles; }

    const qzlist<double>& GetJitter() const { return m_Jitter; }

    const qzlist<int32_t>& GetTextureChoice() const { return m_TextureChoice; }

    const smokegraphics_particle& GetParticle(int32_t k) const { return m_Particles[k]; }

    const qzlist<qzscene_object*>& GetBillboards() const { return m_Billboards; }

    // Tests may place particles from chosen values.
    void SetJitter(int32_t k, double jitter) { m_Jitter[k] = jitter; }

    static const qzlist<smokegraphics*>& GetAll();
    static bool IsSmokeOff();
    // The share of the viewer's view (in squares of its height) that a particle of that size at that place covers;
    // 0 without a viewer.
    static double ScreenShare(const qzvector3d& position, double size);

    qzstring m_TextureName1;
    qzstring m_TextureName2;
    qzstring m_TextureName3;
    qzmessagepumpid m_PositionsID;
    qzmessagepumpid m_AnglesID;
    qzmessagepumpid m_DensitiesID;
    qzmessagepumpid m_RadiiID;
    qzmessagepumpid m_OpacitiesID;
    qzmessagepumpid m_InterpolationsID;
    qzvector4d m_Color = {1.0, 1.0, 1.0, 1.0};

private:
    friend void smokegraphics_HideAll();
    friend void smokegraphics_ShowAll();

    void Clear(int32_t k);
    void SetShown(int32_t k, bool shown);
    bool TakeInterpolations(const qzgraphics_message& message);
    void LimitScreenShare();

    qzlist<uint8_t> m_Counts;   // particles between point i and its next point
    qzlist<uint8_t> m_Next;     // i itself at the trail's end
    qzlist<uint8_t> m_Previous; //
    qzlist<qzvector3d> m_Positions;
    qzlist<double> m_Radii;  // m
    qzlist<double> m_Angles; // rad
    qzlist<double> m_Densities;
    qzlist<double> m_Opacities;
    qzlist<double> m_RandomAngles; // rad, per particle
    qzlist<double> m_Jitter;       // share of a step, per particle
    qzlist<int32_t> m_TextureChoice;
    qzlist<smokegraphics_particle> m_Particles;
    qzlist<qzscene_object*> m_Billboards; // not owned; written by the scene
    qzrenderer_mesh m_QuadMesh;           // "smoke"
    qztexture_ref m_Textures[kMaxTextures];
    int32_t m_TextureCount = 1;
    bool m_WarnedIndexes = false;
};

// The global switch over every live smoke node: hidden at once; shown again from each node's next chain message.
void smokegraphics_HideAll();
void smokegraphics_ShowAll();
// The camera the trails are drawn for (world position, and the height of its view window at distance 1: twice the
// tangent of half the vertical field of view), set once a frame; the next placement limits each trail's share of
// that view. A height of 0 sets none (the start, tests): nothing is limited.
void smokegraphics_SetViewer(const qzvector3d& position, double windowHeight);
