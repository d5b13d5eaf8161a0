#pragma once
#include "core/numerics/qzvector3d.h"
#include "sim/qzsim_visualaids.h"

#include <string>
#include <vector>

// Records what a pilot's visual aids are asked to do as short words ("path", "clear", "+guide", "+virtual",
// "-f3a", ...), so a test compares one list. Tests only.
class qztest_aidsrecorder : public qzsim_visualaids
{
public:
    void UpdateFlightPath(bool shown, bool restart, const qzsim_followedmodel&, double) override
    {
        calls.push_back(std::string(shown ? "path" : "nopath") + (restart ? "-restart" : ""));
    }

    void ClearFlightPath() override { calls.push_back("clear"); }

    void ShowGuideline(bool shown) override { calls.push_back(shown ? "+guide" : "-guide"); }

    void UpdateGuideline(const qzvector3d&, double, const qzvector3d&, const qzvector3d&) override {}

    void CreateVirtualGrid(const qzvector3d&) override { calls.push_back("+virtual"); }

    void CreateF3AGrid(const qzvector3d&, double) override { calls.push_back("+f3a"); }

    void DeleteVirtualGrid() override { calls.push_back("-virtual"); }

    void DeleteF3AGrid() override { calls.push_back("-f3a"); }

    std::vector<std::string> calls;
};
