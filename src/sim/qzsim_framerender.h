#pragma once
#include "core/numerics/qz_time_utc.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguilayoutcheck.h"

#include <cstdint>
#include <vector>

class rcsim_vrholder;
class qzrenderer;
class qzrenderer_state;
class qzscene;
class qzsim_main;
class qzsim_renderhost;

// Draws one frame of the flight module into the main object's command buffers and leaves the composed picture
// in its composition target "scene_2d": layout and views, the scene state of the frame (pass flags, haze, sun
// and moon), each view's scene pass into its HDR stage, the cube-map countdown, the 2D composition with the GUI
// and the frame-rate text, and the replay of every buffer through "cb_all". It runs on the render thread right
// after the frame step, while the compute step integrates the physics: it reads model poses without a lock and
// changes nothing the compute step reads. One instance (Get).
class qzsim_framerender
{
public:
    // Scene pass flags (their bits are the scene's).
    static constexpr uint64_t kPassFlags = 0x57afcff;
    static constexpr uint64_t kPassFlagsPhoto = 0x50a0cff;
    static constexpr uint64_t kPassPhysicsInfo = 0x2020000000;
    static constexpr uint64_t kPassLensFlare = 0x2000000;
    // Where and when the sun and moon stand: the day of the year is fixed, the hour follows the time of day.
    static constexpr double kLongitude = 8.0; // degrees east
    static constexpr double kLatitude = 47.0; // degrees north
    static constexpr int32_t kCubeMapDelay = 3;
    // How far the simulated date may move on before the cube maps are drawn again (s).
    static constexpr double kCubeMapDateStep = 244.0;

    // The frame-rate text as the composition draws it.
    struct frame_rate_text
    {
        qzstring text;
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float x = 0.0f; // pixels from the left; the text sits on y = 0
    };

    static qzsim_framerender& Get();

    // Not owned; null: every collaborator absent.
    void SetHost(qzsim_renderhost* newHost) { m_Host = newHost; }

    // Records and submits the frame; returns the time it took (s), also kept in render_time. time and frameTime
    // are the values the flight module gives the frame step. vr: the front end's VR holder, null without
    // headset. Without a main object or a renderer nothing is drawn.
    double Render(double time, double frameTime, rcsim_vrholder* vr);

    // Forgets the last layout, so the next frame lays out again.
    void ResetLayout();

    static uint64_t ComputePassFlags(bool photoScenery, bool physicsInfo, bool lensFlare);
    // rate: frames per second; hashWidth: the advance of '#' in the font; the text ends 4 pixels from the right.
    static frame_rate_text ChooseFrameRateText(double rate, float hashWidth, int32_t windowWidth);
    // One frame of a pilot's cube-map countdown: 1, 2, 3 count down, anything else becomes 0.
    static int32_t CountDownCubeMap(int32_t value);
    // The date and hour the sun and moon are placed for at a time of day (0..1).
    static qz_time_utc ComputeSunDate(double timeOfDay);

    // What the last composition drew over the GUI's windows (window pixels, y up), for the layout check.
    const std::vector<qzguilayoutoverlay>& GetGuiOverlays() const { return m_GuiOverlays; }

    double render_time = 0.0;      // s, of the last frame; read by the statistics overlay
    uint64_t pass_flags = 0;       // of the last frame
    uint64_t cube_map_renders = 0; // aircraft cube maps rendered so far

private:
    // Follows the window size and content scale; true when either changed since the last layout.
    bool UpdateLayout(qzsim_main& main, int32_t width, int32_t height, double scale);
    // True when it made the views, and their targets, anew.
    bool UpdateViewList(qzsim_main& main, bool layoutChanged, int32_t width, int32_t height, double scale);
    void UpdateLighting(qzscene* scene);
    // The headset's eyes into their targets (cb_vr); nothing without a VR system. With drawsImpostor (no desktop view
    // this frame) the head's camera draws the sky impostor's face of the frame; the eyes compose from it when they
    // stand near enough to where its picture was drawn.
    void RecordVrEyes(qzsim_main& main, qzrenderer& renderer, qzscene* scene, double time, double frameTime,
                      rcsim_vrholder* vr, bool drawsImpostor);
    void RecordViews(qzsim_main& main, qzrenderer& renderer, qzscene* scene, double time, double frameTime);
    // The four lines that tell how to fly with a headset, while the simulation is paused in VR.
    void DrawVrHints(qzsim_main& main, qzrenderer& renderer, qzrenderer_state* ctx, int32_t width);
    void CountDownCubeMaps(qzscene* scene);
    void Compose(qzsim_main& main, qzrenderer& renderer, int32_t width, int32_t height);
    // One view over the whole window with an image of the composition's size, on a back end whose targets share the
    // window's bottom-left origin: the image is copied into the composition target pixel for pixel, without a draw.
    // False (nothing copied) otherwise.
    static bool CopyViewImage(qzsim_main& main, qzrenderer& renderer, int32_t width, int32_t height);
    // The frame-rate text; overGui: drawn over the windows, so its place joins the GUI overlays.
    void DrawFrameRate(qzsim_main& main, qzrenderer& renderer, qzrenderer_state* ctx, int32_t width, bool overGui);
    void Submit(qzsim_main& main, qzrenderer& renderer);
    qzsim_renderhost& Host() const; // the installed host, else one answering "absent" throughout

    qzsim_renderhost* m_Host = nullptr;
    bool m_LaidOut = false; // the remembered layout below is valid
    int32_t m_LayoutWidth = 0;
    int32_t m_LayoutHeight = 0;
    double m_LayoutScale = 0.0;
    qz_time_utc m_CubeMapDate;   // the simulated date of the last cube-map refresh
    bool m_CubeMapDated = false; // m_CubeMapDate holds one
    std::vector<qzguilayoutoverlay> m_GuiOverlays;
};
