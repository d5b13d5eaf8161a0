#include "shell/rcsim_frontend.h"

#include "core/memory/qzmemory.h"
#include "core/qzversion.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/threads/qzsystimer.h"
#include "file/qzstring_loader.h"
#include "platform/qzplatform_serialport.h"
#include "platform/qzplatform_window.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "shell/menu_metrics.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzshell_simulator.h"
#include "shell/qzsim_module.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_windowstate.h"
#include "shell/rcsim_frontend_services.h"
#include "shell/rcsim_standinscreen.h"
#include "shell/rcsim_vrholder.h"
#include "system/qzsysasm_stickmover.h"
#include "system/qzsyskeycodes.h"
#include "system/qzsyssound.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace
{

// The two densities work as a pair in ComputeContentScale: a screen of exactly 22 px/mm is still
// rendered in full, while one just above it drops at once to 14.3 px/mm, about 65 percent of the
// pixels along each side.
constexpr double kDenseScreen = 22.0;   // px/mm above which the frame is rendered at fewer pixels
constexpr double kTargetDensity = 14.3; // px/mm the content scale brings it down to
constexpr float kClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kLogStripColor[4] = {1.0f, 1.0f, 1.0f, 0.8f};
constexpr float kLogTextColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kStatisticsColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint8_t kTriangles = 1;
constexpr uint8_t kTriangleStrip = 2;
constexpr qzstring_view kFrontendModule = QZ_PRODUCT_NAME;
constexpr int32_t kKeySpace = 303;
// Limits of height over width, the same ratio RatioOf computes: 5/12 is a picture of 12 by 5, and
// 1 is a square.
constexpr float kMenuLowestAspect = 5.0f / 12.0f;
constexpr float kMenuHighestAspect = 1.0f;
// A speed of 4 per second takes a full fade from 0 to 1 in a quarter of a second.
constexpr float kVrFadeSpeed = 4.0f; // per second

constexpr int32_t kKeyReturn = 269;

// One line of a sysfs attribute, without its line end; empty when unreadable.
qzstring_u8 ReadAttribute(const qzstring_u8& folder, const char* name)
{
    qzstring_u8 path = folder;
    path.AppendChars(1, "/");
    path.AppendChars(std::strlen(name), name);
    qzlist<uint8_t> bytes;
    // The result is tested before bytes is touched, since an absent or empty attribute leaves no
    // first element for the conversion below to point at.
    if (qzsysfile_ReadFile(qzstring::ConstructFromBytes(path), bytes, 0, 256) <= 0)
    {
        return qzstring_u8();
    }
    uint64_t length = 0;
    // The scan ends at the first line end or at the end of the data. A file holding 12ab and a
    // newline gives just the four characters, which lets IsPortDevicePresent join several
    // attributes into one path.
    while (length < bytes.GetCount() && bytes[length] != '\n' && bytes[length] != '\r')
    {
        ++length;
    }
    return qzstring_u8::ConstructFromChars(length, reinterpret_cast<const char*>(&bytes[0]));
}

QZ_LOCALIZED_TEXT(s_TextInitializing, "rcsim", "TextInitializing", "initializing...");

// Height / width of a rectangle, 1.0 when the width is not positive.
float RatioOf(int32_t width, int32_t height)
{
    // The casts come before the division, because an integer division would give 0 for a landscape
    // size; 1920 by 1080 gives 0.5625.
    return width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
}

} // namespace

rcsim_frontend::rcsim_frontend(qzprogrammodule_registry& modules)
    : m_Modules(modules)
{
    // A layout has to match the bytes written for its mesh. The screen quad has four floats a
    // vertex, filled in by BuildScreenQuad; the log strip has six, filled in by LoadConsoleFont.
    // Change the writer together with the layout.
    m_ScreenQuadFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    m_ScreenQuadFormat.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinates
    m_ScreenQuadFormat.Finish();
    m_LogStripFormat.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // position
    m_LogStripFormat.AddAttribute(2, qzxglvertexformat::kTypeFloat, 4); // colour
    m_LogStripFormat.Finish();
    m_Services = &rcsim_frontend_services::GetStandIn();
}

// Prepares settings, language, headset and frame rate limit in this order, as the later steps read
// what the earlier ones stored. The screen quad is only an empty mesh here; SetScreenSize gives it
// its vertices once there is a renderer.
rcsim_frontend::rcsim_frontend(qzprogrammodule_registry& modules, qzstring_u8 language, bool loadConfiguration,
                               rcsim_frontend_services& services)
    : rcsim_frontend(modules)
{
    m_Services = &services;
    m_OwnScreenQuad = std::make_unique<qzrenderer_mesh>();
    m_ScreenQuad = m_OwnScreenQuad.get();
    qzapplication* application = qzapplication::GetInstance();
    qzstring folder;
    if (application != nullptr)
    {
        // A folder the application already has is kept. Otherwise the one from the services is
        // stored in the application too, so later readers use the same folder as the settings.
        if (application->m_UserFolder.IsEmpty())
        {
            application->m_UserFolder = services.GetSimulatorUserFolder();
        }
        folder = application->m_UserFolder;
    }
    else
    {
        folder = services.GetSimulatorUserFolder();
    }
    // The text is appended without a separator, so the user folder has to end in one. The count
    // passed must match the text's length, 7 here.
    folder.AppendChars(7, "config/");
    qzsysdebug::Debug(false, kFrontendModule, "config folder = '%s'\n", folder);

    m_Config = std::make_unique<module_config>(folder, qzstring("base.mcf"));
    if (loadConfiguration)
    {
        m_Config->Load(language);
    }
    else
    {
        // Nothing is loaded in this case. The language given is put into the settings, so the
        // read-back below returns it unchanged.
        m_Config->Write([&language](qzsettings_sim& settings) { settings.language = language; });
    }
    // A language stored in base.mcf wins over the one the start determined.
    m_Config->Read([&language](const qzsettings_sim& settings) { language = settings.language; });
    // The text becomes part of a file path below: anything but a language code could leave the language folder.
    if (!IsLanguageCode(language))
    {
        qzsysdebug::Debug(true, kFrontendModule, "(language '%s' is not a two-letter code; using 'en')\n", language);
        language = "en";
        // The replacement is stored as well, so that GetLanguage later agrees with the texts
        // loaded now.
        m_Config->Write([](qzsettings_sim& settings) { settings.language = "en"; });
    }
    LoadLanguageTexts(language);

    if (m_VrHolder == nullptr && application != nullptr)
    {
        // Options left for a restart replace the command line as a whole; the two are not merged,
        // so a headset switch on the command line has no effect while restart options exist.
        const qzstring_u8& options =
            application->m_RestartOptions.IsEmpty() ? application->m_CommandLine : application->m_RestartOptions;
        const int32_t kind = ChooseVrKind(options);
        if (kind >= 0)
        {
            StartVrSession(kind);
        }
    }

    // Read only after the headset was tried, because StartVrSession writes vr_running and the
    // limit depends on it.
    int32_t frameRate = 0;
    bool vrRunning = false;
    m_Config->Read(
        [&](const qzsettings_sim& settings)
        {
            frameRate = settings.graphics_frame_rate;
            vrRunning = settings.vr_running;
        });
    if (application != nullptr)
    {
        application->m_FrameRateLimit = ComputeFrameRateLimit(frameRate, vrRunning);
    }
}

// The order of the steps matters. The modules are cleared before the painter and the headset
// holder go, as the flight module was handed the holder's raw pointer. The settings object is
// released last, since several menus were given a raw pointer to it.
rcsim_frontend::~rcsim_frontend()
{
    // The settings go first, so nothing that fails later can lose them.
    if (m_Config != nullptr)
    {
        m_Config->Save();
    }
    // A compute step must not run while the simulator shuts down: the flight module leaves first.
    if (auto* flight = dynamic_cast<qzsim_module*>(m_Modules.GetCurrent()))
    {
        flight->Deactivate();
    }
    if (m_Config != nullptr)
    {
        m_Services->ShutdownSimulator();
    }
    // Queued commands are discarded unrun with the modules they would reach.
    m_Modules.Clear();
    // The load screen draws with the painter: it goes first.
    m_LoadScreen.reset();
    m_Services->DestroyPainter();
    m_ScreenFramebuffer.Destroy();
    m_SwapChainFramebuffer.Destroy();
    if (m_OwnScreenQuad != nullptr)
    {
        m_OwnScreenQuad->Reset();
    }
    if (m_Sound != nullptr)
    {
        // The global pointer is cleared only while it still names this object, so a sound system
        // made current by someone else stays in place. It is cleared before the delete, so that
        // nobody can pick up a pointer to freed memory.
        if (qzsyssound::GetCurrent() == m_Sound)
        {
            qzsyssound::SetCurrent(nullptr);
        }
        m_Sound->Shutdown();
        delete m_Sound;
        m_Sound = nullptr;
    }
    m_MouseIcon = qztexture_ref();
    // A search still running is waited for here and its mover taken over. FindStickMover hands
    // back a raw pointer, so dropping the future instead would lose the object and leave it
    // undeleted.
    TakeStickMoverSearch();
    // The simulator must not feed a stick mover that is about to go; its writer is joined and its port closed.
    if (m_StickMover != nullptr)
    {
        m_Services->SetSimulatorStickMover(nullptr);
        m_StickMover.reset();
    }
    DestroyVrHolder();
    m_Config.reset();
}

void rcsim_frontend::Shutdown(int32_t)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        // Waits for the GPU before the front end is destroyed, because queued commands may still
        // use the framebuffers and meshes that the destructor releases.
        renderer->gl_Finish();
    }
    qzapplication* application = qzapplication::GetInstance();
    // The application owns this front end: after this line no member may be touched.
    if (application != nullptr && application->GetFrontEnd() == this)
    {
        application->DestroyFrontEnd();
    }
    LogMemoryStatistics();
}

// Uses global counters and no member, so Shutdown can call it after this object has been
// destroyed; the numbers then show what is still alive after the teardown.
void rcsim_frontend::LogMemoryStatistics()
{
    // The count is held at 0 or above before the cast, since a negative number would turn into a
    // huge unsigned one. A string is reckoned at 80 bytes: 1000 strings are 80000 bytes and are
    // printed as 78kB, the fraction being cut off.
    const uint32_t strings = static_cast<uint32_t>(std::max(0, qzstring::GetLiveCount()));
    qzsysdebug::Debug(false, kFrontendModule, "%u strings with %ukB  %u\n", strings, strings * 80u / 1024u, 80u);
    const int64_t live = qzmemory_GetAllocationCount() - qzmemory_GetFreeCount();
    qzsysdebug::Debug(false, kFrontendModule, "dmem=%u  memory=%uMB\n", static_cast<uint32_t>(live),
                      static_cast<uint32_t>(qzmemory_GetLiveMegabytes()));
}

// Returns the kind belonging to the first switch that occurs in the options, or -1 when none does,
// which the constructor takes as a start without a headset. The switch is searched as a piece of
// text, not as a whole word, so it is also found inside a longer option.
int32_t rcsim_frontend::ChooseVrKind(const qzstring_u8& options)
{
    // Searched in this order, so a line naming both back ends starts OpenVR.
    const std::pair<const char*, int32_t> switches[] = {{"-openvr", rcsim_vrholder::kOpenVr},
                                                        {"-steamvr", rcsim_vrholder::kOpenVr},
                                                        {"-othervr", rcsim_vrholder::kOculus},
                                                        {"-oculusvr", rcsim_vrholder::kOculus}};
    for (const auto& [text, kind] : switches)
    {
        if (options.Find(qzstring_u8::ConstructFromCString(text)) >= 0)
        {
            return kind;
        }
    }
    return -1;
}

// Turns the stored setting into the limit the application uses. A running headset or a negative
// setting gives -1 and 0 is passed through as 0; other values are held between 20 and 1000, so 5
// becomes 20, 144 stays 144 and 5000 becomes 1000.
int32_t rcsim_frontend::ComputeFrameRateLimit(int32_t setting, bool vrRunning)
{
    // The headset's runtime paces the frames.
    if (vrRunning || setting < 0)
    {
        return -1;
    }
    if (setting == 0)
    {
        return 0;
    }
    return std::clamp(setting, 20, 1000);
}

bool rcsim_frontend::IsLanguageCode(const qzstring_u8& language)
{
    // The length is tested first, so the loop reads exactly the characters that exist. Both letter
    // cases pass: DE is accepted, while eng fails on its length and e1 on its digit. The ranges
    // are compared directly, which keeps the result independent of the locale.
    if (language.GetLength() != 2)
    {
        return false;
    }
    for (uint64_t i = 0; i < 2; ++i)
    {
        const char c = language.GetData()[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        {
            return false;
        }
    }
    return true;
}

void rcsim_frontend::Log(const char* text)
{
    qzsysdebug::Debug(false, kFrontendModule, "%s", text);
}

// Makes the texts of a language current. English is the built-in default and needs no file; for de
// the path becomes language/main_de.txt. Two bytes are taken from the code whatever its length, so
// callers have to check it with IsLanguageCode first, as the constructor does.
void rcsim_frontend::LoadLanguageTexts(const qzstring_u8& language)
{
    if (language == qzstring_u8("en"))
    {
        qzlocalizedtext::ResetAllToDefault();
        return;
    }
    qzstring path("language/main_");
    path.AppendChars(2, language.GetData());
    path.AppendChars(4, ".txt");
    // A missing or empty file keeps the texts shown now.
    if (qzsysfile_GetFileSize(path) > 0)
    {
        qzstring_loader(path);
    }
}

// Creates and starts a holder for the chosen back end. A holder that fails to start is destroyed
// again, so afterwards a non-null m_VrHolder means a started session, and other methods use the
// pointer itself as that test. The outcome is also stored as vr_running, which the frame rate
// limit depends on.
void rcsim_frontend::StartVrSession(int32_t kind)
{
    if (!m_Services->IsHeadsetPresent())
    {
        return;
    }
    m_VrKind = kind;
    // The old holder goes before the new one is created, so two headset sessions never exist side
    // by side here.
    DestroyVrHolder();
    m_VrHolder.reset(m_Services->CreateVrHolder());
    if (m_VrHolder != nullptr && !m_VrHolder->Start(kind))
    {
        DestroyVrHolder();
    }
    const bool running = m_VrHolder != nullptr;
    m_Config->Write([running](qzsettings_sim& settings) { settings.vr_running = running; });
}

void rcsim_frontend::DestroyVrHolder()
{
    m_VrHolder.reset();
}

// Takes ownership and destroys the holder held before; null just removes it. Neither Start nor
// StartVR is called and vr_running is not changed, so the caller has to bring those in line.
void rcsim_frontend::SetVrHolder(std::unique_ptr<rcsim_vrholder> holder)
{
    m_VrHolder = std::move(holder);
}

qzshell_windowsettings rcsim_frontend::GetWindowSettings() const
{
    return m_Config != nullptr ? m_Config->GetWindowSettings() : qzshell_windowsettings();
}

bool rcsim_frontend::GetUseVulkan() const
{
    bool useVulkan = false;
    if (m_Config != nullptr)
    {
        m_Config->Read([&useVulkan](const qzsettings_sim& settings) { useVulkan = settings.graphics_use_vulkan; });
    }
    return useVulkan;
}

// Without settings the answer is en, the language whose texts need no file.
qzstring_u8 rcsim_frontend::GetLanguage() const
{
    qzstring_u8 language("en");
    if (m_Config != nullptr)
    {
        m_Config->Read([&language](const qzsettings_sim& settings) { language = settings.language; });
    }
    return language;
}

// Needs the application, the renderer and the settings, and returns without registering a module
// when one of them is missing. The load screen is opened as soon as the framebuffer and painter
// exist, so it covers the long steps that follow, and is closed after the simulator has started.
void rcsim_frontend::StartUserInterface(bool loadConfiguration, const qzstring_u8& language)
{
    qzapplication* application = qzapplication::GetInstance();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (application == nullptr || renderer == nullptr || m_Config == nullptr)
    {
        qzsysdebug::Debug(true, kFrontendModule, "(StartUserInterface: no application, renderer or configuration)\n");
        return;
    }
    const int32_t width = application->m_WindowWidth;
    const int32_t height = application->m_WindowHeight;
    // Comes before the painter, load screen and overlay font, because it creates the screen
    // framebuffer whose viewport and image they work with.
    SetScreenSize(width, height, application->m_MonitorSize[0], application->m_MonitorSize[1]);
    qzsysdebug::Debug(false, kFrontendModule, "window size=%dx%d  physical display size=%.0fmmx%.0fmm\n", width, height,
                      application->m_MonitorSize[0], application->m_MonitorSize[1]);

    // Full screen at another size than stored: remember the mode actually in use.
    if (qzsyswin::GetWindowState().fullscreen)
    {
        // SetFullscreenMode takes the four values together, so the stored frequency and monitor
        // are read here only to be handed back unchanged along with the new size.
        int32_t storedWidth = 0;
        int32_t frequency = 0;
        int32_t monitorId = 0;
        m_Config->Read(
            [&](const qzsettings_sim& settings)
            {
                storedWidth = settings.window_fullscreen_width;
                frequency = settings.window_fullscreen_frequency;
                monitorId = settings.window_fullscreen_monitor_id;
            });
        if (storedWidth != width)
        {
            m_Config->SetFullscreenMode(width, height, frequency, monitorId);
        }
    }

    // A sound system that is already current is used as it is. m_Sound is set only when the object
    // was created here, and so tells the destructor whether there is one to shut down and delete.
    if (qzsyssound::GetCurrent() == nullptr)
    {
        m_Sound = m_Services->CreateSoundSystem();
        qzsyssound::SetCurrent(m_Sound);
    }
    // Must precede OpenLoadScreen, which passes the services' painter on to the load screen.
    m_Services->CreatePainter(language);
    OpenLoadScreen(s_TextInitializing.GetText());
    LoadOverlayFont(m_ScreenFramebuffer.viewport);
    menu_metrics::Fill(application->m_ScreenInsets);
    if (m_VrHolder != nullptr)
    {
        StartVR();
    }
    if (m_StickMover == nullptr && !m_StickMoverSearch.valid())
    {
        // Probing the serial ports waits for answers (about 0.2 s a port): the search runs while the scenery and
        // the aircraft load, and its result is taken before the simulator starts.
        rcsim_frontend_services* services = m_Services;
        // The lambda copies the services pointer instead of capturing this, so the other thread
        // touches no member of the front end; the services must outlive the search. The future
        // stays valid until TakeStickMoverSearch takes the result, which keeps a second search
        // from starting meanwhile.
        m_StickMoverSearch = std::async(std::launch::async, [services] { return services->FindStickMover(); });
    }
    m_Services->SetMenuPainter();
    m_Services->SetMenuFocusHighlight();

    void* main = renderer->GetSharedObject();
    // Every upload of the start-up goes through one staging bracket.
    renderer->gl_StagingBuffersBegin(main);
    // From here to the end of the method the staging bracket is open. A new early return in
    // between would have to call gl_StagingBuffersEnd itself.
    m_MouseIcon = qztexture_ref::Load("texture/icon_mouse");
    m_Services->PrepareSimulator(*m_Config, loadConfiguration, language);
    const qzstring spaceText = qzsyskeycodes_GetKeyText(kKeySpace, true);
    // A factory is registered for each name, and the create methods read settings and aspect when
    // they are called. The lambdas hold this front end's address, so the registry has to be
    // cleared before the object is gone, as the destructor does. The names are also used as keys
    // elsewhere: Frame and HandleKeyEvent compare the current name with sim to tell flight from
    // menu.
    m_Modules.RegisterModule("menu_main", [this, spaceText]() { return CreateMainMenu(spaceText); });
    m_Modules.RegisterModule("menu_settings", [this]() { return CreateSettingsMenu(); });
    m_Modules.RegisterModule("menu_update", [this]() { return CreateUpdateMenu(); });
    m_Modules.RegisterModule("menu_support", [this]() { return CreateSupportMenu(); });
    m_Modules.RegisterModule("menu_keys", [this]() { return CreateKeysMenu(); });
    m_Modules.RegisterModule("sim", [this]() { return CreateFlightModule(); });
    if (!(m_Modules.GetRequestedName() == qzstring_u8("menu_main")))
    {
        if (m_Modules.GetCurrent() != nullptr)
        {
            m_Modules.Open(qzstring_u8("menu_main"));
        }
        else
        {
            m_Modules.Request(qzstring_u8("menu_main"));
        }
    }
    bool developerFps = false;
    bool showLog = false;
    m_Config->Read(
        [&](const qzsettings_sim& settings)
        {
            developerFps = settings.debug_show_developer_fps;
            showLog = settings.debug_show_log;
        });
    ApplyDebugSwitches(developerFps, showLog);
    m_Services->StartSimulator(*this);
    TakeStickMoverSearch();
    // The simulator is only lent the pointer; m_StickMover keeps ownership. Therefore the
    // destructor and ReplaceStickMover hand it null before they delete the mover.
    m_Services->SetSimulatorStickMover(m_StickMover.get());
    if (m_TestHoldStartup > 0.0 && m_LoadScreen != nullptr)
    {
        // The smoke test photographs the start-up's load screen: it stays, redrawn, for the time asked.
        const double until = qzsystimer::GetTime() + m_TestHoldStartup;
        // The loop blocks the start-up on purpose. With 2 seconds asked and a pause of 100 ms
        // between draws, the screen is redrawn about 20 times.
        while (qzsystimer::GetTime() < until)
        {
            m_LoadScreen->Draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    CloseLoadScreen();
    renderer->gl_StagingBuffersEnd(main);
}

// Equips a started holder with eye meshes, render targets, overlay and hands. It reads m_Config
// without a test, so settings must exist; StartUserInterface has checked that. If the render
// targets cannot be made, the holder is dropped and vr_running is stored as false, and the program
// goes on without a headset.
void rcsim_frontend::StartVR()
{
    if (m_VrHolder == nullptr)
    {
        return;
    }
    // One row of four numbers for each of the two pointers LoadAvatar takes. They are copied as
    // one block of 64 bytes, so vr_parameters in the settings must keep the same shape and type.
    double parameters[2][4] = {};
    int32_t msaa = m_Config->GetGraphicsQualityMsaa();
    bool postAntiAliasing = false;
    double scale = 1.0;
    m_Config->Read(
        [&](const qzsettings_sim& settings)
        {
            std::memcpy(parameters, settings.vr_parameters, sizeof(parameters));
            postAntiAliasing = settings.vr_do_post_anti_aliasing;
            scale = settings.vr_render_scale_factor;
        });
    qzapplication* application = qzapplication::GetInstance();
    const int32_t width = application != nullptr ? application->m_WindowWidth : 0;
    const int32_t height = application != nullptr ? application->m_WindowHeight : 0;
    // Height over width of the window, for example 0.5625 for 1920 by 1080. Without a usable size
    // the ratio is 5/9, which avoids a division by zero.
    const float ratio = height > 0 && width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 0.5555556f;
    const float overlay[5] = {ratio, 0.6f, 0.4f, 0.1f, -0.1f};

    m_VrHolder->CreateEyeMeshes();
    if (!m_VrHolder->CreateRenderTargets(scale, 0, postAntiAliasing, msaa))
    {
        DestroyVrHolder();
        m_Config->Write([](qzsettings_sim& settings) { settings.vr_running = false; });
        return;
    }
    m_VrHolder->CreateOverlay(overlay);
    m_VrHolder->LoadAvatar("hands", parameters[0], parameters[1]);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
    m_Services->SetMenuFocusHighlight();
    // The session keeps the mouse inside the window; the window code captures it and remembers the cursor.
    qzsyswin::GetWindowState().mouse_captured = true;
    // Switching screens in the headset fades out and in instead of jumping.
    m_Modules.SetFadeSpeed(kVrFadeSpeed);
}

// A missing simulator counts as not paused, so callers need no test of their own.
bool rcsim_frontend::IsSimulationPaused() const
{
    qzshell_simulator* simulator = m_Services->GetSimulator();
    return simulator != nullptr && simulator->IsPaused();
}

// Shows the headset's picture on the screen during flight. It is left out while the simulation is
// paused, when RunVrFrame shows the screen's own picture in the headset instead, and when the
// settings ask for the native view on the screen.
void rcsim_frontend::DrawVrMirror(qzrenderer_state* ctx)
{
    if (m_VrHolder == nullptr || IsSimulationPaused())
    {
        return;
    }
    bool nativeView = false;
    if (m_Config != nullptr)
    {
        m_Config->Read([&nativeView](const qzsettings_sim& settings)
                       { nativeView = settings.vr_render_native_view_on_screen; });
    }
    if (!nativeView)
    {
        m_VrHolder->DrawMirror(ctx);
    }
}

// Completes the headset's part of a frame, in one of three ways. For a menu it begins the frame,
// draws the screen's picture for the eyes, submits and ends. In running flight the simulator has
// already begun the frame and drawn the eyes, so only submit and end remain. In paused flight the
// simulator has begun the frame, but the eyes get the screen's picture from here.
void rcsim_frontend::RunVrFrame(qzrenderer_state* ctx, double time, double dt, bool flightFrame)
{
    if (m_VrHolder == nullptr)
    {
        return;
    }
    // In flight frames the simulator begins the headset's frame itself, before it draws the eyes.
    if (!flightFrame)
    {
        m_VrHolder->BeginFrame(time, dt);
    }
    if (!flightFrame || IsSimulationPaused())
    {
        // With fading switched on, the fade level is the brightness, so a level of 0.25 shows the
        // picture at a quarter. This matches the black layer Frame puts over the flat screen,
        // whose opacity is 1 minus the level.
        const float brightness =
            m_Modules.GetFadeSpeed() > 0.0f ? std::clamp(m_Modules.GetFadeLevel(), 0.0f, 1.0f) : 1.01f;
        double handsAlpha = 0.5;
        if (m_Config != nullptr)
        {
            m_Config->Read([&handsAlpha](const qzsettings_sim& settings) { handsAlpha = settings.vr_hands_alpha; });
        }
        m_VrHolder->RenderEyes(ctx, m_ScreenFramebuffer.GetColorTexture(), brightness, static_cast<float>(handsAlpha));
    }
    m_VrHolder->Submit(ctx);
    m_VrHolder->EndFrame();
}

qzprogrammodule* rcsim_frontend::CreateFlightModule()
{
    qzshell_simulator* simulator = m_Services->GetSimulator();
    if (simulator == nullptr)
    {
        m_Modules.SetAspectLimits(qzsim_module::kLowestAspect, qzsim_module::kHighestAspect);
        return new rcsim_standinscreen();
    }
    return qzsim_module::Create(m_Modules, *simulator, m_VrHolder.get());
}

// Shared last step of the menu factories. The limits are set before the effective aspect is read,
// so that request.scale belongs to a menu and not to the limits a flight left behind. Callers fill
// in kind, name and their own data first.
qzprogrammodule* rcsim_frontend::CreateMenu(rcsim_menu_request& request)
{
    m_Modules.SetAspectLimits(kMenuLowestAspect, kMenuHighestAspect);
    request.scale = m_Modules.GetEffectiveAspect();
    request.frontend = this;
    return m_Services->CreateMenu(request);
}

qzprogrammodule* rcsim_frontend::CreateMainMenu(const qzstring& spaceText)
{
    rcsim_menu_request request;
    request.kind = rcsim_menu_request::kMain;
    request.name = "menu_main";
    request.config = m_Config.get();
    request.space_text = spaceText;
    return CreateMenu(request);
}

qzprogrammodule* rcsim_frontend::CreateSettingsMenu()
{
    rcsim_menu_request request;
    request.kind = rcsim_menu_request::kSettings;
    request.name = "menu_settings";
    request.config = m_Config.get();
    return CreateMenu(request);
}

// Unlike the main, settings and support menus, this one gets copies of the values it needs instead
// of the settings object, so a later change of the settings does not reach a menu that is already
// open.
qzprogrammodule* rcsim_frontend::CreateUpdateMenu()
{
    rcsim_menu_request request;
    request.kind = rcsim_menu_request::kUpdate;
    request.name = "menu_update";
    request.language = GetLanguage();
    m_Config->Read(
        [&request](const qzsettings_sim& settings)
        {
            request.update_host = settings.update_host;
            request.update_path = settings.update_path;
            request.update_port = settings.update_port;
            request.update_ca_file = settings.update_ca_file;
            request.update_cipher_key = settings.update_cipher_key;
            request.update_cipher_iv = settings.update_cipher_iv;
        });
    return CreateMenu(request);
}

qzprogrammodule* rcsim_frontend::CreateSupportMenu()
{
    rcsim_menu_request request;
    request.kind = rcsim_menu_request::kSupport;
    request.name = "menu_support";
    request.config = m_Config.get();
    return CreateMenu(request);
}

qzprogrammodule* rcsim_frontend::CreateKeysMenu()
{
    rcsim_menu_request request;
    request.kind = rcsim_menu_request::kKeys;
    request.name = "menu_keys";
    return CreateMenu(request);
}

// Returns the factor by which the frame is rendered smaller on a very dense screen. With 3840
// pixels on 160 mm the density is 24 px/mm, above the limit of 22, so the factor is 14.3 / 24,
// about 0.596, and a window 3840 wide is rendered about 2288 wide. With 1920 pixels on 500 mm the
// density is 3.84 and the factor 1.
double rcsim_frontend::ComputeContentScale(int32_t primaryScreenWidth, double physicalWidth)
{
    // The comparison is written with a negation so that a width that is not a number is caught
    // along with zero and negative ones; an unknown monitor size therefore means full resolution.
    if (!(physicalWidth > 0.0) || primaryScreenWidth <= 0)
    {
        return 1.0;
    }
    const double density = primaryScreenWidth / physicalWidth;
    return density > kDenseScreen ? kTargetDensity / density : 1.0;
}

void rcsim_frontend::SetPointer(double x, double y)
{
    m_PointerX = x;
    m_PointerY = y;
}

// Writes the four vertices as raw bytes in the layout of m_ScreenQuadFormat: position, then
// texture coordinates. With a top-left origin v is mirrored, so the upper left corner reads from v
// = 0 instead of 1 and the picture stays upright.
void rcsim_frontend::BuildScreenQuad(bool topLeftOrigin)
{
    // Triangle strip over clip space; v runs upwards unless the back end's images start at the top.
    float vertices[4][4] = {
        {-1.0f, 1.0f, 0.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f, 0.0f}};
    if (topLeftOrigin)
    {
        for (auto& vertex : vertices)
        {
            vertex[3] = 1.0f - vertex[3];
        }
    }
    m_ScreenQuadVertices.Resize(sizeof(vertices));
    std::memcpy(&m_ScreenQuadVertices[0], vertices, sizeof(vertices));
}

// Fits both framebuffers to a window size in pixels. The swap chain's framebuffer takes the size
// as it is, the screen framebuffer the size times m_ContentScale. The scale must be known before
// the framebuffer is made, and the framebuffer before its texture is bound to the shader at the
// end.
void rcsim_frontend::SetScreenSize(int32_t width, int32_t height, double physicalWidth, double)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        qzsysdebug::Debug(true, kFrontendModule, "(SetScreenSize: no renderer)\n");
        return;
    }
    m_SwapChainFramebuffer.CreateForSwapChain(width, height);

    // The density comes from the primary screen's pixels and the monitor's width in millimetres,
    // not from the window, so a small window on a dense screen is scaled just like a large one.
    const int32_t primaryWidth = m_PrimaryScreenWidth.load();
    const double density = physicalWidth > 0.0 ? primaryWidth / physicalWidth : 0.0;
    m_ContentScale = ComputeContentScale(primaryWidth, physicalWidth);
    const uint32_t scaledWidth = static_cast<uint32_t>(std::max(0.0, width * m_ContentScale));
    qzsysdebug::Debug(false, kFrontendModule, "resolution=%upx  ss=%.2fmm  density=%.2f  ->  csf=%.2f  res=%u\n",
                      static_cast<uint32_t>(std::max(0, width)), physicalWidth, density, m_ContentScale, scaledWidth);

    const int32_t screenWidth = static_cast<int32_t>(width * m_ContentScale);
    const int32_t screenHeight = static_cast<int32_t>(height * m_ContentScale);
    // A new screen framebuffer loses the frame's content and costs GPU memory churn: only on a size change.
    if (m_ScreenFramebuffer.GetObject() == nullptr ||
        m_ScreenFramebuffer.width != static_cast<uint32_t>(std::max(0, screenWidth)) ||
        m_ScreenFramebuffer.height != static_cast<uint32_t>(std::max(0, screenHeight)))
    {
        // The screen takes flat draws only (menus, GUI, the views' images), none with a depth test: colour alone.
        if (!m_ScreenFramebuffer.Create(renderer->GetSharedObject(), "main_render", screenWidth, screenHeight, 1,
                                        qzrenderer_framebuffer::kColorAttachment, 2, 0, false, false, false, false))
        {
            qzsysdebug::Debug(true, kFrontendModule, "(error creating screen framebuffer with size %dx%d)\n",
                              screenWidth, screenHeight);
        }
    }

    // The vertices depend on the renderer's origin, so they are built here, where a renderer is
    // known to exist, and not in the constructor.
    BuildScreenQuad(renderer->gl_HasTopLeftOrigin());
    if (m_ScreenQuad != nullptr)
    {
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), "fb_render", *m_ScreenQuad, m_ScreenQuadVertices,
                                          m_ScreenQuadFormat, 2);
    }

    // A negative id marks a program that is not loaded yet. The shader is loaded once, and later
    // size changes only bind the new texture.
    if (m_ScreenShader.GetProgram().GetId() < 0)
    {
        m_ScreenShader.Load();
    }
    // After a failed creation the old binding stays: there is no new texture to show.
    if (m_ScreenFramebuffer.GetObject() != nullptr)
    {
        m_ScreenShader.SetTexture(m_ScreenFramebuffer.GetColorTexture());
    }
}

// Blending is switched off so that the screen image replaces what the window holds; its alpha
// values, left over from the menus' painting, must not mix the two. A current renderer is
// required, which PresentWith's callers have checked.
void rcsim_frontend::SetOpaqueState(qzrenderer_state* ctx)
{
    qzrenderer_blendstate blend;
    blend.blend_enabled = 0;
    // No culling: which way a clip-space quad turns on the window depends on the back end's window origin, and a
    // full-screen copy has no side to hide; a culled quad would leave the window black.
    qzrenderer::GetCurrent()->gl_PipelineStateSetParts(ctx, blend, 0, true, true, 0);
}

// Produces one frame: sound, module logic, painter batch, work outside the pass, the screen pass,
// the headset, the present and then screenshots. The painter is used in stages that must keep
// their order: begin, queue and flush before the command buffer is opened, texture uploads before
// the pass, and the drawing itself inside it.
void rcsim_frontend::Frame(double time, double dt)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    qzrenderer_framebuffer& screen = m_ScreenFramebuffer;
    const int32_t screenWidth = static_cast<int32_t>(screen.width);
    const int32_t screenHeight = static_cast<int32_t>(screen.height);

    // Sound first so it follows the state the previous frame showed; the modules then take this frame's input
    // and may switch screens before anything is drawn.
    UpdateSound(time, dt);
    m_Modules.Run(time, dt, screenWidth, screenHeight, screen.aspect);
    renderer->gl_FrameBegin();

    const qzprogrammodule_frame& frame = m_Modules.GetFrame();
    const qzrenderer_rect moduleViewport{frame.x, frame.y, frame.width, frame.height,
                                         RatioOf(frame.width, frame.height)};
    qzprogrammodule* module = m_Modules.GetCurrent();
    // Taken after Run, which may have switched modules, so that pointer, mirror and headset
    // handling below go by the module that is drawn now.
    const bool flightFrame = m_Modules.GetCurrentName() == qzstring_u8("sim");
    const float screenRatio = RatioOf(screenWidth, screenHeight);

    // The painter's screen output is batched before the pass opens; the mouse icon is queued last so it lies on
    // top of the screen's own painting.
    PaintBegin(qzrenderer_rect{0, 0, screenWidth, screenHeight, screenRatio});
    if (!flightFrame)
    {
        // The pointer's height is multiplied by the screen's ratio to bring it into the same units
        // as the width, and the side is subtracted so the icon hangs below the pointed spot. At a
        // ratio of 0.5625, a pointer height of 0.5 becomes 0.28125 and the icon starts at 0.26625.
        // The icon is larger with a headset.
        const double side = HasVrSystem() ? 0.02 : 0.015;
        PaintMouseIcon(m_PointerX, m_PointerY * screenRatio - side, side);
    }
    if (m_Modules.GetFadeSpeed() > 0.0f && m_Modules.GetFadeLevel() < 1.0f)
    {
        // The black layer's opacity is the part still missing from the level: 0.25 gives 0.75. The
        // clamp keeps a level below 0 from giving an opacity above 1.
        const float level = std::clamp(m_Modules.GetFadeLevel(), 0.0f, 1.0f);
        PaintFade(1.0f - level);
    }
    PaintFlush();

    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_RenderCommands, true);
    // Without a screen framebuffer there is nothing to draw into; the window is still cleared and presented.
    if (screen.GetObject() != nullptr)
    {
        // Work outside the screen pass (shadow maps, reflections) must be recorded before the pass opens.
        if (module != nullptr)
        {
            module->PrepareDraw(ctx, time);
        }
        PaintUploadTextures(ctx);
        // A module that copied its whole picture into the screen keeps it: the pass clears nothing.
        const bool copied = module != nullptr && module->CopyScreen(screen);
        if (renderer->gl_RenderPassBegin(ctx, &screen, 0, !copied, false, false, kClearColor, moduleViewport,
                                         "pm_render"))
        {
            if (module != nullptr)
            {
                module->DrawScreen(ctx);
            }
            PaintExecute(ctx);
            if (flightFrame && HasVrSystem())
            {
                DrawVrMirror(ctx);
            }
            // Statistics last so they are never covered.
            DrawStatistics(ctx, time, screen.viewport);
            renderer->gl_RenderPassEnd(ctx);
        }
        if (HasVrSystem())
        {
            // Runs after the pass has ended, because the eyes are drawn from the screen's colour
            // texture, which cannot be read while it is still being rendered to.
            RunVrFrame(ctx, time, dt, flightFrame);
        }
    }
    // This ends the command buffer, so nothing may be recorded into ctx afterwards.
    PresentWith(ctx);

    // The countdown lets the caller hide its own overlays for the frames before the picture is taken.
    int32_t countdown = m_ScreenshotCountdown.load();
    // Set to 3, the counter goes to 2 and then 1 in the next two frames, and the third frame saves
    // the picture and leaves 0. At 0 nothing happens.
    if (countdown == 1)
    {
        countdown = 0;
        if (screen.GetObject() != nullptr)
        {
            SaveScreenshot(screen);
        }
    }
    if (countdown > 0)
    {
        --countdown;
    }
    m_ScreenshotCountdown.store(countdown);
    // The simulator's own screenshot (Ctrl+S) takes the finished frame too, after its picture without the GUI.
    if (qzshell_simulator* simulator = m_Services->GetSimulator())
    {
        simulator->SaveRequestedScreenshot(screen);
        simulator->NoteFramePresented();
    }
}

// Without a simulator no picture is written; the countdown in Frame is used up all the same.
void rcsim_frontend::SaveScreenshot(qzrenderer_framebuffer& framebuffer)
{
    if (qzshell_simulator* simulator = m_Services->GetSimulator())
    {
        simulator->SaveScreenshot(framebuffer, "all");
    }
}

// Shows the screen framebuffer without running a module. The load screen calls it with null while
// Frame is not running; the commands then go into m_ScreenCommands, apart from the buffer Frame
// uses.
void rcsim_frontend::Present(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return;
    }
    if (ctx == nullptr)
    {
        ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_ScreenCommands, true);
    }
    PresentWith(ctx);
}

// Brings the screen framebuffer to the window, ends the given command buffer and the renderer's
// frame, and swaps. It does not test the renderer, as Frame and Present have done so. When the
// content scale is below 1 the sizes differ, so the direct copy is ruled out and the quad
// stretches the picture.
void rcsim_frontend::PresentWith(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzrenderer_framebuffer& screen = m_ScreenFramebuffer;
    const qzrenderer_framebuffer& window = m_SwapChainFramebuffer;
    // A screen of the window's size on a back end whose window has the targets' bottom-left origin is copied pixel
    // for pixel: the back end copies it without a pass, a clear or a shader, which on a software rasteriser saves a
    // full-screen draw every frame.
    if (m_ScreenQuad != nullptr && screen.GetObject() != nullptr && window.GetObject() != nullptr &&
        !renderer->gl_HasTopLeftOrigin() && screen.width == window.width && screen.height == window.height)
    {
        const int32_t corners[4] = {0, 0, int32_t(screen.width), int32_t(screen.height)};
        renderer->gl_FramebufferBlit(m_ScreenFramebuffer, -1, m_SwapChainFramebuffer, -1, corners, corners, false);
    }
    else if (renderer->gl_RenderPassBegin(ctx, &m_SwapChainFramebuffer, 0, true, true, true, kClearColor,
                                          m_SwapChainFramebuffer.viewport, "present"))
    {
        // Without a screen image the pass still clears the window to black, so no old content is
        // shown.
        if (m_ScreenQuad != nullptr && m_ScreenFramebuffer.GetObject() != nullptr)
        {
            SetOpaqueState(ctx);
            renderer->gl_DrawMesh(ctx, m_ScreenShader, *m_ScreenQuad, 0, 0);
        }
        renderer->gl_RenderPassEnd(ctx);
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    renderer->gl_FrameEnd();
    if (renderer->gl_SwapBuffer() != 0)
    {
        // The back end needs a new swap chain (the window changed under it): the resize path with the window's size.
        int32_t width = 0;
        int32_t height = 0;
        int32_t x = 0;
        int32_t y = 0;
        // A window without a client area, such as a minimised one, is skipped: framebuffers of
        // size 0 would be of no use, and a later frame can try again.
        if (qzplatform_window::GetClientSize(width, height) && width > 0 && height > 0)
        {
            qzplatform_window::GetPosition(x, y);
            HandleWindowResize(x, y, x + width, y + height, width, height);
        }
    }
}

// Takes over both switches at once, as stored in the settings. Frame passes them on to
// DrawStatistics through the members.
void rcsim_frontend::SetDebugSwitches(bool developerStatistics, bool showLog)
{
    m_ShowDeveloperStatistics = developerStatistics;
    m_ShowLog = showLog;
}

// Anything other than log flips the statistics switch. Only the member changes and the settings
// are not written, so a toggle lasts until SetDebugSwitches is called again.
void rcsim_frontend::ToggleDebugSwitch(debug_switch which)
{
    if (which == debug_switch::log)
    {
        m_ShowLog = !m_ShowLog;
    }
    else
    {
        m_ShowDeveloperStatistics = !m_ShowDeveloperStatistics;
    }
}

// Loads the font and builds the strip behind the log lines. The shader and strip are prepared even
// if the font fails to load, and the result tells about the font alone.
bool rcsim_frontend::LoadConsoleFont(const qzrenderer_rect& viewport, const qzstring_path& fontPath)
{
    const bool loaded = m_ConsoleFont.Load(fontPath, 0);
    m_OverlayShader.Load();
    const float width = static_cast<float>(viewport.width);
    const float height = static_cast<float>(viewport.height);
    // The strip reaches down from the top edge by kLogLines rows. The row height is the one
    // DrawStatistics uses as its step, so the two have to change together or the text runs past
    // the strip.
    const float bottom =
        height - static_cast<float>(kLogLines) * static_cast<float>(m_ConsoleFont.height) * m_FontScale;
    // In the order a triangle strip needs: upper left, lower left, upper right, lower right, with
    // y running upwards as in the projection DrawStatistics sets.
    const float corners[4][2] = {{0.0f, height}, {0.0f, bottom}, {width, height}, {width, bottom}};
    m_LogStripVertices.Clear();
    for (const auto& corner : corners)
    {
        float vertex[6] = {corner[0],         corner[1],         kLogStripColor[0],
                           kLogStripColor[1], kLogStripColor[2], kLogStripColor[3]};
        // The list holds bytes, so its count is the offset of the next vertex: 0, 24, 48 and 72,
        // with 96 bytes at the end.
        const uint64_t at = m_LogStripVertices.GetCount();
        m_LogStripVertices.Resize(at + sizeof(vertex));
        std::memcpy(&m_LogStripVertices[at], vertex, sizeof(vertex));
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr && m_LogStrip != nullptr)
    {
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), "do_vb", *m_LogStrip, m_LogStripVertices,
                                          m_LogStripFormat, kTriangleStrip);
    }
    return loaded;
}

void rcsim_frontend::DrawStatistics(qzrenderer_state* ctx, double time, const qzrenderer_rect& viewport)
{
    DrawStatistics(ctx, time, m_ShowDeveloperStatistics, m_ShowLog, viewport);
}

// Draws the log and the statistics over the finished screen, inside the open pass. Text is not
// drawn line by line: AddTextU8 and AddText collect glyphs in lists shared by the font code, and
// one draw at the end shows them together. The strip is drawn at once and therefore lies behind
// the text.
void rcsim_frontend::DrawStatistics(qzrenderer_state* ctx, double time, bool developerStatistics, bool showLog,
                                    const qzrenderer_rect& viewport)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if ((!developerStatistics && !showLog) || m_ConsoleFont.GetTexture().IsEmpty() || renderer == nullptr)
    {
        return;
    }
    qzmatrix4d projection;
    renderer->SetOrthographicProjection(projection, ctx, 0.0, viewport.width, 0.0, viewport.height, 0.0, 1.0);
    if (ctx != nullptr)
    {
        const qzmatrix4d identity;
        ctx->SetModelviewMatrix(identity);
    }
    // No culling, as for the screen copy: which way the strip and the glyph quads turn depends on the origin.
    renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), 0, true, true, 0);
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    // The lists are shared, so glyphs left there by someone else must go before this text is
    // added, or they would be drawn along with it.
    vertices.Clear();
    indices.Clear();

    if (showLog)
    {
        const qzlist<qzstring_u8>& lines = qzsysdebug_GetLastLines(kLogLines);
        if (lines.GetCount() > 0 && m_OverlayShader.GetProgram().GetId() >= 0 && m_LogStrip != nullptr)
        {
            renderer->gl_DrawMesh(ctx, m_OverlayShader, *m_LogStrip, 4, 0);
        }
        // Lines run down from the top edge. With a viewport 1080 high, a font height of 20 and a
        // scale of 1, the first line is placed at 1060 and the second at 1040; y is lowered before
        // the text is added, as otherwise the first line would lie above the edge.
        const float step = static_cast<float>(m_ConsoleFont.height) * m_FontScale;
        float y = static_cast<float>(viewport.height);
        for (const qzstring_u8& line : lines)
        {
            y -= step;
            m_ConsoleFont.AddTextU8(1.0f, y, m_FontScale, line, kLogTextColor);
        }
    }
    if (developerStatistics)
    {
        AddDeveloperStatistics(time, viewport);
    }
    if (vertices.GetCount() > 0)
    {
        renderer->gl_DrawStreamedIndexedLayout4(ctx, m_ConsoleFont.GetShader(), kTriangles, indices, vertices);
        // Emptied again after the draw, so the next user of the shared lists does not repeat this
        // text.
        vertices.Clear();
        indices.Clear();
    }
}

// Adds rows from the bottom edge upwards: frame rate at 0, renderer and memory counters one row
// up, and in flight the simulation rows above them. It only queues glyphs, so it has to be called
// between the clearing and the draw in DrawStatistics.
void rcsim_frontend::AddDeveloperStatistics(double time, const qzrenderer_rect& viewport)
{
    const float scale = GetContentScaleSetting();
    const float lineHeight = static_cast<float>(m_ConsoleFont.height) * scale;
    const qzapplication* application = qzapplication::GetInstance();
    const float inset = application != nullptr ? application->GetScreenInsets()[0] : 0.0f;
    const float insetX = static_cast<float>(viewport.width) * inset;

    // Frames are counted here and nowhere else in this class, so counting stands still while the
    // statistics are hidden.
    m_Statistics.CountFrame(time);
    m_ConsoleFont.AddText(insetX, 0.0f, scale, m_Statistics.FormatFrameRate(), kStatisticsColor);

    qzrenderer_statistics rendererStatistics;
    qzrenderer::GetCurrent()->gl_GetStatistics(rendererStatistics);
    rcsim_statistics::counters counters;
    counters.texture_entries = qztexturecache::GetCount();
    counters.texture_bytes = qztexturecache::GetLiveBytes();
    counters.allocations = qzmemory_GetAllocationCount();
    counters.frees = qzmemory_GetFreeCount();
    counters.live_bytes = qzmemory_GetLiveBytes();
    m_ConsoleFont.AddText(insetX, lineHeight, scale, rcsim_statistics::FormatCounters(rendererStatistics, counters),
                          kStatisticsColor);

    if (m_Modules.GetCurrentName() == qzstring_u8("sim"))
    {
        rcsim_statistics::sim_values values;
        GetSimStatistics(values);
        m_ConsoleFont.AddText(0.0f, 2.0f * lineHeight, scale, m_Statistics.FormatSimulation(values), kStatisticsColor);
        m_ConsoleFont.AddText(0.0f, 3.0f * lineHeight, scale, rcsim_statistics::FormatScenery(values),
                              kStatisticsColor);
        if (values.has_second)
        {
            m_ConsoleFont.AddText(0.0f, 4.0f * lineHeight, scale, rcsim_statistics::FormatSecond(values),
                                  kStatisticsColor);
        }
    }
}

// Returns false without a simulator and then leaves values as the caller made them.
bool rcsim_frontend::GetSimStatistics(rcsim_statistics::sim_values& values)
{
    qzshell_simulator* simulator = m_Services->GetSimulator();
    return simulator != nullptr && simulator->GetStatistics(values);
}

// Makes a new load screen for each call, replacing an earlier one, and begins it with the text
// given.
void rcsim_frontend::OpenLoadScreen(const qzstring& text)
{
    CreateLoadScreen(m_Services->GetPainter()).Begin(text);
}

void rcsim_frontend::CloseLoadScreen()
{
    // Only ends the display. The object stays until the next OpenLoadScreen or the destructor, so
    // SetTestOptions may still find one here after the start-up.
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->End();
    }
}

void rcsim_frontend::LoadOverlayFont(const qzrenderer_rect& viewport)
{
    LoadConsoleFont(viewport);
}

void rcsim_frontend::ApplyDebugSwitches(bool developerFps, bool showLog)
{
    SetDebugSwitches(developerFps, showLog);
}

// Like the other paint methods, this asks the services for the painter at the call and does
// nothing without one, so Frame works before CreatePainter and on services without a painter.
void rcsim_frontend::PaintBegin(const qzrenderer_rect& screen)
{
    if (qzshell_painter* painter = m_Services->GetPainter())
    {
        painter->Begin(screen, screen.aspect);
    }
}

void rcsim_frontend::PaintMouseIcon(double x, double y, double side)
{
    qzshell_painter* painter = m_Services->GetPainter();
    if (painter == nullptr)
    {
        return;
    }
    qzshell_paintstyle style;
    style.texture = m_MouseIcon;
    style.texture_origin[0] = float(x);
    style.texture_origin[1] = float(y);
    // The reciprocal of the side spreads the icon's texture once over the square: a side of 0.02
    // gives a scale of 50, and 0.02 times 50 is 1.
    style.texture_scale[0] = float(1.0 / side);
    style.texture_scale[1] = float(1.0 / side);
    painter->FillRect(float(x), float(y), float(side), float(side), style);
}

void rcsim_frontend::PaintFade(float alpha)
{
    if (qzshell_painter* painter = m_Services->GetPainter())
    {
        qzshell_paintstyle black;
        black.color[0] = 0.0f;
        black.color[1] = 0.0f;
        black.color[2] = 0.0f;
        black.color[3] = alpha;
        painter->FillRect(0.0f, 0.0f, 1.0f, 1.0f, black);
    }
}

void rcsim_frontend::PaintFlush()
{
    if (qzshell_painter* painter = m_Services->GetPainter())
    {
        painter->FlushBatch();
    }
}

void rcsim_frontend::PaintUploadTextures(qzrenderer_state* ctx)
{
    if (qzshell_painter* painter = m_Services->GetPainter())
    {
        painter->UploadTextures(ctx);
    }
}

void rcsim_frontend::PaintExecute(qzrenderer_state* ctx)
{
    if (qzshell_painter* painter = m_Services->GetPainter())
    {
        painter->Execute(ctx);
    }
}

// Destroys the previous load screen by assigning over it. The new one gets the screen
// framebuffer's address and a callback that presents it, both tied to this front end, so it must
// not outlive the object.
loadscreen& rcsim_frontend::CreateLoadScreen(qzshell_painter* painter)
{
    m_LoadScreen = std::make_unique<loadscreen>(&m_ScreenFramebuffer, painter, "texture/menu_background_acft",
                                                [this] { Present(nullptr); });
    m_LoadScreen->SetTestLog(m_TestLogLoadScreens);
    return *m_LoadScreen;
}

// The log switch is remembered for load screens made later and also passed to the one that exists
// now. The hold time is kept within 0 and 600 seconds: 1000 becomes 600 and -5 becomes 0. Infinity
// and values that are not numbers give 0, not the upper limit, so a bad option cannot hang the
// start-up.
void rcsim_frontend::SetTestOptions(bool testLog, double holdStartupSeconds)
{
    m_TestLogLoadScreens = testLog;
    m_Modules.SetTestLog(testLog);
    m_TestHoldStartup = std::isfinite(holdStartupSeconds) ? std::clamp(holdStartupSeconds, 0.0, 600.0) : 0.0;
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->SetTestLog(testLog);
    }
}

// The application does the actual handling and gets this front end passed along, so that it can
// act on it; without an application the event is dropped.
void rcsim_frontend::HandleMouseEvent(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                      int32_t wheel)
{
    qzapplication* application = qzapplication::GetInstance();
    if (application != nullptr)
    {
        application->HandleMouseEvent(time, code, x, y, dx, dy, wheel, *this);
    }
}

void rcsim_frontend::PostWheelEvent(double time, double x, double y, double amount)
{
    m_Modules.PostWheel(time, x, y, amount);
}

// In a menu the arrow keys, Escape, Return and Space have fixed meanings and go no further as
// ordinary key presses. Other keys, and in flight every key, are posted to the module with their
// modifiers. Space is used up in a menu even without a headset.
void rcsim_frontend::HandleKeyEvent(double time, int32_t key, int32_t character, bool ctrl, bool shift, bool alt)
{
    const bool menu = !(m_Modules.GetCurrentName() == qzstring_u8("sim"));
    if (menu)
    {
        switch (key)
        {
        case kKeyUp:
            m_Modules.PostUp();
            return;
        case kKeyDown:
            m_Modules.PostDown();
            return;
        case kKeyLeft:
            m_Modules.PostLeft();
            return;
        case kKeyRight:
            m_Modules.PostRight();
            return;
        case kKeyEscape:
            m_Modules.PostEscape();
            return;
        case kKeyReturn:
            m_Modules.PostEnter();
            return;
        case kKeySpace:
            // The one direct action of a key: the headset's view is centred at once, not in a later frame.
            if (m_VrHolder != nullptr)
            {
                m_VrHolder->Recenter();
            }
            return;
        default:
            break;
        }
    }
    m_Modules.PostKeyPress(time, key, character, uint8_t(ctrl), uint8_t(shift), uint8_t(alt));
}

// Follows a new window size in a fixed order: the renderer's swap chain first, then the
// framebuffers built to fit it, then the stored frame, and last the request to reopen the module.
// It is called for window events and by PresentWith when the swap chain no longer fits.
void rcsim_frontend::HandleWindowResize(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                        int32_t height)
{
    qzsysdebug::Debug(false, kFrontendModule, "event resize window: %d %d %d %d -> %d %d\n", left, top, right, bottom,
                      width, height);
    qzapplication* application = qzapplication::GetInstance();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr)
    {
        renderer->gl_Resize(application != nullptr && application->m_ImmediatePresent != 0, width, height);
    }
    SetScreenSize(width, height, application != nullptr ? application->m_MonitorSize[0] : 0.0,
                  application != nullptr ? application->m_MonitorSize[1] : 0.0);
    bool keepsWindow = true;
    if (m_Config != nullptr)
    {
        m_Config->Read([&keepsWindow](const qzsettings_sim& settings)
                       { keepsWindow = settings.KeepsWindowSettings(); });
    }
    // A headset session places the window itself; the user's own frame stays stored.
    if (!keepsWindow)
    {
        // keepsWindow stays true when there are no settings, so m_Config is known to exist in this
        // branch.
        m_Config->Write(
            [&](qzsettings_sim& settings)
            {
                settings.window_fullscreen = false;
                settings.window_frame[0] = left;
                settings.window_frame[1] = top;
                settings.window_frame[2] = right;
                settings.window_frame[3] = bottom;
            });
    }
    // The size passed is that of the screen framebuffer after scaling, not the window's, as this
    // is the area modules are laid out in. SetScreenSize therefore has to run before.
    m_Modules.RequestReopenOnResize(m_ScreenFramebuffer.viewport.width, m_ScreenFramebuffer.viewport.height);
    if (renderer != nullptr)
    {
        renderer->gl_Finish();
    }
}

// Full-screen counterpart of HandleWindowResize: it stores the mode instead of a window frame, so
// that the next start can use the same size, frequency and monitor.
void rcsim_frontend::HandleFullscreenSize(int32_t width, int32_t height, int32_t frequency, int32_t monitorId)
{
    qzapplication* application = qzapplication::GetInstance();
    SetScreenSize(width, height, application != nullptr ? application->m_MonitorSize[0] : 0.0,
                  application != nullptr ? application->m_MonitorSize[1] : 0.0);
    if (m_Config != nullptr)
    {
        m_Config->SetFullscreenMode(width, height, frequency, monitorId);
    }
    m_Modules.RequestReopenOnResize(m_ScreenFramebuffer.viewport.width, m_ScreenFramebuffer.viewport.height);
}

void rcsim_frontend::PostKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift,
                                    uint8_t alt)
{
    m_Modules.PostKeyRelease(time, key, character, ctrl, shift, alt);
}

void rcsim_frontend::PostDeviceChange()
{
    m_Modules.PostDeviceChange();
}

// Swaps the stick mover while the program runs. A start-up search is collected first, so that its
// result cannot turn up later and replace the new mover. Then the simulator lets go of the old
// mover before it is deleted, and deleting it closes its port, so the new search can open that
// port again. Without search the simulator is left with none.
void rcsim_frontend::ReplaceStickMover(bool search)
{
    if (m_Services == nullptr)
    {
        return;
    }
    TakeStickMoverSearch();
    m_Services->SetSimulatorStickMover(nullptr);
    m_StickMover.reset();
    if (search)
    {
        // This search runs on the calling thread and blocks it while the serial ports are probed.
        m_StickMover.reset(m_Services->FindStickMover());
    }
    m_Services->SetSimulatorStickMover(m_StickMover.get());
}

void rcsim_frontend::TakeStickMoverSearch()
{
    // get waits for the search to finish and makes the future invalid, so a second call does
    // nothing and leaves m_StickMover as it is.
    if (m_StickMoverSearch.valid())
    {
        m_StickMover.reset(m_StickMoverSearch.get());
    }
}

// Looks for a USB serial device by its two ids. Vendor 0x12ab and product 0x0034 become the text
// vid_12ab+pid_0034: four digits each, padded with zeros, in lower case, as the overload below
// compares with a lowered path.
bool rcsim_frontend::IsPortDevicePresent(uint16_t vendor, uint16_t product) const
{
    char text[32];
    std::snprintf(text, sizeof(text), "vid_%04x+pid_%04x", vendor, product);
    return IsPortDevicePresent(qzstring_u8("/"), qzstring_u8::ConstructFromCString(text));
}

bool rcsim_frontend::IsPortDevicePresent(const qzstring_u8& root, const qzstring_u8& text)
{
    // An empty text would be found in any path, so it has to be refused here or the first USB port
    // would count as a match.
    if (text.IsEmpty())
    {
        return false;
    }
    qzlist<qzplatform_serialport_info> ports;
    qzplatform_serialport_List(root, ports);
    for (const qzplatform_serialport_info& port : ports)
    {
        qzstring_u8 device;
        // Ports without a USB device behind them have no ids to compare and are passed over.
        if (!qzplatform_serialport_FindUsbDevice(root, port.name, device))
        {
            continue;
        }
        // Puts together one searchable path for the device. Ids 12AB and 0034, serial A1 and port
        // ttyUSB0 give usb#vid_12ab+pid_0034+a1#ttyusb0 after lowering. An attribute that cannot
        // be read leaves its place empty, so a search for that id finds nothing while the other
        // ports are still tried.
        qzstring_u8 path("usb#vid_");
        path.Append(ReadAttribute(device, "idVendor"));
        path.AppendChars(5, "+pid_");
        path.Append(ReadAttribute(device, "idProduct"));
        path.AppendChars(1, "+");
        path.Append(ReadAttribute(device, "serial"));
        path.AppendChars(1, "#");
        path.Append(port.name);
        // Only the path is lowered: a text with capitals never matches.
        path.ToLower();
        if (path.Find(text) >= 0)
        {
            return true;
        }
    }
    return false;
}
