#pragma once
#include "core/qzlistener.h"

// The simulator's own listener, through which the training aids and contests hear the simulator's events. It
// passes each event on to the extras host (qzsim_extrashost); a crash restart and a placement reach only an
// active window. It joins the listener list on construction and leaves it on destruction. Render thread.
class qzsimextraslistener : public qzlistener
{
public:
    void OnCreateWindows() override;
    void OnShutdown() override;
    void OnFrame(double advanced, double total) override;
    // With an active window the window takes the crash and the counter rises, which vetoes the restart.
    void OnResetRequest(int32_t* counter) override;
    void OnModelPlaced(int32_t pilot) override;
    void OnSceneryDefinition(qztree* definition) override;
    void OnSceneryLoaded() override;
    // Closes the windows that no longer suit the model and offers in the Extras menu what suits it.
    void OnModelChange() override;
    void OnRefreshMenus() override;
};
