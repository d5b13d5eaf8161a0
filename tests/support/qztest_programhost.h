#pragma once
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "physics/model/qzsimenvironment.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"
#include "world/qzgroundheightprovider.h"
#include "world/qzscenery_scene.h"
#include "world/qzscenery_testing.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// The scenery side of the scene for the test field: every geometry file is a 400 m square at the ground height.
// It records nothing, so the allocator's count sees only what the start-up made.
class qztest_programhost_field : public qzscenery_scene
{
public:
    static constexpr double kHeight = 12.5; // m, the field's one square

    qztest_programhost_field() { qzscenery_scene::Set(this); }

    ~qztest_programhost_field() override { qzscenery_scene::Set(nullptr); }

    int32_t LoadSceneryTiles(const photo_sphere&, const qzstring&) override { return -1; }

    bool LoadGeometry(const qzstring&, qzxglscene& scene, const qzvector3d*) override
    {
        qzscenery_testing::MakeSquare(qzscenery_testing::square("ground", 0.0, 0.0, 200.0, kHeight), scene);
        return true;
    }

    void ClearScenery(const qzlist<int32_t>&) override {}

    void BuildCellGrid(bool) override {}

    void LogStatistics() override {}
};

// The program's model loading as the program installs it, and the working folder in the data tree, where the
// trainer's files are; both put back afterwards.
class qztest_programhost_services
{
public:
    qztest_programhost_services()
    {
        // The program's atmosphere module: without its tables the air has no density and nothing flies.
        qzatmosphere::FillTables();
        qzmodel_composites::Set(&m_Composites);
        qzmodel_hullmesh::SetWelder(&qzxgl_WeldHullMesh);
        qzgraphics_standardshaders::Set(&qzxglgeometry_AssignStandardShaders);
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&m_Services);
        qzscene_modelservices::Set(&m_Loader);
        m_Folder = std::filesystem::current_path();
        std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data");
    }

    ~qztest_programhost_services()
    {
        std::filesystem::current_path(m_Folder);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
        qzgraphics_standardshaders::Set(nullptr);
        qzmodel_hullmesh::SetWelder(nullptr);
        qzmodel_composites::Set(nullptr);
    }

private:
    qzmodel_bodycomposites m_Composites;
    qzscene_loaderservices m_Services;
    qzscene_modelloader m_Loader;
    std::filesystem::path m_Folder;
};

// A user folder with the test field among its sceneries, prepared the program's way, with the simulator's
// scenery host; no renderer, no sound. Another scenery of the data tree may be chosen instead of the field; every
// geometry file of it is the field's square. Tests only.
class qztest_programhost
{
public:
    static constexpr double kGroundHeight = qztest_programhost_field::kHeight;

    explicit qztest_programhost(const char* scenery = "test-field")
    {
        qzfile::RegisterTypes();
        std::filesystem::create_directories(m_User + "/scenery");
        // A coarse wind field: the default one, sized to the static objects, takes most of a test's time.
        std::ofstream(m_User + "/scenery/test-field.tsc")
            << "<[file][][]\n"
               "<[string8][windfield][]<[qzvector3d][min][-1000 -1000 0]><[qzvector3d][max][1000 1000 0]>"
               "<[float64][resolution][250]>>\n"
               "<[string8][object_static][]<[string8][geometry][ground]>>\n"
               "<[string8][startposition][airplane]<[qzvector3d][aircraft][20 30 13]>"
               "<[qzvector3d][viewer][0 0 14.2]><[float64][angle][0]><[string8][typeflag][airplane]>>\n>\n";
        std::ofstream(m_User + "/scenery/ground.qzb") << "placeholder";
        qzsim::CreateUserFolders(qzstring::ConstructFromChars(m_User.size(), m_User.c_str()));
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::GetSettings().scenery = qzstring::ConstructFromChars(std::strlen(scenery), scenery);
        qzscenery_host::Set(&m_SceneryHost);
    }

    ~qztest_programhost()
    {
        // Recording and playback begin the mouse steering of a mouse pilot and the frames show its hint; a flight
        // module would end both when it goes, which these tests leave out. The next test starts as a fresh program.
        qzsim::GetInput().input_state = qzsim_inputstate::kIdle;
        qzsim_frame::Get().mouse_hint = false;
        qzsim_frame::Get().paused = false;
        qzscenery_host::Set(nullptr);
        qzsim::ReleaseGroundHeightProvider();
        qzsimenvironment::SetSceneryWater(false, 0.0);
    }

    qzsettings_sim shell;

    std::string user_folder() const { return m_User; }

private:
    qztest_logsandbox m_Sandbox;
    qztest_tempfolder m_Folder{"qzsim_programhost"};
    std::string m_User = m_Folder.File("user");
    qztest_programhost_services m_Program;
    qztest_programhost_field m_Field;
    qzsim_sceneryhost m_SceneryHost{nullptr};
};
