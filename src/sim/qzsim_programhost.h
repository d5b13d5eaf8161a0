#pragma once
#include "core/memory/qzfunction.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "sim/qzsim_controllershost.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_sceneaircrafthost.h"
#include "sim/qzsim_startuphost.h"
#include "sim/settings/qzflighttimes.h"

#include <cstdint>
#include <memory>
#include <utility>

class module_config;
class qzmusic;
class qzscene;
class qzsim_main;
class qzsimplayer;

// The program's answers to the simulator's start-up and shutdown: it owns the main object, the music, the scene,
// both pilots and the two flight-time tables, and loads the scenery, the launch aids and the aircraft through the
// scene (its aircraft host is installed while a scene exists), builds and ends the in-flight GUI and the
// controllers, and ends a multiplayer session at shutdown through the session code's hook. While it lives its frame
// host answers the simulator frame, and from the controllers' rebuild to their destruction its controllers host
// answers the controller registry. Render thread, while no frame runs.
class qzsim_programhost : public qzsim_startuphost
{
public:
    // config: the program's configuration object, not owned, may be null (settings' defaults). The window size
    // sizes the main object's composition target.
    qzsim_programhost(module_config* config, int32_t windowWidth, int32_t windowHeight);
    qzsim_programhost(const qzsim_programhost&) = delete;
    qzsim_programhost& operator=(const qzsim_programhost&) = delete;
    ~qzsim_programhost() override; // releases what a start-up without shutdown left

    void SetWindowSize(int32_t width, int32_t height);

    // The session code's leave, run at shutdown so that no session outlives the simulator that joined or hosted
    // it (a restart inside the process builds a new one); empty: nothing to end.
    void SetNetworkEnd(qzfunction<void()> end) { m_NetworkEnd = std::move(end); }

    void ShowSmoke(bool show) override; // the smoke trails' global switch
    void SetMasterVolume(double volume) override;
    void ClearCommandQueue() override;
    void CreateMainObject(void* vrHolder, uint8_t hdrOption) override;
    void SearchDevices(const int32_t (&usb)[kUsbValues]) override;
    void LoadFlightTimes(const qzstring& name) override;
    void StartMusic() override;
    void CreateScene() override;
    void ApplyQuality(const qzsim_quality& quality) override;
    void InitShadows(int32_t cascades, int32_t mapSize) override;
    void CreatePilot(int32_t slot) override;
    void LoadScenery(const qzstring& name) override;
    int32_t LoadHelperModel(int32_t index, const qzstring& name, const qzstring& folder) override;
    bool HasModelSetting(int32_t slot) const override;
    void LoadAircraft(int32_t slot) override;
    bool HasAircraft(int32_t slot) const override;
    void SetPlayerCount(int32_t count) override;
    void RebuildControllers() override;
    void PlacePilot(int32_t slot, bool guideline, bool grid) override;
    void FinishStartup() override; // the menu state

    void SaveFlightTimes(const qzstring& name) override;
    void SaveMainSettings() override;
    void SaveSceneryConditions() override;
    void SavePlayerFile(int32_t slot) override;
    void RemoveAircraft(int32_t slot) override;
    void DestroyPilot(int32_t slot) override;
    void UnloadScenery() override;
    void ReleaseMainObject() override;
    void DestroyNetwork() override;
    void SaveAndDestroyControllers() override;
    // The GUI root over the whole window, and its end with everything it holds.
    void CreateGui(bool vr, int32_t players) override;
    void DestroyGui() override;
    // The pilot's info-window places into its record, before the player files are saved.
    void StorePlayerWindowPositions(int32_t slot) override;

    qzflighttimes& GetFlightTimes(const qzstring& name); // "flighttime_scenery", else the aircraft table

    qzscene* GetScene() const { return m_Scene.get(); }

    qzsim_main* GetMainObject() const { return m_Main.get(); }

    qzmusic* GetMusic() const { return m_Music.get(); }

    qzsim_sceneaircrafthost& GetAircraftHost() { return m_Aircraft; }

    qzsim_controllershost& GetControllersHost() { return m_ControllersHost; }

private:
    static qzstring PlayerFilePath(int32_t slot);
    void ReleaseScene();

    module_config* m_Config = nullptr;
    int32_t m_WindowWidth = 1024; // pixels
    int32_t m_WindowHeight = 768;
    std::unique_ptr<qzsim_main> m_Main;
    std::unique_ptr<qzmusic> m_Music;
    std::unique_ptr<qzscene> m_Scene;
    std::unique_ptr<qzsimplayer> m_Pilots[2];
    qzsim_sceneaircrafthost m_Aircraft;
    qzsim_programframehost m_FrameHost;
    qzsim_controllershost m_ControllersHost;
    qzsim_launchaids m_LaunchAids; // the reset services while the main object lives
    qzflighttimes m_AircraftTimes;
    qzflighttimes m_SceneryTimes;
    qzrenderer_commandbuffer m_SceneCommands{"cb_scene_create"};
    qzfunction<void()> m_NetworkEnd;
};
