/*
 * Forwards the controller registry's requests to the simulator's players, input, GUI and settings.
 * The state it manages itself is the load screen of a device search: Begin fetches it from the
 * source, Draw uses it, and End lets go of it once its count is back to zero. Without a screen
 * these three calls do nothing.
 */
#include "sim/qzsim_controllershost.h"

#include "core/numerics/qzvector4d.h"
#include "core/threads/qzcommandqueue.h"
#include "core/threads/qzsystimer.h"
#include "input/qzcontroller_rc.h"
#include "shell/loadscreen.h"
#include "shell/module_config.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_players.h"
#include "system/qzsysinputdevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

qzsim_controllershost::qzsim_controllershost(module_config* config)
    : m_Config(config)
{
}

qzcontrollers_pilot* qzsim_controllershost::GetPilot(int32_t slot)
{
    // The range test comes first because it guards the index into m_Pilots.
    if (slot < 0 || slot > 1 || m_Pilots[slot].GetPlayer() == nullptr)
    {
        return nullptr;
    }
    return &m_Pilots[slot];
}

void qzsim_controllershost::BeginLoadScreen(const qzstring& text)
{
    // The source is asked only while no screen is held, so a nested Begin reaches the same screen.
    if (m_LoadScreen == nullptr && m_LoadScreenSource)
    {
        m_LoadScreen = m_LoadScreenSource();
    }
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->Begin(text);
    }
}

void qzsim_controllershost::DrawLoadScreen()
{
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->Draw();
    }
}

void qzsim_controllershost::EndLoadScreen()
{
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->End();
        // Above zero the pointer is kept, so that later Draw and End calls still reach this
        // screen; at zero it is dropped and the next Begin asks the source anew.
        if (m_LoadScreen->GetCount() <= 0)
        {
            m_LoadScreen = nullptr;
        }
    }
}

// A stored 1.7 gives 1.0, -0.2 gives 0.0, and NaN or infinity gives 1.0, as does a null
// configuration.
double qzsim_controllershost::GetTransmitterReliability()
{
    double reliability = 1.0;
    if (m_Config != nullptr)
    {
        m_Config->Read([&reliability](const qzsettings_sim& settings)
                       { reliability = settings.transmitter_reliability; });
    }
    // A setting outside 0..1 (or not a number) from the file is a perfect link rather than a broken one.
    return std::isfinite(reliability) ? std::clamp(reliability, 0.0, 1.0) : 1.0;
}

bool qzsim_controllershost::IsMouseInteractionIdle()
{
    return qzsim::GetInput().input_state == qzsim_inputstate::kIdle;
}

void qzsim_controllershost::ShowConsoleMessage(const qzstring& text, const colour& c, double seconds, int32_t player)
{
    qzsim::GetInputHost().ShowConsoleMessage(player, text, qzvector4d{c.r, c.g, c.b, c.a}, seconds);
}

void qzsim_controllershost::ClearPressedKeys()
{
    qzsim::ClearPressedKeys();
}

const qzsysinputdevice::usb_settings& qzsim_controllershost::GetSearchSettings()
{
    return m_SearchSettings;
}

double qzsim_controllershost::GetSeconds()
{
    return qzsystimer::GetTime();
}

void qzsim_controllershost::Sleep(double seconds)
{
    // Zero, a negative value and NaN all fail this test and return at once.
    if (seconds > 0.0)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

void qzsim_controllershost::OpenControllerSetupForPlayer(int32_t player)
{
    qzsimgui::OpenControllerSetupForPlayer(qzsim::GetPlayer(player));
}

void qzsim_controllershost::RefreshMenuState()
{
    qzsimgui::RefreshMenuState();
}
