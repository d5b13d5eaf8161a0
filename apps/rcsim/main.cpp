#include "core/qzversion.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_autopilot_trainersource.h"
#include "extras/qz_extras_host.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "extras/qzvisual_pilotaids.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "net/qzsysnet_vcaudio.h"
#include "net/qzsysnet_vcclient.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "platform/qzplatform_joystick_virtual.h"
#include "platform/qzplatform_voiceaudio.h"
#include "rcsim_services.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_start.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscene_soundvoices.h"
#include "scene/qzscene_sceneryscene.h"
#include "shell/qzapplication.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsyswin.h"
#include "shell/qzsyswin_renderthread.h"
#include "shell/rcsim_frontend.h"
#include "shell/rcsim_frontend_services.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_testsession.h"
#include "sim/qzsim_painterhooks.h"
#include "sim/qzsim_sceneryhooks.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_userfolders.h"
#include "system/win32usbinput.h"
#include "system/win32usbinput_simulated.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture_groundimage.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// The set-up smoke test's joystick (RCSIM_TEST_STICK=1): a virtual stick at rest, listed like hardware from the
// first device search on. The joystick module started with the application.
std::unique_ptr<qzplatform_joystick_virtual> AttachTestStick()
{
    const char* value = std::getenv("RCSIM_TEST_STICK");
    if (value == nullptr || std::strcmp(value, "1") != 0)
    {
        return nullptr;
    }
    qzplatform_joystick_virtual::desc description;
    description.name = "rcsim test stick";
    description.axes = 4;
    description.buttons = 4;
    auto stick = std::make_unique<qzplatform_joystick_virtual>(description);
    if (!stick->IsAttached())
    {
        qzsysdebug::Debug(true, "rcsim", "(the test stick could not be attached)\n");
        return nullptr;
    }
    qzsysdebug::Debug(false, "rcsim", "test stick attached\n");
    return stick;
}

// The set-up smoke test's USB interface (RCSIM_TEST_USB=1): a simulated radio interface that the device search
// opens in place of the machine's interfaces, sweeping its sticks. It lives as long as the process, since the
// registry's devices read it until the modules shut down.
void AttachTestUsbInterface()
{
    const char* value = std::getenv("RCSIM_TEST_USB");
    if (value == nullptr || std::strcmp(value, "1") != 0)
    {
        return;
    }
    win32usbinput_simulated::desc description;
    description.streaming = true;
    static win32usbinput_simulated& side = *new win32usbinput_simulated(description);
    static win32usbinput_environment& environment = *new win32usbinput_environment(side);
    win32usbinput_environment::SetCurrent(&environment);
    qzsysdebug::Debug(false, "rcsim", "test usb interface attached\n");
}

// The load-screen smoke test's hold (RCSIM_TEST_HOLD_LOADSCREEN=<seconds>): the start-up's load screen stays that
// long. Anything but a number from 0 to 600 is refused with a log line.
double ReadLoadScreenHold()
{
    const char* value = std::getenv("RCSIM_TEST_HOLD_LOADSCREEN");
    if (value == nullptr || *value == 0)
    {
        return 0.0;
    }
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (end == value || *end != 0 || !(seconds >= 0.0 && seconds <= 600.0))
    {
        qzsysdebug::Debug(false, "rcsim", "WARNING: RCSIM_TEST_HOLD_LOADSCREEN='%s' is not 0 to 600 seconds: ignored\n",
                          value);
        return 0.0;
    }
    return seconds;
}

// The simulator sits below the menu library: it makes, frees and feeds its instruments' painter through these.
void InstallPainterHooks()
{
    qzsim_painterhooks hooks;
    hooks.create = [](const qzstring& language, bool displayFont, bool helpFont, bool hudFont,
                      bool segmentFont) -> qzpaint*
    { return new (std::nothrow) qzpaint(language, displayFont, helpFont, hudFont, segmentFont); };
    hooks.destroy = [](qzpaint* painter) { delete painter; };
    hooks.upload = [](qzpaint* painter, qzrenderer_state* ctx) { painter->UploadTextures(ctx); };
    hooks.wrap = [](qzpaint& painter) -> qzshell_painter* { return new (std::nothrow) qzpaint_shellpainter(painter); };
    hooks.unwrap = [](qzshell_painter* view) { delete view; };
    qzsim_painterhooks::Set(hooks);
}

// The transmitter window and the stick mover sit below the extras: they learn what the trainer autopilot applies
// through this.
void InstallTrainerSource()
{
    qz_autopilot_trainersource::Install();
}

// The contests and flight schools sit above the simulator, whose listener and menu bar reach them through this.
void InstallExtras()
{
    qz_extras_host::Install();
    qzvisual_pilotaids::Install();
}

// The contest records of a scenery are read by the extras, above the simulator whose scenery host is asked for them.
void InstallSceneryHooks()
{
    qzsim_sceneryhooks hooks;
    hooks.create_contest_objects = [](const qzfile_chunkref& definition) -> qzscenery_extension*
    { return qz_scenery_extras::CreateFromDefinition(definition); };
    hooks.create_heli_course = &qz_scenery_heliprecision_list::Create;
    qzsim_sceneryhooks::Set(hooks);
}

// Data files (textures, models, sceneries) are named relative to the data folder, so the program works there.
// Until the user folder exists the log stays in the folder the program was started from, so it is named with
// its full path first.
bool EnterDataFolder()
{
    char start[4096];
    if (getcwd(start, sizeof(start) - 8) != nullptr)
    {
        std::strcat(start, "/qz.log");
        qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(sizeof(start), start));
    }
    const char* folder = std::getenv("RCSIM_DATA");
    if (folder == nullptr || folder[0] == 0)
    {
        folder = QZ_DATA_DIR;
    }
    return chdir(folder) == 0;
}

// The voice chat's microphone and speaker: the platform's own voice devices behind the network layer's audio.
class RcsimVoiceAudio : public qzsysnet_vcaudioio
{
public:
    bool ReadCapture(float* frame) override { return m_Devices.ReadCapture(frame); }

    void WritePlayback(const float* frame) override { m_Devices.WritePlayback(frame); }

    int32_t OpenCapture() override { return m_Devices.OpenCapture(); }

    int32_t OpenPlayback() override { return m_Devices.OpenPlayback(); }

private:
    qzplatform_voiceaudio m_Devices{uint32_t(qzsysnet_vcaudio::kSampleRate), uint32_t(qzsysnet_vcaudio::kFrameSamples)};
};
} // namespace

int main(int argc, char** argv)
{
    const bool inDataFolder = EnterDataFolder();
    // Models are completed with body systems, chains and hulls made through these, so they go in before any load.
    static const qzmodel_bodycomposites composites;
    qzmodel_composites::Set(&composites);
    // Physics cannot include the mesh and texture library: hull welding and the ground map reach it through these.
    qzmodel_hullmesh::SetWelder(&qzxgl_WeldHullMesh);
    qzground::SetImageLoader(&qztexture_LoadGroundImage);
    // The model visuals sit below the scene: procedural geometries get the scene's standard shaders this way.
    qzgraphics_standardshaders::Set(&qzxglgeometry_AssignStandardShaders);
    // Models hold the full mesh scene (patches, materials) that their visuals draw.
    qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
    // The model loader reaches meshes, the renderer and the sound system through these.
    static const qzscene_loaderservices modelServices;
    qzmodel_services::Set(&modelServices);
    // The model's sound objects play their voices on the sound system through this.
    static qzscene_soundvoices soundVoices;
    qzsound_voices::SetCurrent(&soundVoices);
    // The scene loads models and sets their visual nodes up for drawing through this.
    static const qzscene_modelloader modelLoader;
    qzscene_modelservices::Set(&modelLoader);
    // The scenery code sits below the scene and reaches it through this.
    static qzscene_sceneryscene sceneryScene;
    qzscenery_scene::Set(&sceneryScene);
    // The simulator's folder set-up makes every user subfolder; the shell cannot include the simulator.
    qzapplication::SetUserFolderSetup(&qzsim::CreateUserFolders);
    InstallPainterHooks();
    InstallTrainerSource();
    // The Vulkan back end sits below the shell: its start and its fatal-result quit reach the shell through these.
    qzsyswin::SetVulkanStart(&qzrenderer_vulkan_Start);
    // The SPIR-V modules the build made, found as the data folder is.
    qzrenderer_vulkan_SetShaderFolder(qzstring::ConstructFromChars(4096, QZ_SHADER_VULKAN_DIR "/"));
    qzrenderer_vulkan_SetQuitRequest(
        []
        {
            if (qzapplication* application = qzapplication::GetInstance())
            {
                application->RequestExit(qzapplication::kQuit);
            }
        });
    InstallSceneryHooks();
    InstallExtras();
    // The network layer knows no audio devices: the voice chat's come from here.
    qzsysnet_vcclient::SetAudioMaker([] { return std::unique_ptr<qzsysnet_vcaudioio>(new RcsimVoiceAudio()); });

    // Every start makes the program's front end over the program's services: the simulator's preparation
    // installs the ground-height service and the scenery code's host, its start-up builds the flight module's
    // world, and the menus are the program's own.
    static rcsim_services& services = *new rcsim_services();
    qzapplication::SetFrontEndFactory(
        [](const qzstring_u8& language, bool loadConfiguration) -> qzshell_frontend*
        {
            auto* frontend =
                new rcsim_frontend(qzprogrammodule_registry::GetInstance(), language, loadConfiguration, services);
            frontend->SetTestOptions(qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off,
                                     ReadLoadScreenHold());
            return frontend;
        });

    qzapplication::DestroyInstance();
    // The constructor moves the log to the user folder, empties it and starts the modules.
    qzapplication::SetInstance(new qzapplication(qzapplication::JoinCommandLine(argc, argv),
                                                 qzstring_u8::ConstructFromCString(qzversion::GetVersionText()), 0, 0));
    if (!inDataFolder)
    {
        qzsysdebug::Debug(true, "rcsim", "(data folder not found; set RCSIM_DATA)\n");
    }
    qzsysdebug::Debug(false, "rcsim", "%s\n", qzversion::GetVersionText());
    // The smoke test's switch: pilot 0's aircraft logged once a second, with "hide" also left undrawn.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::Parse(std::getenv("RCSIM_TEST")));
    std::unique_ptr<qzplatform_joystick_virtual> testStick = AttachTestStick();
    AttachTestUsbInterface();
    // The session smoke test's multiplayer session (RCSIM_TEST_SESSION=host:PORT or join:ADDRESS:PORT).
    simnet_SetTestSession(std::getenv("RCSIM_TEST_SESSION"));
    qzsyswin::WindowThread();
    // A hosted session's server and the central server's lookup end with the program.
    simnet_Shutdown();
    testStick.reset();
    qzapplication::DestroyInstance();
    return 0;
}
