#pragma once
#include "core/memory/qzfunction.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_scenefollowedmodel.h"

#include <map>
#include <memory>

class loadscreen;
class qzflighttimes;
class qzscene;
class qzscenemodel;

// Aircraft and object loading over the current scene: models are loaded by the scene, kept by their scene-model
// ID until they are added, and found again by ID for the pilots (installed as the simulator's model lookup while
// the host is installed). The launch aids let go of a model before it goes; while a model loads the front end's
// load screen shows, when one is given. Render thread.
class qzsim_sceneaircrafthost : public qzsim_aircrafthost
{
public:
    qzsim_sceneaircrafthost() = default;
    qzsim_sceneaircrafthost(const qzsim_sceneaircrafthost&) = delete;
    qzsim_sceneaircrafthost& operator=(const qzsim_sceneaircrafthost&) = delete;
    ~qzsim_sceneaircrafthost() override; // Clear

    // Makes this the aircraft host and the model lookup; Uninstall puts the defaults back.
    void Install();
    void Uninstall();
    // Forgets every model: the scene they were in is going. Models loaded but not added are deleted.
    void Clear();

    int32_t LoadModel(const qzsim_modelrequest& request) override;
    int32_t LoadModelWithCollision(const qzsim_modelrequest& request) override;
    void AddSceneModel(int32_t id, bool group0, bool group1, bool cubeMap, bool pilot0) override;
    void RemoveSceneModel(int32_t id) override;
    void SetDisplayOnly(int32_t id) override;
    // The model's splash maps when the scene's water quality asks for splashes.
    void InitWaterSplash(int32_t id) override;
    void RemoveLaunchAids(int32_t id) override;
    void StopRecordingOrPlayback(qzsimplayer& pilot) override;
    void CreateRecorder(qzsimplayer& pilot) override;

    // Where the load screen comes from (the front end's); unset or null: nothing is shown.
    void SetLoadScreen(qzfunction<loadscreen*()> source) { m_LoadScreenSource = std::move(source); }

    void BeginLoadScreen(const qzstring& text) override;
    void EndLoadScreen() override;

    void SetPilot0AircraftId(int32_t id) override { m_Pilot0AircraftId = id; }

    // The aircraft table a replaced aircraft's seconds are saved from (not owned; null: nothing is saved).
    void SetFlightTimes(qzflighttimes* times) { m_FlightTimes = times; }

    void SaveAircraftFlightTimes() override; // to "flighttime_aircraft"

    int32_t GetPilot0AircraftId() const { return m_Pilot0AircraftId; }

    // The scene model of the ID, added or only loaded; null when none has it.
    qzscenemodel* FindSceneModel(int32_t id) const override;
    // Its view for the pilots; null when no scene model has the ID.
    qzsim_followedmodel* FindFollowedModel(int32_t id);

private:
    int32_t Keep(qzscenemodel* model); // its ID, or -1 for null

    std::map<int32_t, qzscenemodel*> m_Pending; // loaded, not yet in the scene; owned
    std::map<int32_t, std::unique_ptr<qzsim_scenefollowedmodel>> m_Views;
    int32_t m_Pilot0AircraftId = -1;
    qzflighttimes* m_FlightTimes = nullptr; // not owned
    qzfunction<loadscreen*()> m_LoadScreenSource;
    loadscreen* m_LoadScreen = nullptr; // not owned; the one the open requests began on
};
