#pragma once
#include "core/memory/qzfunction.h"
#include "sim/qzcontrollers_host.h"
#include "sim/qzsim_controllerpilot.h"

class loadscreen;
class module_config;

// The program's answers to the controller registry: the two pilot slots, the transmitter reliability setting,
// whether the mouse is idle, the flight module's pressed keys, the controller set-up's prompts and a clock. Console
// lines go through the simulator's input host, the set-up and menu refresh to the in-flight GUI; the device search
// shows its wait text on the front end's load screen when one is given. Installed by the simulator's start-up
// (qzcontrollers_SetHost) for as long as it lives. Render thread only.
class qzsim_controllershost : public qzcontrollers_host
{
public:
    explicit qzsim_controllershost(module_config* config); // not owned; null: the settings' defaults

    qzcontrollers_pilot* GetPilot(int32_t slot) override; // null for an empty slot
    double GetTransmitterReliability() override;
    bool IsMouseInteractionIdle() override;
    void ShowConsoleMessage(const qzstring& text, const colour& c, double seconds, int32_t player) override;
    void ClearPressedKeys() override;
    const qzsysinputdevice::usb_settings& GetSearchSettings() override;

    // The front end's load screen, asked for at each search (the front end makes it at start-up); an empty source,
    // or one that answers null, leaves the search without one.
    void SetLoadScreen(qzfunction<loadscreen*()> source) { m_LoadScreenSource = std::move(source); }

    void BeginLoadScreen(const qzstring& text) override;
    void DrawLoadScreen() override;
    void EndLoadScreen() override;

    // The simulator GUI's prompts for the player's controller, and its menu refresh.
    void OpenControllerSetupForPlayer(int32_t player) override;
    void RefreshMenuState() override;

    double GetSeconds() override;
    void Sleep(double seconds) override;

private:
    module_config* m_Config = nullptr;
    qzsim_controllerpilot m_Pilots[2] = {qzsim_controllerpilot(0), qzsim_controllerpilot(1)};
    qzsysinputdevice::usb_settings m_SearchSettings;
    qzfunction<loadscreen*()> m_LoadScreenSource;
    loadscreen* m_LoadScreen = nullptr; // not owned; the one the open request began on
};
