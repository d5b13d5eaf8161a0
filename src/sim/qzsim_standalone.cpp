/*
 * Builds a complete simulator around a given user folder, drives it one front-end frame at a time
 * and takes it down again. The constructor goes from folders and configuration to the front end,
 * the start-up and the render host, and requests the flight module last. Shared singletons receive
 * raw pointers to objects owned here, so the destructor takes these back.
 */
#include "sim/qzsim_standalone.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsim_module.h"
#include "shell/rcsim_frontend.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_startup.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery_host.h"

qzsim_standalone::qzsim_standalone(const std::string& userFolder, int32_t width, int32_t height,
                                   const configure_function& configure, const renderhost_factory& makeRenderHost)
{
    // The folders come first because the configuration is opened in the one GetUserConfigFolder
    // returns.
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(userFolder.size(), userFolder.c_str()));
    m_Config = std::make_unique<module_config>(qzsim::GetUserConfigFolder(), qzstring("base.mcf"));
    qzsim::Prepare(m_Config.get(), true, qzstring());
    m_SceneryHost = std::make_unique<qzsim_sceneryhost>(m_Config.get());
    qzscenery_host::Set(m_SceneryHost.get());
    // An empty function is allowed here and skipped; makeRenderHost has no such test and must be
    // callable.
    if (configure)
    {
        configure(*m_Config);
    }

    m_Modules.RegisterModule(qzstring_view::FromCString("sim"),
                             [this]() { return qzsim_module::Create(m_Modules, m_Simulator, nullptr); });
    m_Frontend = std::make_unique<rcsim_frontend>(m_Modules);
    m_Frontend->SetScreenQuadMesh(&m_Quad);
    m_Frontend->SetLogStripMesh(&m_Strip);
    m_Frontend->SetPrimaryScreenWidth(width);
    m_Frontend->SetScreenSize(width, height, 0.0, 0.0);

    qzsettings_sim shell;
    // Copied inside the callback, so Startup works on its own record and not on the
    // configuration's.
    m_Config->Read([&shell](const qzsettings_sim& settings) { shell.Assign(settings); });
    // Read after SetScreenSize, because the program host is built with the framebuffer's resulting
    // size.
    const qzrenderer_framebuffer& screen = m_Frontend->GetScreenFramebuffer();
    m_Host = std::make_unique<qzsim_programhost>(m_Config.get(), int32_t(screen.width), int32_t(screen.height));
    qzsim::Startup(*m_Host, shell, qzsim::GetSettings(), nullptr);
    qzsim_frame::Get().SetScene(m_Host->GetScene());
    m_RenderHost = makeRenderHost(m_Config.get());
    qzsim_framerender::Get().SetHost(m_RenderHost.get());
    qzsim_framerender::Get().ResetLayout();
    m_Modules.Request(qzstring_u8("sim"));
}

qzsim_standalone::~qzsim_standalone()
{
    // The module's compute thread ends with the module, before the world it steps goes.
    m_Frontend.reset();
    m_Modules.Clear();
    // The singleton would otherwise keep a pointer to m_RenderHost, which dies with the members.
    qzsim_framerender::Get().SetHost(nullptr);
    qzsim_frame::Get().SetScene(nullptr);
    qzsim::Shutdown(*m_Host);
    // Withdrawn only after Shutdown, which still has the scenery to unload.
    qzscenery_host::Set(nullptr);
}

void qzsim_standalone::Frame(double now, double dt)
{
    m_Frontend->Frame(now, dt);
}
