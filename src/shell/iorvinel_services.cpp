/*
 * Gives the shell plain default services: preparing, starting and stopping the simulator and the
 * painter calls do nothing, and the simulator, headset and VR holder are reported as absent. The
 * menu, sound system, stick mover and user folder requests do real work.
 */
#include "shell/iorvinel_services.h"

#include "shell/iorvinel_standinscreen.h"
#include "shell/qzapplication.h"
#include "system/qzsysasm_stickmover.h"
#include "system/qzsyssound_sl.h"

iorvinel_services& iorvinel_services::GetStandIn()
{
    // Created at the first call and shared by all later callers.
    static iorvinel_services standIn;
    return standIn;
}

qzstring iorvinel_services::GetSimulatorUserFolder()
{
    return qzapplication::GetUserDataFolder();
}

void iorvinel_services::PrepareSimulator(module_config&, bool, const qzstring_u8&)
{
}

void iorvinel_services::StartSimulator(iorvinel_frontend&)
{
}

void iorvinel_services::ShutdownSimulator()
{
}

void iorvinel_services::SetSimulatorStickMover(qzsysasm_stickmover*)
{
}

void iorvinel_services::CreatePainter(const qzstring_u8&)
{
}

void iorvinel_services::DestroyPainter()
{
}

void iorvinel_services::SetMenuPainter()
{
}

void iorvinel_services::SetMenuFocusHighlight()
{
}

qzprogrammodule* iorvinel_services::CreateMenu(const iorvinel_menu_request&)
{
    // Handed over as a raw pointer that nothing here keeps or deletes. Default construction leaves
    // it not opening the flight module.
    return new iorvinel_standinscreen();
}

qzshell_simulator* iorvinel_services::GetSimulator()
{
    return nullptr;
}

qzsyssound* iorvinel_services::CreateSoundSystem()
{
    auto* sound = new qzsyssound_sl();
    if (!sound->Init())
    {
        // A sound system that fails to initialise is deleted here, so callers get either a working
        // one or null.
        delete sound;
        return nullptr;
    }
    return sound;
}

qzsysasm_stickmover* iorvinel_services::FindStickMover()
{
    return qzsysasm_stickmover::Find();
}

bool iorvinel_services::IsHeadsetPresent()
{
    // Neither VR back end is built in yet: no runtime, no headset.
    return false;
}

iorvinel_vrholder* iorvinel_services::CreateVrHolder()
{
    return nullptr;
}
