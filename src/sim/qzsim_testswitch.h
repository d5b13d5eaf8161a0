#pragma once
#include "sim/qzsim_framefigures.h"

#include <cstdint>
#include <string>

class qzcamera;
class qzscene;
class qzscenery;
class qzscenemodel;
struct qzvector3d;

// The program's test switch, which a smoke test sets through the environment: "1" logs once a second of the
// shell's clock the simulation time, pilot 0's aircraft position, the window pixel it is seen at and the frame
// figures of the last whole second (frame rate, mean frame-step, compute-step and render durations); "hide" does
// the same and keeps that aircraft undrawn, so a capture shows what lies behind it. Both also log the GUI's pointer
// and mark the frames the window shows, so that a test captures only what is on it. The program sets the mode once at
// start; the frame step reports each frame, the renderer notes the pointer and the shell each presented frame.
// Render thread.
class qzsim_testswitch
{
public:
    enum class mode
    {
        off,
        log,
        hide,
        layout, // log, and tour every in-flight window for the layout check, then quit
    };

    static qzsim_testswitch& Get();

    // "1" → log, "hide" → hide, "layout" → layout; null or empty → off; any other text → off with a warning naming it.
    static mode Parse(const char* value);
    // The pixel of a world point in a window of that size through the camera: x to the right, y down from the
    // top-left corner. False when the point lies behind the camera or the window is empty.
    static bool Project(const qzcamera& camera, const qzvector3d& point, int32_t width, int32_t height, double& x,
                        double& y);

    void SetMode(mode newMode);

    mode GetMode() const { return m_Mode; }

    // Once per frame step, after the step: in hide mode the aircraft is kept invisible; a line is logged when
    // clock lies at least 1 s past the last line. aircraft may be null (no line names a position then); camera
    // may be null, and is not used before a view of pilot 0 has been drawn (the pixel is not known then: the
    // first frame step runs before any view has set its window).
    // view: the id of pilot 0's active view, logged as " view=<id>"; model: the folder of pilot 0's aircraft, logged
    // after it as " model=<folder>". Null: not logged. playback: the model a recording plays on, logged last as
    // " playback=<x y z>" while it plays. The frame figures end in " cirrus=1" when the scene drew a cirrus sheet
    // since the last line, else " cirrus=0", then " cumulus=<visible>/<active tiles>" of the last frame while the
    // scene has a cumulus field. With an aircraft in a scene with water the line also carries
    // " splash=<n>", the water contacts its splash drew since the last line.
    void Report(double clock, double simulationTime, qzscenemodel* aircraft, const qzcamera* camera, int32_t width,
                int32_t height, const qzsim_framefigures::second& figures = {}, const char* view = nullptr,
                const char* model = nullptr, const qzscenemodel* playback = nullptr);

    // Once per loaded scenery, at the first frame step after a view of pilot 0 was drawn: "test movable <name>
    // window=<x> <y>" for every movable object of the scenery that the scene holds, at the middle of its drawn parts
    // ("window=none" when that lies behind the camera or no camera is given), so that a test finds it on a capture.
    void ReportMovableObjects(const qzscene* scene, const qzcamera* camera, int32_t width, int32_t height);

    // The process's memory by owner, logged as "test memory <when> resident=…MB anonymous=…MB counted=…MB
    // textures=…MB pixels=…MB files=…MB shader_compiler=…MB driver=…MB render_targets=…MB gui_atlases=…MB
    // fonts=…MB device_buffers=…MB recordings=…MB texts=…MB other_anonymous=…MB" (anonymous memory holds the
    // counted heap, the textures' pixels and the driver's own heap; files the code; the owners are
    // qzsim_memoryowners', other_anonymous what the anonymous memory holds beyond the counted heap and the driver's
    // textures and buffers). Report logs it with its first line ("start") and once more kMemoryFlightDelay later
    // ("flight").
    static void LogMemory(const char* when);
    static constexpr double kMemoryFlightDelay = 10.0; // s of the shell's clock

    // The frame renderer has drawn a view of pilot 0, so its camera has a window from now on.
    void NoteViewDrawn() { m_ViewDrawn = true; }

    // The GUI has drawn the frame's pointer: drawn false when it was left out, opaque false while it fades; x, y
    // the hot spot in window pixels from the top-left corner. Changes are logged as "test pointer shown x y" (opaque
    // at a new place), "test pointer fading" and "test pointer hidden", each before its frame is on the window.
    void NotePointer(bool drawn, bool opaque, int32_t x, int32_t y);
    // The window shows the frame just drawn, at clock (s of the shell's clock): after a frame that logged anything,
    // and after those that follow it, at least two and all within 0.6 s, this logs "test frame shown", so a test
    // that read a state line before it knows the window shows that state.
    void NoteFramePresented(double clock);

    // Forgets when the last line was logged, that a view was drawn, the pointer and the marks; for tests.
    void Reset();

private:
    // Whether the current scene drew a cirrus sheet since the last call.
    bool TakeCirrusDrawn();
    // " splash=<n>" for the aircraft: its contacts drawn since the previous line, all of them for a new aircraft.
    std::string SplashText(const qzscenemodel& aircraft);

    enum class pointer
    {
        unknown,
        shown,
        fading,
        hidden,
    };

    mode m_Mode = mode::off;
    double m_LastLine = -1.0;  // s of the shell's clock; negative: none yet
    double m_FirstLine = -1.0; // s of the shell's clock; negative: none yet
    int32_t m_MemoryLines = 0;
    bool m_ViewDrawn = false;
    pointer m_Pointer = pointer::unknown;
    int32_t m_PointerX = 0; // window pixels of the last opaque pointer logged
    int32_t m_PointerY = 0;
    uint64_t m_LogLength = 0; // the log buffer's length and restarts at the last frame line
    uint64_t m_LogRestarts = 0;
    int32_t m_FramesToMark = 0; // frames still marked though they logged nothing
    double m_LoggedAt = -1.0;   // s of the shell's clock at the last frame that logged; negative: none yet
    const qzscenery* m_MovablesLogged = nullptr; // the scenery whose movable objects were logged; not owned
    uint64_t m_CirrusDraws = 0;                  // the scene's cirrus draw count at the last line
    const qzscenemodel* m_SplashModel = nullptr; // the aircraft of the last splash count; not owned, only compared
    int32_t m_SplashModelId = -1;
    uint64_t m_SplashCount = 0; // its contacts drawn at the last line
};
