#pragma once
#include "core/memory/qzlist.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzxglvertexformat.h"
#include "shell/loadscreen.h"
#include "shell/qzshell_frontend.h"
#include "shell/rcsim_statistics.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/textures/qzrenderer_font.h"
#include "xgl/textures/qztexture_ref.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>

class rcsim_frontend_services;
class rcsim_vrholder;
class module_config;
class qzprogrammodule;
class qzprogrammodule_registry;
class qzrenderer_mesh;
class qzrenderer_state;
class qzsysasm_stickmover;
class qzsyssound;
struct rcsim_menu_request;

// The program's front end on the render thread: every frame is drawn into the offscreen screen framebuffer
// "main_render" and copied onto the window by a full-screen quad in the pass "present". The stages owned by
// libraries above the shell (sound, painter, statistics overlay, screenshots, VR) are hooks that do nothing
// here; the program overrides them. Render thread, except SetPrimaryScreenWidth (window thread at start).
class rcsim_frontend : public qzshell_frontend
{
public:
    // Frames only: no configuration, the stand-in services.
    explicit rcsim_frontend(qzprogrammodule_registry& modules);
    // The per-start front end (window thread): the configuration folder and object, base.mcf (or only the
    // language), the language's texts, the VR choice with the headset and the frame-rate limit. services outlives
    // the front end.
    rcsim_frontend(qzprogrammodule_registry& modules, qzstring_u8 language, bool loadConfiguration,
                   rcsim_frontend_services& services);
    ~rcsim_frontend() override;

    rcsim_frontend(const rcsim_frontend&) = delete;
    rcsim_frontend& operator=(const rcsim_frontend&) = delete;

    // The back-end kind of the first VR switch found in the options, -1 for none.
    static int32_t ChooseVrKind(const qzstring_u8& options);
    // graphics_frame_rate as the application's limit: -1, 0 or 20 to 1000; -1 in a VR session.
    static int32_t ComputeFrameRateLimit(int32_t setting, bool vrRunning);
    // Two ASCII letters: the only language text that may name a language file.
    static bool IsLanguageCode(const qzstring_u8& language);
    // One line (not an error) under the front end's log name.
    static void Log(const char* text);
    // The live strings and the allocator's live allocations and megabytes, so that leaks show in every log.
    static void LogMemoryStatistics();

    // Finishes the renderer's work, destroys this front end when the application owns it (nothing of it may be
    // used afterwards) and logs the memory statistics.
    void Shutdown(int32_t exitRequest) override;

    // Render thread, once per start, after the renderer started: everything that needs the renderer, the
    // simulator's preparation and start, the screens' registrations and the first screen.
    void StartUserInterface(bool loadConfiguration, const qzstring_u8& language) override;
    // The VR part of the start-up; only with a VR holder.
    void StartVR();

    bool HasVrSystem() const override { return m_VrHolder != nullptr; }

    qzshell_windowsettings GetWindowSettings() const override;
    bool GetUseVulkan() const override;
    qzstring_u8 GetLanguage() const override;

    module_config* GetConfig() const { return m_Config.get(); }

    rcsim_vrholder* GetVrHolder() const { return m_VrHolder.get(); }

    // A session started elsewhere (a tool, a test rig) in place of the constructor's; null ends the current one.
    void SetVrHolder(std::unique_ptr<rcsim_vrholder> holder);

    qzsysasm_stickmover* GetStickMover() const { return m_StickMover.get(); }

    int32_t GetVrKind() const { return m_VrKind; }

    const qztexture_ref& GetMouseIcon() const { return m_MouseIcon; }

    qzprogrammodule_registry& GetModules() { return m_Modules; }

    // Window events into commands of the module manager (render thread).
    void HandleMouseEvent(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy,
                          int32_t wheel) override;
    // x, y fractions of the window, y up.
    void PostWheelEvent(double time, double x, double y, double amount);
    // Menus take the cursor keys, Return and Escape as menu commands and SPACE as a VR recentring; the flight
    // module takes every key as it is.
    void HandleKeyEvent(double time, int32_t key, int32_t character, bool ctrl, bool shift, bool alt) override;
    // A windowed resize: the renderer, the screen framebuffer, the stored window frame and the module's reopen.
    void HandleWindowResize(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                            int32_t height) override;
    // A full-screen mode took effect (the renderer already has the size): the screen framebuffer, the stored mode
    // and the module's reopen request.
    void HandleFullscreenSize(int32_t width, int32_t height, int32_t frequency, int32_t monitorId) override;
    // The current module's key release; without it a held key stays held for the flight module's controllers.
    void PostKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt) override;
    void PostDeviceChange() override;
    // After a device change: the old stick mover goes (the simulator lets go of it first) and, when asked, the
    // serial ports are searched for a new one.
    void ReplaceStickMover(bool search) override;
    bool IsPortDevicePresent(uint16_t vendor, uint16_t product) const override;
    // A serial port under root (the file-system root, or a fake tree) whose USB device path
    // "usb#vid_xxxx+pid_yyyy+<serial>#<tty>" (lower-cased) contains text.
    static bool IsPortDevicePresent(const qzstring_u8& root, const qzstring_u8& text);

    // The factories of the screens: aspect limits, then the screen from the services.
    qzprogrammodule* CreateMainMenu(const qzstring& spaceText);
    qzprogrammodule* CreateSettingsMenu();
    qzprogrammodule* CreateUpdateMenu();
    qzprogrammodule* CreateSupportMenu();
    qzprogrammodule* CreateKeysMenu();
    qzprogrammodule* CreateFlightModule();

    // 14.3 / density on screens denser than 22 px/mm, else 1.0 (also for an unknown physical width).
    static double ComputeContentScale(int32_t primaryScreenWidth, double physicalWidth);

    // The primary screen's width in pixels, read by the window thread and cached for the render thread.
    void SetPrimaryScreenWidth(int32_t pixels) override { m_PrimaryScreenWidth.store(pixels); }

    // Window size in pixels, physical screen size in mm.
    void SetScreenSize(int32_t width, int32_t height, double physicalWidth, double physicalHeight);
    void Frame(double time, double dt) override;
    // Ends the frame on the window; without a context (the load screen) it begins "cb_screen" itself.
    void Present(qzrenderer_state* ctx);

    void SetScreenshotCountdown(int32_t frames) override { m_ScreenshotCountdown.store(frames); }

    int32_t GetScreenshotCountdown() const { return m_ScreenshotCountdown.load(); }

    // Pointer as fractions of the window, y from the bottom.
    void SetPointer(double x, double y);

    // The quad's mesh record, owned by the caller; without one the present pass only clears the window.
    void SetScreenQuadMesh(qzrenderer_mesh* mesh) { m_ScreenQuad = mesh; }

    double GetContentScale() const { return m_ContentScale; }

    qzrenderer_framebuffer& GetScreenFramebuffer() { return m_ScreenFramebuffer; }

    qzrenderer_framebuffer& GetSwapChainFramebuffer() { return m_SwapChainFramebuffer; }

    const qzlist<uint8_t>& GetScreenQuadVertices() const { return m_ScreenQuadVertices; }

    static constexpr uint32_t kLogLines = 20;

    // The statistics overlay's console font, its shader for the log strip and the strip "do_vb" over the top
    // kLogLines lines of the viewport. False when the font cannot be loaded; the overlay then draws nothing.
    bool LoadConsoleFont(const qzrenderer_rect& viewport, const qzstring_path& fontPath = "texture/console.tff");
    // The on-screen log (last kLogLines lines on a translucent strip at the top) and the developer statistics
    // (bottom left; lines 2 and 3 only in the module "sim"), drawn over the pass with the console font.
    void DrawStatistics(qzrenderer_state* ctx, double time, bool developerStatistics, bool showLog,
                        const qzrenderer_rect& viewport);

    // The strip's mesh record, owned by the caller; without one the log text is drawn without its strip.
    void SetLogStripMesh(qzrenderer_mesh* mesh) { m_LogStrip = mesh; }

    // The load screen over the screen framebuffer with the authored background, presenting through Present; made
    // by the user-interface start-up with the program's painter (not owned).
    loadscreen& CreateLoadScreen(qzshell_painter* painter);

    // Null before CreateLoadScreen.
    loadscreen* GetLoadScreen() { return m_LoadScreen.get(); }

    // The start values of the two developer switches (debug_show_developer_fps, debug_show_log).
    void SetDebugSwitches(bool developerStatistics, bool showLog);
    // The smoke test's options: log each load screen drawn, each module made current and the controls of the menu
    // screens, and keep the start-up's load screen up this many seconds before the first module runs.
    void SetTestOptions(bool testLog, double holdStartupSeconds);
    void ToggleDebugSwitch(debug_switch which) override;

    bool GetShowLog() const { return m_ShowLog; }

    bool GetShowDeveloperStatistics() const { return m_ShowDeveloperStatistics; }

    qzrenderer_font& GetConsoleFont() { return m_ConsoleFont; }

    const rcsim_statistics& GetStatistics() const { return m_Statistics; }

    // Two float positions and four float colours a vertex, a triangle strip.
    const qzlist<uint8_t>& GetLogStripVertices() const { return m_LogStripVertices; }

protected:
    // The start-up's steps for the load screen and the statistics overlay (tests replace them): the load screen with
    // the services' painter and its outermost request, that request's end, the console font, the two switches.
    virtual void OpenLoadScreen(const qzstring& text);
    virtual void CloseLoadScreen();
    virtual void LoadOverlayFont(const qzrenderer_rect& viewport);
    virtual void ApplyDebugSwitches(bool developerFps, bool showLog);

    virtual void UpdateSound(double /*time*/, double /*dt*/) {}

    // Painter: begin over the screen framebuffer, fill rectangles in painter units (width 1, height ratio), flush
    // the batch, upload its textures, play its command list and clear its batch state.
    virtual void PaintBegin(const qzrenderer_rect& screen);
    // The pointer square of the side at (x, y) in painter units, the mouse icon drawn over it.
    virtual void PaintMouseIcon(double x, double y, double side);
    // Black over the screen with this alpha.
    virtual void PaintFade(float alpha);
    virtual void PaintFlush();
    virtual void PaintUploadTextures(qzrenderer_state* ctx);
    virtual void PaintExecute(qzrenderer_state* ctx);

    // Draws the overlay with the front end's switches.
    virtual void DrawStatistics(qzrenderer_state* ctx, double time, const qzrenderer_rect& viewport);

    // graphics_content_scale_factor, read under the settings mutex: the developer statistics' text scale.
    virtual float GetContentScaleSetting() const { return 1.0f; }

    // The flight module's measurements for the statistics lines of "sim", from the program's simulator; false
    // (line shows zeros and "-") when there are none.
    virtual bool GetSimStatistics(rcsim_statistics::sim_values& values);

    // Only with a VR system: the eye image mirrored into a flight frame (unpaused, unless the settings keep the
    // native view on the window), and the headset's frame after the pass.
    virtual void DrawVrMirror(qzrenderer_state* ctx);
    virtual void RunVrFrame(qzrenderer_state* ctx, double time, double dt, bool flightFrame);

    // The simulator saves the whole frame with the tag "all"; nothing without a simulator.
    virtual void SaveScreenshot(qzrenderer_framebuffer& framebuffer);

private:
    // Waits for the start-up's stick-mover search, if one runs, and keeps what it found.
    void TakeStickMoverSearch();
    void LoadLanguageTexts(const qzstring_u8& language);
    void StartVrSession(int32_t kind);
    void DestroyVrHolder();
    bool IsSimulationPaused() const;
    qzprogrammodule* CreateMenu(rcsim_menu_request& request);
    void BuildScreenQuad(bool topLeftOrigin);
    void SetOpaqueState(qzrenderer_state* ctx);
    void PresentWith(qzrenderer_state* ctx);
    void AddDeveloperStatistics(double time, const qzrenderer_rect& viewport);

    qzprogrammodule_registry& m_Modules;
    std::atomic<int32_t> m_PrimaryScreenWidth{0}; // pixels
    std::atomic<int32_t> m_ScreenshotCountdown{0};
    double m_ContentScale = 1.0;
    double m_PointerX = 0.0; // fractions of the window, y up
    double m_PointerY = 0.0;
    qzrenderer_framebuffer m_SwapChainFramebuffer;
    qzrenderer_framebuffer m_ScreenFramebuffer;
    qzrenderer_commandbuffer m_RenderCommands{"cb_render"};
    qzrenderer_commandbuffer m_ScreenCommands{"cb_screen"};
    qzlist<uint8_t> m_ScreenQuadVertices;
    qzxglvertexformat m_ScreenQuadFormat;
    qzrenderer_mesh* m_ScreenQuad = nullptr;
    std::unique_ptr<qzrenderer_mesh> m_OwnScreenQuad; // the per-start front end's own "fb_render"
    qzxglshader_screen_texture m_ScreenShader;
    qzrenderer_font m_ConsoleFont;
    qzxglshader_simple_vcolor m_OverlayShader;
    qzlist<uint8_t> m_LogStripVertices;
    qzxglvertexformat m_LogStripFormat;
    qzrenderer_mesh* m_LogStrip = nullptr;
    float m_FontScale = 1.0f;
    rcsim_statistics m_Statistics;
    bool m_ShowLog = false;
    bool m_ShowDeveloperStatistics = false;
    std::unique_ptr<loadscreen> m_LoadScreen;
    rcsim_frontend_services* m_Services = nullptr; // not owned
    std::unique_ptr<module_config> m_Config;
    std::unique_ptr<rcsim_vrholder> m_VrHolder;
    std::unique_ptr<qzsysasm_stickmover> m_StickMover;
    std::future<qzsysasm_stickmover*> m_StickMoverSearch; // the start-up's search while it runs
    qzsyssound* m_Sound = nullptr;                        // made here and owned while it is the current sound system
    int32_t m_VrKind = 0;                                 // valid only when a headset was found
    qztexture_ref m_MouseIcon;
    bool m_TestLogLoadScreens = false;
    double m_TestHoldStartup = 0.0; // s
};
