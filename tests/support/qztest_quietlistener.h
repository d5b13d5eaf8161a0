#pragma once
#include "core/qzlistener.h"

// A listener whose operations do nothing; tests derive from it and override what they record. Tests only.
class qztest_quietlistener : public qzlistener
{
public:
    void OnCreateWindows() override {}

    void OnShutdown() override {}

    void OnFrame(double, double) override {}

    void OnResetRequest(int32_t*) override {}

    void OnModelPlaced(int32_t) override {}

    void OnSceneryDefinition(qztree*) override {}

    void OnSceneryLoaded() override {}

    void OnModelChange() override {}
};
