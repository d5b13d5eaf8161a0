#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "sim/qzscene2d.h"
#include "sim/qzsimextraslistener.h"
#include "xgl/shaders/gui/qzxglshader_gui_blend.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>
#include <vector>

class qzpaint;
class qzrenderer;
class qzscene;
class qzscenemodel;
class qzshell_painter;
class qzsimscreenview;
class qzsoundinstance;

// The simulator's long-lived rendering resources and shared objects: the instruments' 2D painter, command-buffer
// records, fonts, shaders, the 2D composition target, crash sounds, mouse-marker textures and the extras listener,
// plus the auxiliary (launch aid) models start-up places. One exists while the flight module is loaded, reached
// through GetCurrent. Every resource may be missing (a file not found, an allocation that failed): users check
// before drawing with it. Built, used and released on the render thread.
class qzsim_main
{
public:
    // Record indices, in the order of the records.
    enum : int32_t
    {
        kMmrr = 0,
        kCubeMaps,
        kCameraView,
        kLightCulling,
        kShadowMaps,
        kSceneRendering,
        kVr,
        k2d,
        kAll,
        kRecordCount,
    };

    static constexpr int32_t kAuxiliaryModelCount = 5;

    // Auxiliary model indices, in the order start-up loads them.
    enum : int32_t
    {
        kRope = 0,
        kWinch,
        kWinchLarge,
        kPulley,
        kLauncher,
    };

    struct commandbuffer_record
    {
        std::unique_ptr<qzrenderer_commandbuffer> buffer;
        qzstring_u8 name;
    };

    struct auxiliary_model
    {
        qzscenemodel* model = nullptr; // owned by the scene
        int32_t id = -1;               // its scene-model id; -1 none
    };

    // Builds every member; windowWidth x windowHeight sizes the composition target.
    qzsim_main(int32_t windowWidth, int32_t windowHeight);
    qzsim_main(const qzsim_main&) = delete;
    qzsim_main& operator=(const qzsim_main&) = delete;
    ~qzsim_main();

    // Frees every member; safe to call twice. Auxiliary models still in the scene are removed from it.
    void Release();

    // Whether the renderer records command lists for later replay (the explicit-command-buffer back end).
    static bool RecordsCommandLists(const qzrenderer& renderer);
    // The record names in record order, and the command-list names ("" for the record that has none).
    static const char* GetRecordName(int32_t index);
    static const char* GetCommandListName(int32_t index);

    static qzsim_main* GetCurrent();
    static void SetCurrent(qzsim_main* main); // not owned

    // The instruments' painter; null without the painter hooks (qzsim_painterhooks) or when it could not be made.
    qzpaint* GetPainter() const { return m_Painter; }

    // The same painter as the dial windows draw with it; null without the wrap hooks or without painter.
    qzshell_painter* GetShellPainter() const { return m_ShellPainter; }

    std::vector<std::unique_ptr<qzsimscreenview>> views; // one a screen region, built by the frame renderer
    int32_t split_mode = -1;
    std::unique_ptr<qzscene2d> scene_2d;
    qzxglshader_simple_tex0 shader_textured;
    qzxglshader_simple_vcolor shader_coloured;
    std::unique_ptr<qzscene2d> scene_2d_second; // released only
    qzxglshader_gui_blend shader_gui_blend;
    commandbuffer_record records[kRecordCount];
    qzsoundinstance* sound_crash_ground = nullptr;
    qzsoundinstance* sound_crash_water = nullptr;
    std::unique_ptr<qzrenderer_font> font_console;
    std::unique_ptr<qzrenderer_font> font_normal;
    std::unique_ptr<qzrenderer_font> font_big;
    std::unique_ptr<qzrenderer_font> font_unused;
    qztexture_ref mouse_cross;
    qztexture_ref mouse_circle;
    qzxglshader_simple_vcolor shader_coloured_second; // constructed, not loaded
    qzrenderer_mesh mesh;
    std::unique_ptr<qzsimextraslistener> extras_listener;
    void* vr = nullptr; // the VR system, not owned; null without headset
    uint8_t hdr_option = 1;
    qzscene* scene = nullptr; // where the auxiliary models were placed, not owned
    auxiliary_model auxiliary_models[kAuxiliaryModelCount];
    qzscenemodel* winch_in_use = nullptr; // the winch or the large winch while one is set up; not owned
    uint8_t launcher_in_use = 0;          // the launcher holds (or has just thrown) an aircraft
    double launch_time = 0.0;             // s of simulation time, when the last hand launch started
    void* startup_state = nullptr;
    uint8_t startup_flag = 0;

private:
    // Frees any painter, then makes one with the display font for "en" through the installed hooks.
    void ReplacePainter();
    void ReleasePainter();
    void CreateCommandLists(qzrenderer& renderer);
    void LoadFonts();
    void LoadSounds();
    void LoadMarkers();

    qzpaint* m_Painter = nullptr; // owned, freed by m_DestroyPainter
    // The destroy hook installed when the painter was made: the one that matches its maker, whatever is installed
    // by the time it goes.
    void (*m_DestroyPainter)(qzpaint* painter) = nullptr;
    qzshell_painter* m_ShellPainter = nullptr; // owned, freed by m_Unwrap before the painter
    void (*m_Unwrap)(qzshell_painter* view) = nullptr;
};
