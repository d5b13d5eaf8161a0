#pragma once
#include "sim/qzcontrollers_host.h"
#include "sim/qzsim_controllerpilot.h"

class module_config;

// The program's answers to the controller registry: the two pilot slots, the transmitter reliability setting,
// whether the mouse is idle, the flight module's pressed keys and a clock. The console, the load screen, the
// set-up windows and the menus come with later work and do nothing here. Installed by the simulator's start-up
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

    void BeginLoadScreen(const qzstring&) override {}

    void DrawLoadScreen() override {}

    void EndLoadScreen() override {}

    void OpenControllerSetupForPlayer(int32_t) override {}

    void RefreshMenuState() override {}

    double GetSeconds() override;
    void Sleep(double seconds) override;

private:
    module_config* m_Config = nullptr;
    qzsim_controllerpilot m_Pilots[2] = {qzsim_controllerpilot(0), qzsim_controllerpilot(1)};
    qzsysinputdevice::usb_settings m_SearchSettings;
};
