// The whole frame as the program draws it: the default field with the trainer at 1280 × 720, the aircraft at rest
// before the first click (so the follow camera stands still), through the front end's screen and present passes
// onto a real window. Run it on an X server with OpenGL (make bench-frame starts a private Xvfb with llvmpipe);
// without a display every benchmark reports an error and measures nothing. RCSIM_DATA names another data folder
// (to compare two trees' content); RCSIM_BENCH_KEEP keeps the benchmark's user folder and its log in the temporary
// folder.
//
// qzsim_FrameRenderGlJet draws the jet trainer instead, its throttle key held and the simulation running, so that
// its exhaust trails smoke: its frames are timed alternately with the smoke shown and hidden (Graphics, "Show smoke"),
// the time is that of the frames with smoke, and smoke_ms the difference of the two means, the smoke's cost of a
// frame.
//
// The sky impostor's faces (the sky and far clouds drawn into its cube map) count as impostor_ms; the counters
// impostor_faces_per_s and impostor_refreshes_per_s give how often faces and whole pictures were drawn during the
// timed frames (with the camera at rest, after the warm-up, both should be 0).
//
// Each benchmark is one graphics quality level. Its time is the frame on the render thread, from the front end's
// frame to a finished swap. The counters split the frame into passes, from separate frames that finish the GL work
// at each pass boundary (glFinish brackets): on a software rasteriser the work runs when it is flushed, so a
// bracket measures it, at the price of the overlap the driver would otherwise find between passes.
//
// opaque_ms, the opaque part of the view's pass, is split further by the same brackets: opaque_clear_ms (the pass's
// clear of its targets), opaque_ground_ms, opaque_objects_ms (the scenery's objects), opaque_models_ms (the aircraft
// and placed models), opaque_decals_ms and opaque_fadeout_ms (the objects fading out with distance); what is left,
// the point lights' and the sun's queries and the state changes between the lists, stays in opaque_rest_ms.
// shadow_maps_ms is the depth passes of the shadow maps. opaque_samples_per_pixel counts the samples that passed the
// depth test in those groups (an occlusion query around each) over the window's pixels, sky_samples_per_pixel the
// sky's: with early depth tests a fragment found hidden is not shaded, so their sum against the samples a pixel has (1,
// or the multisample count) tells how many shaded fragments were later covered. With multisampling llvmpipe runs the
// fragment shader even where every sample failed the depth test: there what a draw hides beneath others costs nearly as
// much as what it shows, which the counts do not see and the group times do.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "graphics/procedural/smokegraphics.h"
#include "input/qzcontroller_rc.h"
#include "qzsim_framebench.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_standalone.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kWarmUpFrames = 20; // the cube-map countdown, first uploads and shader builds settle
constexpr int32_t kTimedFrames = 60;
constexpr int32_t kPassFrames = 30;
constexpr int32_t kCountFrames = 4;

enum pass : int32_t
{
    kOther, // the frame and compute steps, culling, recording outside the passes
    kOpaque,
    kSky,
    kClouds, // the cirrus sheet and the cumulus field, its image before the view's pass included
    kTransparent,
    kHdr, // the view's stage after its pass: the multisample resolve and the post chain
    kCompose,
    kPresent,   // the front end's screen pass, its copy to the window and the swap
    kWaterMaps, // the water's reflection and refraction passes
    kWater,     // the water surface in the view's pass
    kTrees,     // the trees of the view and of the shadow depth maps
    kSplash,    // the water splash's add and integrate passes of the models' wave maps
    kImpostor,  // the sky impostor's face of the frame
    kShadowMaps,
    // The opaque part of the view's pass, drawing group by drawing group; kOpaque keeps the rest.
    kOpaqueClear,
    kOpaqueGround,
    kOpaqueObjects,
    kOpaqueModels,
    kOpaqueDecals,
    kOpaqueFadeout,
    kPassCount,
};

constexpr pass kOpaqueFirst = kOpaqueClear;

constexpr const char* kPassNames[kPassCount] = {
    "other_ms",         "opaque_ms",         "sky_ms",           "clouds_ms",        "transparent_ms",
    "hdr_ms",           "compose_ms",        "present_ms",       "water_maps_ms",    "water_ms",
    "trees_ms",         "splash_ms",         "impostor_ms",      "shadow_maps_ms",   "opaque_clear_ms",
    "opaque_ground_ms", "opaque_objects_ms", "opaque_models_ms", "opaque_decals_ms", "opaque_fadeout_ms"};

// The drawing group of a kind list's markers in the view's pass; kOpaque for a list outside the groups.
pass OpaqueGroupOf(int32_t kindList)
{
    switch (kindList)
    {
    case 0:
        return kOpaqueGround;
    case 3:
        return kOpaqueObjects;
    case 6:
        return kOpaqueModels;
    case 4:
    case 7:
        return kOpaqueFadeout;
    default:
        return kOpaque;
    }
}

// The kind list of a marker "qzscene drawkindlist N begin" or "... end" with suffix, -1 for any other marker.
int32_t KindListOf(const char* text, const char* suffix)
{
    constexpr const char* kPrefix = "qzscene drawkindlist ";
    const size_t prefix = std::strlen(kPrefix);
    if (std::strncmp(text, kPrefix, prefix) != 0 || text[prefix] < '0' || text[prefix] > '9' ||
        std::strcmp(text + prefix + 1, suffix) != 0)
    {
        return -1;
    }
    return text[prefix] - '0';
}

// The program's OpenGL renderer that, while timing, finishes the GL work at every pass boundary it sees and adds the
// time since the last boundary to the pass that was drawing.
class passtimer_renderer : public qzrenderer_opengl
{
public:
    // With countSamples the frames count the samples of the groups instead of timing them: the queries would slow
    // what they wrap.
    void StartTiming(bool countSamples = false)
    {
        m_Timing = true;
        m_CountSamples = countSamples;
        m_Section = kOther;
        gl_Finish();
        m_Last = qzsystimer::GetTime();
    }

    void StopTiming()
    {
        Mark(kOther);
        m_Timing = false;
    }

    const std::array<double, kPassCount>& GetTimes() const { return m_Times; } // s, summed

    const std::array<uint64_t, kPassCount>& GetSamples() const { return m_Samples; } // summed

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        const std::string name = passName != nullptr ? passName : "";
        m_InScene = name == "simulator";
        // The map passes draw the scene again: their markers belong to them.
        m_InWaterMaps = name == "reflection" || name == "refraction";
        m_InSplash = name == "water_splash_add" || name == "water_splash_integrate";
        m_InCloudImage = name == "clouds";
        m_InImpostor = name == "sky_impostor";
        m_InShadowMap = name.rfind("shadowmap", 0) == 0;
        Mark(m_InShadowMap    ? kShadowMaps
             : m_InImpostor   ? kImpostor
             : m_InCloudImage ? kClouds
             : m_InSplash     ? kSplash
             : m_InWaterMaps  ? kWaterMaps
             : m_InScene      ? kOpaqueClear
                              : (name == "2d"                                 ? kCompose
                                 : (name == "pm_render" || name == "present") ? kPresent
                                                                              : kOther));
        const bool begun = qzrenderer_opengl::gl_RenderPassBegin(ctx, framebuffer, layer, clearColorFlag, clearDepth,
                                                                 clearStencil, clearColor, viewport, passName);
        if (m_InScene)
        {
            Mark(kOpaque);
        }
        return begun;
    }

    void gl_RenderPassEnd(qzrenderer_state* ctx) override
    {
        if (m_InWaterMaps || m_InSplash || m_InCloudImage || m_InImpostor || m_InShadowMap)
        {
            qzrenderer_opengl::gl_RenderPassEnd(ctx);
            Mark(kOther);
            m_InShadowMap = false;
            m_InWaterMaps = false;
            m_InSplash = false;
            m_InCloudImage = false;
            m_InImpostor = false;
            return;
        }
        // The scene pass's end resolves its samples: the stage's first cost.
        if (m_InScene)
        {
            Mark(kHdr);
            m_InScene = false;
        }
        qzrenderer_opengl::gl_RenderPassEnd(ctx);
    }

    void gl_DebugMarkerBegin(const char* text) override
    {
        const int32_t kindList = KindListOf(text, " begin");
        if (m_InWaterMaps || m_InImpostor || m_InShadowMap)
        {
            // Inside the map passes every step counts to them.
        }
        else if (kindList >= 0 && m_Section == kOpaque)
        {
            Mark(OpaqueGroupOf(kindList));
        }
        else if (std::strcmp(text, "qzscene drawobjects decals begin") == 0)
        {
            Mark(kOpaqueDecals);
        }
        else if (std::strcmp(text, "qzscene drawtrees begin") == 0)
        {
            m_BeforeTrees = m_Section;
            Mark(kTrees);
        }
        else if (std::strcmp(text, "qzscene drawwater begin") == 0)
        {
            Mark(kWater);
        }
        else if (std::strcmp(text, "qzscene drawskydome begin") == 0)
        {
            Mark(kSky);
        }
        else if (std::strcmp(text, "qzscene render clouds begin") == 0)
        {
            Mark(kClouds);
        }
        else if (std::strcmp(text, "qzscene drawobjects transparent begin") == 0 ||
                 std::strcmp(text, "qzscene drawobjects transparent atc begin") == 0)
        {
            Mark(kTransparent);
        }
        qzrenderer_opengl::gl_DebugMarkerBegin(text);
    }

    void gl_DebugMarkerEnd(const char* text) override
    {
        qzrenderer_opengl::gl_DebugMarkerEnd(text);
        if (m_InWaterMaps || m_InImpostor || m_InShadowMap)
        {
            return;
        }
        if (m_Section >= kOpaqueFirst &&
            (KindListOf(text, " end") >= 0 || std::strcmp(text, "qzscene drawobjects decals end") == 0))
        {
            Mark(kOpaque);
        }
        else if (std::strcmp(text, "qzscene drawtrees end") == 0)
        {
            Mark(m_BeforeTrees);
        }
        else if (std::strcmp(text, "qzscene drawwater end") == 0 || std::strcmp(text, "qzscene drawskydome end") == 0 ||
                 std::strcmp(text, "qzscene render clouds end") == 0 ||
                 std::strcmp(text, "qzscene drawobjects transparent end") == 0 ||
                 std::strcmp(text, "qzscene drawobjects transparent atc end") == 0)
        {
            Mark(kOpaque);
        }
    }

    int32_t gl_SwapBuffer() override
    {
        const int32_t result = qzrenderer_opengl::gl_SwapBuffer();
        Mark(kOther);
        return result;
    }

private:
    void Mark(pass next)
    {
        if (m_Timing)
        {
            if (m_Counting)
            {
                qzgl().glEndQuery(GL_SAMPLES_PASSED);
            }
            gl_Finish();
            const double now = qzsystimer::GetTime();
            m_Times[m_Section] += m_CountSamples ? 0.0 : now - m_Last;
            m_Last = now;
            if (m_Counting)
            {
                GLuint samples = 0;
                qzgl().glGetQueryObjectuiv(m_Query, GL_QUERY_RESULT, &samples);
                m_Samples[m_Section] += samples;
            }
            // The point lights' and the sun's own queries lie outside the counted groups.
            m_Counting = m_CountSamples && (next == kSky || (next > kOpaqueFirst && next < kPassCount));
            if (m_Counting)
            {
                if (m_Query == 0)
                {
                    qzgl().glGenQueries(1, &m_Query);
                }
                qzgl().glBeginQuery(GL_SAMPLES_PASSED, m_Query);
            }
        }
        m_Section = next;
    }

    bool m_Timing = false;
    bool m_InScene = false;
    bool m_InWaterMaps = false;
    bool m_InSplash = false;
    bool m_InCloudImage = false; // the cumulus field's image before the view's pass
    bool m_InImpostor = false;   // a face of the sky impostor
    bool m_InShadowMap = false;  // a layer of the shadow maps
    pass m_Section = kOther;
    pass m_BeforeTrees = kOther; // where the trees' markers return to
    double m_Last = 0.0;         // s
    std::array<double, kPassCount> m_Times{};
    std::array<uint64_t, kPassCount> m_Samples{};
    GLuint m_Query = 0;
    bool m_CountSamples = false;
    bool m_Counting = false; // m_Query runs over the section
};

struct frame_figures
{
    double processor = 0.0;                     // s, over the timed frames
    std::vector<double> frames;                 // s each
    std::vector<double> frames_without_smoke;   // s each; the jet's run only
    int32_t smoke_particles = 0;                // drawn at the end of the timed frames; the jet's run only
    std::array<double, kPassCount> passes{};    // s, summed over the pass frames
    std::array<uint64_t, kPassCount> samples{}; // samples passed, summed over the counting frames
    double timed = 0.0;                         // s, the timed frames' wall-clock time
    uint64_t impostor_faces = 0;                // drawn during the timed frames
    uint64_t impostor_refreshes = 0;            // pictures completed during the timed frames
    std::string error;
};

// As the first click and a held W: the simulation runs and pilot 0's throttle climbs to full.
bool StartJet(frame_figures& out)
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    qzcontroller_rc* controller = pilot != nullptr ? pilot->GetController() : nullptr;
    if (controller == nullptr || controller->OnKeyDown('W', 0, -2) == 0)
    {
        out.error = "no throttle key on pilot 0's controller";
        return false;
    }
    qzsim_frame::Get().paused = false;
    smokegraphics_ShowAll();
    return true;
}

// Starts the simulator at the quality level over a fresh user folder and draws its frames; without trees the
// settings switch them off. Render thread.
void DrawFrames(int32_t level, bool trees, const std::string& userFolder, frame_figures& out, bool jet = false,
                const char* scenery = nullptr)
{
    passtimer_renderer renderer;
    if (!renderer.Init(false))
    {
        out.error = "no OpenGL context";
        return;
    }
    qzrenderer::SetCurrent(&renderer);
    {
        qzsim_standalone program(
            userFolder, kFrameBenchWidth, kFrameBenchHeight,
            [level, trees, jet, scenery](module_config& config)
            {
                config.Write(
                    [level, trees](qzsettings_sim& settings)
                    {
                        settings.graphics_quality = level;
                        settings.graphics_trees_enabled = trees;
                    });
                if (scenery != nullptr)
                {
                    qzsim::GetSettings().scenery = qzstring::ConstructFromChars(256, scenery);
                }
                if (jet)
                {
                    qzsettings_model& aircraft = qzsim::GetSettings().model_settings0;
                    aircraft.model = qzstring("jettrainer");
                    aircraft.model_geometry = qzstring("jettrainer");
                    aircraft.model_config = qzstring("jettrainer");
                }
            },
            [](module_config* config) { return std::make_unique<qzsim_framebench_renderhost>(config); });

        qzsim_framebench_stepper frame(program);
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kWarmUpFrames); ++i)
        {
            frame();
            // The first frame shows the mouse-steering hint and pauses, as the program waits for the first click.
            if (jet && i == 0 && !StartJet(out))
            {
                return;
            }
        }
        renderer.gl_Finish();
        const std::array<uint64_t, 2> impostorBefore = qzsim_FrameBenchImpostorCounts();
        const double timedStart = qzsystimer::GetTime();
        const double processorStart = qzsim_FrameBenchProcessTime();
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kTimedFrames) * (jet ? 2 : 1); ++i)
        {
            // The jet's frames alternate between the smoke shown and hidden, so that the aircraft's way down the
            // runway weighs on both alike; a shown trail is placed again by the frame's own messages.
            const bool withSmoke = !jet || i % 2 == 0;
            if (jet)
            {
                if (withSmoke)
                {
                    smokegraphics_ShowAll();
                }
                else
                {
                    smokegraphics_HideAll();
                }
            }
            const double start = qzsystimer::GetTime();
            frame();
            renderer.gl_Finish();
            (withSmoke ? out.frames : out.frames_without_smoke).push_back(qzsystimer::GetTime() - start);
            if (jet && withSmoke)
            {
                int32_t drawn = 0;
                for (const smokegraphics* trail : smokegraphics::GetAll())
                {
                    drawn += trail->GetDrawnCount();
                }
                out.smoke_particles = std::max(out.smoke_particles, drawn);
            }
        }
        out.processor = qzsim_FrameBenchProcessTime() - processorStart;
        out.timed = qzsystimer::GetTime() - timedStart;
        const std::array<uint64_t, 2> impostorAfter = qzsim_FrameBenchImpostorCounts();
        out.impostor_faces = impostorAfter[0] - impostorBefore[0];
        out.impostor_refreshes = impostorAfter[1] - impostorBefore[1];
        smokegraphics_ShowAll();
        renderer.StartTiming();
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kPassFrames); ++i)
        {
            frame();
        }
        renderer.StopTiming();
        renderer.StartTiming(true);
        for (int32_t i = 0; i < qzsim_FrameBenchFrames(kCountFrames); ++i)
        {
            frame();
        }
        renderer.StopTiming();
        out.passes = renderer.GetTimes();
        out.samples = renderer.GetSamples();
    }
    qzrenderer::SetCurrent(nullptr);
}

double MeanOf(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double v : values)
    {
        sum += v;
    }
    return values.empty() ? 0.0 : sum / double(values.size());
}

// One frame of the program at the quality level range(0), with the trainer or the jet trainer, with or without trees.
void RunFrameBenchmark(benchmark::State& state, bool jet, bool trees = true, const char* scenery = nullptr)
{
    frame_figures figures;
    if (!qzsim_FrameBenchPlay(
            state, false, "no X display with OpenGL (run it through make bench-frame)", figures.error, figures.frames,
            [&](const std::string& user) { DrawFrames(int32_t(state.range(0)), trees, user, figures, jet, scenery); }))
    {
        return;
    }
    for (int32_t i = 0; i < kPassCount; ++i)
    {
        state.counters[kPassNames[i]] = figures.passes[i] * 1000.0 / qzsim_FrameBenchFrames(kPassFrames);
    }
    // opaque_ms stays the whole opaque part, its groups included.
    state.counters["opaque_rest_ms"] = state.counters["opaque_ms"];
    uint64_t opaqueSamples = 0;
    for (int32_t i = kOpaqueFirst; i < kPassCount; ++i)
    {
        state.counters["opaque_ms"] = state.counters["opaque_ms"] + state.counters[kPassNames[i]];
        opaqueSamples += figures.samples[i];
    }
    const double pixels = double(kFrameBenchWidth) * kFrameBenchHeight * qzsim_FrameBenchFrames(kCountFrames);
    state.counters["opaque_samples_per_pixel"] = double(opaqueSamples) / pixels;
    state.counters["sky_samples_per_pixel"] = double(figures.samples[kSky]) / pixels;
    double passTotal = 0.0;
    for (const double seconds : figures.passes)
    {
        passTotal += seconds;
    }
    state.counters["cpu_ms"] =
        figures.processor * 1000.0 / double(figures.frames.size() + figures.frames_without_smoke.size());
    state.counters["bracketed_ms"] = passTotal * 1000.0 / qzsim_FrameBenchFrames(kPassFrames);
    qzsim_FrameBenchSetImpostorCounters(state, figures.impostor_faces, figures.impostor_refreshes, figures.timed);
    if (jet)
    {
        state.counters["smoke_ms"] = (MeanOf(figures.frames) - MeanOf(figures.frames_without_smoke)) * 1000.0;
        state.counters["smoke_particles"] = figures.smoke_particles;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void qzsim_FrameRenderGl(benchmark::State& state)
{
    RunFrameBenchmark(state, false);
}

// The jet trainer at full throttle, its exhaust smoking.
void qzsim_FrameRenderGlJet(benchmark::State& state)
{
    RunFrameBenchmark(state, true);
}

// The trainer with the trees switched off: what the trees cost the frame.
void qzsim_FrameRenderGlNoTrees(benchmark::State& state)
{
    RunFrameBenchmark(state, false, false);
}

// The trainer on the photo field: the panorama's tiles and the hidden meshes' shadow passes instead of terrain.
void qzsim_FrameRenderGlPhoto(benchmark::State& state)
{
    RunFrameBenchmark(state, false, true, "photo-field");
}
} // namespace

BENCHMARK(qzsim_FrameRenderGl)
    ->DenseRange(0, 3)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(qzsim_FrameRenderGlJet)
    ->DenseRange(0, 1)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(qzsim_FrameRenderGlNoTrees)->Arg(1)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(qzsim_FrameRenderGlPhoto)
    ->DenseRange(0, 1)
    ->Iterations(kTimedFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
