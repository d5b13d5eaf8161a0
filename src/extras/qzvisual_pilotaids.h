#pragma once
#include "core/qzlistener.h"
#include "sim/qzsim_visualaids.h"

#include <cstdint>
#include <memory>

class qzscene;
class qzvisual_flightpath;
class qzvisual_guidelines;
class qzvisual_model;

// One pilot's visual aids over the scene's current objects: the trail, the guideline and the two grids, each made
// when switched on and deleted when switched off. The program keeps one for each pilot slot (Install); they let go
// of everything when the simulator shuts down, before the scene goes. Render thread.
class qzvisual_pilotaids : public qzsim_visualaids, public qzlistener
{
public:
    explicit qzvisual_pilotaids(int32_t slot);
    ~qzvisual_pilotaids() override;

    // Gives both pilot slots their aids from now on.
    static void Install();

    void UpdateFlightPath(bool shown, bool restart, const qzsim_followedmodel& aircraft, double frameTime) override;
    void ClearFlightPath() override;
    void ShowGuideline(bool shown) override;
    void UpdateGuideline(const qzvector3d& aircraftPosition, double reach, const qzvector3d& viewPosition,
                         const qzvector3d& viewDirection) override;
    void CreateVirtualGrid(const qzvector3d& point) override;
    void CreateF3AGrid(const qzvector3d& point, double angle) override;
    void DeleteVirtualGrid() override;
    void DeleteF3AGrid() override;

    void OnCreateWindows() override {}

    void OnShutdown() override;

    void OnFrame(double, double) override {}

    void OnResetRequest(int32_t*) override {}

    void OnModelPlaced(int32_t) override {}

    void OnSceneryDefinition(qztree*) override {}

    // The grids stood in the scenery that went.
    void OnSceneryLoaded() override;

    void OnModelChange() override {}

    qzvisual_flightpath* GetFlightPath() { return m_FlightPath.get(); }

    qzvisual_guidelines* GetGuidelines() { return m_Guidelines.get(); }

    qzvisual_model* GetVirtualGrid() { return m_VirtualGrid.get(); }

    qzvisual_model* GetF3AGrid() { return m_F3AGrid.get(); }

    // Where they are drawn: the current scene, unless a test gives its own.
    void SetScene(qzscene* scene) { m_Scene = scene; }

private:
    qzscene* GetScene() const;

    int32_t m_Slot = 0;
    qzscene* m_Scene = nullptr; // null: the current scene
    std::unique_ptr<qzvisual_flightpath> m_FlightPath;
    std::unique_ptr<qzvisual_guidelines> m_Guidelines;
    std::unique_ptr<qzvisual_model> m_VirtualGrid;
    std::unique_ptr<qzvisual_model> m_F3AGrid;
};
