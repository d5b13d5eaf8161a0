#include "rcsim_services.h"

#include "core/strings/qzstring_path.h"
#include "extras/qz_scenery_extras.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "input/qzcontroller_rc.h"
#include "menu/menu_focus_highlight.h"
#include "menu/menu_keys.h"
#include "menu/menu_main.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings.h"
#include "menu/menu_support.h"
#include "menu/menu_update.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "renderer/qzrenderer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "shell/loadscreen.h"
#include "shell/module_config.h"
#include "shell/qzapplication.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsyswin_systemfacts.h"
#include "shell/rcsim_frontend.h"
#include "sim/gui/qzguiviewwindow_radar.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/net/simnet_playertags.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_menucommands.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_programinputhost.h"
#include "sim/qzsim_runways.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsim_windhelperhost.h"
#include "sim/settings/qzsim_settings.h"
#include "system/qzsysvr_openxr.h"
#include "world/qzscenery_shaderfactory.h"
#include "world/qzwindfield_thermals.h"

#include <new>

namespace
{
// The pilots' guide ships at the top of the tree, beside the data folder the program works in.
constexpr char kGuideFile[] = "../README.md";

// The About screen with the page addresses the settings hold now; without them its icons open the guide.
qzprogrammodule* CreateSupportMenu(const rcsim_menu_request& request)
{
    qzstring_u8 infoAddress;
    qzstring_u8 supportAddress;
    if (request.config != nullptr)
    {
        request.config->Read(
            [&](const qzsettings_sim& settings)
            {
                infoAddress = settings.info_page_address;
                supportAddress = settings.support_page_address;
            });
    }
    return new (std::nothrow)
        menu_support(request.scale, request.config, infoAddress, supportAddress, qzstring_path(kGuideFile));
}

// The update check's request: the settings the factory copied, and the system as the render thread sees it now.
qzprogrammodule* CreateUpdateMenu(const rcsim_menu_request& request)
{
    menu_update_request update;
    update.host = request.update_host;
    update.path = request.update_path;
    update.port = request.update_port;
    update.ca_file = request.update_ca_file;
    update.cipher_key = request.update_cipher_key;
    update.cipher_iv = request.update_cipher_iv;
    update.language = request.language;
    const qzsyswin_osdescription os = qzsyswin::GetOperatingSystem();
    const qzapplication* application = qzapplication::GetInstance();
    const double unknownDisplay[2] = {0.0, 0.0};
    const double(&display)[2] = application != nullptr ? application->m_MonitorSize : unknownDisplay;
    update.system_info = menu_update::DescribeSystem(
        qzrenderer::GetCurrent(), os, application != nullptr ? application->m_PhysicalMemory : 0, display);
    update.user_agent = menu_update::MakeUserAgent(os);
    loadscreen* wait = request.frontend != nullptr ? request.frontend->GetLoadScreen() : nullptr;
    return new (std::nothrow) menu_update(request.scale, wait, update);
}
} // namespace

rcsim_services::rcsim_services()
{
    // The in-flight windows the simulator GUI builds at each start of the flight module.
    qzsimgui::InstallProgramHooks();
    // Joining, hosting and leaving a multiplayer session from the menus and keys.
    simnet_Install();
    // The radar (and the views that look along a runway) take the loaded scenery's runways from the contest
    // geometry, and the other players of a session from the session code.
    qzsim_runways::SetSource(&qz_scenery_extras::ListRunways);
    qzguiviewwindow_radar::SetTrafficSource(&simnet_ListRadarTraffic);
    qzsim_overlays::SetTagSource(&simnet_ListPlayerTags);
    // Headsets through OpenXR, whichever of the VR start options asked for one.
    qzsysvr_openxr::RegisterForBothKinds(qzsysvr_openxr::kLoaderLibrary);
    // A Vulkan renderer started for a headset enables what the runtime needs of its instance and device.
    qzrenderer_vulkan_vrextensions vulkanExtensions;
    vulkanExtensions.instance_extensions = &qzsysvr_openxr::GetStartedVulkanInstanceExtensions;
    vulkanExtensions.device_extensions = [](VkPhysicalDevice, qzlist<qzstring_u8>& names)
    { qzsysvr_openxr::GetStartedVulkanDeviceExtensions(names); };
    qzrenderer_vulkan::SetVrExtensionSource(vulkanExtensions);
}

rcsim_services::~rcsim_services() = default;

void rcsim_services::CreatePainter(const qzstring_u8& language)
{
    DestroyPainter();
    m_Painter = std::make_unique<qzpaint>(qzstring::ConstructFromBytes(language), true, false, false, false);
    m_ShellPainter = std::make_unique<qzpaint_shellpainter>(*m_Painter);
}

void rcsim_services::DestroyPainter()
{
    if (menu_painter == m_Painter.get())
    {
        menu_painter = nullptr;
    }
    m_ShellPainter.reset();
    m_Painter.reset();
}

qzshell_painter* rcsim_services::GetPainter()
{
    return m_ShellPainter.get();
}

void rcsim_services::SetMenuPainter()
{
    menu_painter = m_Painter.get();
}

void rcsim_services::SetMenuFocusHighlight()
{
    menu_focus_highlight = 1;
}

qzprogrammodule* rcsim_services::CreateMenu(const rcsim_menu_request& request)
{
    switch (request.kind)
    {
    case rcsim_menu_request::kMain:
        return new (std::nothrow)
            menu_main(request.scale, request.config, request.space_text, [this]() { return IsHeadsetPresent(); });
    case rcsim_menu_request::kSettings:
        return new (std::nothrow) menu_settings(request.scale, request.config);
    case rcsim_menu_request::kSupport:
        return CreateSupportMenu(request);
    case rcsim_menu_request::kKeys:
        return new (std::nothrow) menu_keys(request.scale);
    case rcsim_menu_request::kUpdate:
        return CreateUpdateMenu(request);
    default:
        return rcsim_frontend_services::CreateMenu(request);
    }
}

qzstring rcsim_services::GetSimulatorUserFolder()
{
    const qzstring folder = qzsim::GetUserFolder();
    return folder.IsEmpty() ? qzapplication::GetUserDataFolder() : folder;
}

void rcsim_services::PrepareSimulator(module_config& config, bool loadConfiguration, const qzstring_u8&)
{
    qzsim::Prepare(&config, loadConfiguration, qzstring());
    // Key caps offer the keys the controller set-up can assign; that list lives above the GUI.
    qzguikeyselecticon_SetDefaultAllowedKeys(&qzcontroller_rc_allowed_keys);
    // The scenery code asks its settings and files through this from the first scenery load on.
    qzscenery_shaderfactory::SetMatrixWriter(&qzsim_SetObjectMatrixUniform);
    auto host = std::make_unique<qzsim_sceneryhost>(&config);
    qzscenery_host::Set(host.get());
    m_SceneryHost = std::move(host);
    // Each scenery load puts the thermals' helper model into the scene through this.
    auto helpers = std::make_unique<qzsim_windhelperhost>();
    qzwindfield_SetHelperHost(helpers.get());
    m_WindHelperHost = std::move(helpers);
}

void rcsim_services::StartSimulator(rcsim_frontend& frontend)
{
    module_config* config = frontend.GetConfig();
    qzsettings_sim shell;
    if (config != nullptr)
    {
        config->Read([&shell](const qzsettings_sim& settings) { shell.Assign(settings); });
    }
    const qzrenderer_framebuffer& screen = frontend.GetScreenFramebuffer();
    if (m_Host == nullptr)
    {
        m_Host = std::make_unique<qzsim_programhost>(config, int32_t(screen.width), int32_t(screen.height));
    }
    m_Host->SetWindowSize(int32_t(screen.width), int32_t(screen.height));
    // The aircraft picker's Time column and never-flown folder read the aircraft flight times.
    qzmodelloader_SetFlightTimes(&m_Host->GetFlightTimes(qzstring("flighttime_aircraft")));
    // Leaving a scenery saves its flight times.
    if (m_SceneryHost != nullptr)
    {
        m_SceneryHost->SetFlightTimes(&m_Host->GetFlightTimes(qzstring("flighttime_scenery")));
    }
    // The device search shows its wait text on the front end's load screen.
    m_Host->GetControllersHost().SetLoadScreen([&frontend] { return frontend.GetLoadScreen(); });
    // An aircraft loaded in flight (the picker's load) shows it too.
    m_Host->GetAircraftHost().SetLoadScreen([&frontend] { return frontend.GetLoadScreen(); });
    // So does the wait for a multiplayer session's answer to a join.
    simnet_GetServices().load_screen = [&frontend] { return frontend.GetLoadScreen(); };
    // And a scenery load, the first one just below and every change in flight.
    if (m_SceneryHost != nullptr)
    {
        m_SceneryHost->SetLoadScreen([&frontend] { return frontend.GetLoadScreen(); });
    }
    // A session joined or hosted from this simulator ends with it, also when a restart builds a new one.
    m_Host->SetNetworkEnd([] { simnet_DisconnectAll(); });
    qzsim::Startup(*m_Host, shell, qzsim::GetSettings(), frontend.GetVrHolder());
    qzsim_frame::Get().SetScene(m_Host->GetScene());
    // The frame renderer reads the display switches from the configuration; its views are laid out afresh for the
    // new main object.
    m_RenderHost = std::make_unique<qzsim_configrenderhost>(config);
    qzsim_framerender::Get().SetHost(m_RenderHost.get());
    qzsim_framerender::Get().ResetLayout();
    // Pointer inputs go to the GUI the start-up made.
    m_InputHost = std::make_unique<qzsim_programinputhost>();
    qzsim::SetInputHost(m_InputHost.get());
}

void rcsim_services::ShutdownSimulator()
{
    simnet_GetServices().load_screen = [] { return static_cast<loadscreen*>(nullptr); };
    qzsim::SetInputHost(nullptr);
    m_InputHost.reset();
    qzsim_framerender::Get().SetHost(nullptr);
    m_RenderHost.reset();
    if (m_Host != nullptr)
    {
        qzsim_frame::Get().SetScene(nullptr);
        qzsim::Shutdown(*m_Host);
        qzmodelloader_SetFlightTimes(nullptr);
        if (m_SceneryHost != nullptr)
        {
            m_SceneryHost->SetFlightTimes(nullptr);
        }
        m_Host.reset();
    }
    if (m_WindHelperHost != nullptr)
    {
        qzwindfield_SetHelperHost(nullptr);
        m_WindHelperHost.reset();
    }
    if (m_SceneryHost != nullptr)
    {
        if (&qzscenery_host::Get() == m_SceneryHost.get())
        {
            qzscenery_host::Set(nullptr);
        }
        m_SceneryHost.reset();
    }
}

void rcsim_services::SetSimulatorStickMover(qzsysasm_stickmover* mover)
{
    qzsim::SetStickMover(mover);
}
