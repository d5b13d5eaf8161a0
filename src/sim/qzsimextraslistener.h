#pragma once
#include "core/qzlistener.h"

// The simulator's own listener, through which screenshots and the training aids hear the simulator's events.
// Those features are not part of the program yet, so every operation does nothing; it joins the listener list
// on construction and leaves it on destruction. Render thread.
class qzsimextraslistener : public qzlistener
{
public:
    void OnCreateWindows() override;
    void OnShutdown() override;
    void OnFrame(double advanced, double total) override;
    void OnResetRequest(int32_t* counter) override;
    void OnModelPlaced(int32_t pilot) override;
    void OnSceneryDefinition(qztree* definition) override;
    void OnSceneryLoaded() override;
    void OnModelChange() override;
};
