/*
 * Default bodies for the calls the front end makes outside the shell. Those for the simulator and
 * painter do nothing or return null, menus get a plain screen, and the sound, stick mover and
 * headset calls go to the system classes. The class has no data members, so front ends sharing the
 * one instance do not affect each other through it.
 */
#include "shell/rcsim_frontend_services.h"

#include "shell/qzapplication.h"
#include "shell/rcsim_standinscreen.h"
#include "system/qzsysasm_stickmover.h"
#include "system/qzsyssound_sl.h"
#include "system/qzsysvr_holder.h"

rcsim_frontend_services& rcsim_frontend_services::GetStandIn()
{
    // Built on the first call and kept until the program exits.
    static rcsim_frontend_services standIn;
    return standIn;
}

qzstring rcsim_frontend_services::GetSimulatorUserFolder()
{
    return qzapplication::GetUserDataFolder();
}

void rcsim_frontend_services::PrepareSimulator(module_config&, bool, const qzstring_u8&)
{
}

void rcsim_frontend_services::StartSimulator(rcsim_frontend&)
{
}

void rcsim_frontend_services::ShutdownSimulator()
{
}

void rcsim_frontend_services::SetSimulatorStickMover(qzsysasm_stickmover*)
{
}

void rcsim_frontend_services::CreatePainter(const qzstring_u8&)
{
}

void rcsim_frontend_services::DestroyPainter()
{
}

void rcsim_frontend_services::SetMenuPainter()
{
}

void rcsim_frontend_services::SetMenuFocusHighlight()
{
}

qzprogrammodule* rcsim_frontend_services::CreateMenu(const rcsim_menu_request&)
{
    return new rcsim_standinscreen();
}

qzshell_simulator* rcsim_frontend_services::GetSimulator()
{
    return nullptr;
}

qzsyssound* rcsim_frontend_services::CreateSoundSystem()
{
    auto* sound = new qzsyssound_sl();
    // Init can fail after construction; the object is then deleted here, so the caller gets null.
    if (!sound->Init())
    {
        delete sound;
        return nullptr;
    }
    return sound;
}

qzsysasm_stickmover* rcsim_frontend_services::FindStickMover()
{
    return qzsysasm_stickmover::Find();
}

bool rcsim_frontend_services::IsHeadsetPresent()
{
    return qzsysvr_holder::IsHeadsetPresent();
}

rcsim_vrholder* rcsim_frontend_services::CreateVrHolder()
{
    return new qzsysvr_holder();
}
