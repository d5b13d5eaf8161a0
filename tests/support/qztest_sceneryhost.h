/*
 * Stands in for the two interfaces the scenery code calls out to, so a test can run that code
 * without a simulator or a renderer. Calls made on the fakes turn into short strings, lists and
 * counters, while answers come from public fields that the test sets beforehand. Constructing a
 * fake installs it through the static Set of its base class, and destroying it installs null, not
 * the fake that was there before. A test therefore creates them before the scenery code runs and
 * keeps one of a kind alive at a time.
 */
#pragma once
#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzfile.h"
#include "world/photo_sphere.h"
#include "world/qzscenery_extension.h"
#include "world/qzscenery_host.h"
#include "world/qzscenery_scene.h"
#include "world/qzsceneryconditions.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <functional>
#include <string>
#include <vector>

// Fakes of the scenery's host and scene for the world tests; each installs itself while it lives. Tests only.

// Counts the live extension objects it made, so tests see them replaced and deleted.
class qztest_sceneryextension : public qzscenery_extension
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the extension, whose
    // destructor still writes to it.
    explicit qztest_sceneryextension(int& live)
        : m_Live(live)
    {
        ++m_Live;
    }

    ~qztest_sceneryextension() override { --m_Live; }

private:
    int& m_Live;
};

// Commands go to events in call order, and queries are answered from the public fields. Load
// screen texts, the scenery name and the two Create calls have their own records, so their place
// among the events can't be read back.
class qztest_sceneryhost : public qzscenery_host
{
public:
    qztest_sceneryhost() { qzscenery_host::Set(this); }

    ~qztest_sceneryhost() override { qzscenery_host::Set(nullptr); }

    // The iterator copy cuts each UTF-16 unit to one char, here and in the other texts recorded
    // below, so only ASCII compares reliably.
    void SetLoadScreenText(const qzstring& text) override { load_screen_texts.emplace_back(text.begin(), text.end()); }

    // The count is an upper limit, not a length: the terminating zero from c_str() ends the text.
    qzstring GetLanguageCode() const override { return qzstring::ConstructFromChars(~0ull, language.c_str()); }

    qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition) override
    {
        // Counted before the node is looked at, so a definition without a node counts as a read
        // too.
        ++contest_reads;
        // The host keeps no pointer to the new object. Whoever receives it has to delete it, and
        // must do so while this host lives, because the extension counts itself in
        // live_extensions.
        return definition.node != nullptr ? new qztest_sceneryextension(live_extensions) : nullptr;
    }

    qzscenery_extension* CreateHeliCourse(const qzfile_chunkref& definition) override
    {
        ++course_reads;
        return definition.node != nullptr ? new qztest_sceneryextension(live_extensions) : nullptr;
    }

    void StopRecordingAndPlayback() override { events.push_back("stop"); }

    void BeginLoadScreen(const qzstring& text) override
    {
        events.push_back("begin:" + std::string(text.begin(), text.end()));
    }

    void EndLoadScreen() override { events.push_back("end"); }

    bool IsSoundOn() const override { return sound_on; }

    void SuspendSound() override { events.push_back("suspend"); }

    void ResumeSound() override { events.push_back("resume"); }

    void SetSceneryName(const qzstring& name) override { scenery_name.assign(name.begin(), name.end()); }

    qzstring GetUserDataFolder() const override { return qzstring::ConstructFromChars(~0ull, user_folder.c_str()); }

    void SaveFlightTimes(const qzstring& stem) override
    {
        events.push_back("save_times:" + std::string(stem.begin(), stem.end()));
    }

    void SaveSceneryConditions() override { events.push_back("save_conditions"); }

    void LoadSceneryConditions(const qzstring& name) override
    {
        events.push_back("load_conditions:" + std::string(name.begin(), name.end()));
    }

    void ApplyConditions() override { events.push_back("apply"); }

    qzsceneryconditions GetCurrentConditions() const override { return conditions; }

    double GetTimeOfDay() const override { return time_of_day; }

    bool AreTreesEnabled() const override { return trees_enabled; }

    int32_t GetTreeQuality() const override { return tree_quality; }

    void DeletePlayersSceneryHelpers() override { events.push_back("helpers"); }

    // The host's calls in order, with their texts.
    std::vector<std::string> events;
    qzsceneryconditions conditions;
    double time_of_day = 0.0;
    bool trees_enabled = true;
    int32_t tree_quality = 1;
    bool sound_on = false;
    std::string user_folder;
    std::string scenery_name;
    std::string language = "en";
    std::vector<std::string> load_screen_texts;
    int contest_reads = 0;
    int course_reads = 0;
    // Changed only by the extensions themselves: two created and one deleted leave 1.
    int live_extensions = 0;
};

// Geometry files load as one geometry named after the file's path (or as make_geometry builds them); a path
// containing "reject" is refused. Spheres whose texture set is "refuse" are refused, the others numbered in order
// of acceptance. Scene objects are recorded in calls as "kind:geometry name[:details]" and get ids from 100 on,
// except that names containing "refused" get -1 and water objects after the first get -1 (" refused" appended).
class qztest_sceneryscene : public qzscenery_scene
{
public:
    struct geometry_load
    {
        std::string path;
        // Tells a load without an offset from one with a zero offset; both leave offset at the
        // same value otherwise.
        bool shifted = false;
        qzvector3d offset;
    };

    qztest_sceneryscene() { qzscenery_scene::Set(this); }

    ~qztest_sceneryscene() override { qzscenery_scene::Set(nullptr); }

    // The folder is noted before the refusal, so folders grows on every call while
    // accepted_spheres does not. Accept, refuse, accept returns 0, -1, 1 and leaves three folders.
    int32_t LoadSceneryTiles(const photo_sphere& sphere, const qzstring& baseFolder) override
    {
        folders.emplace_back(baseFolder.begin(), baseFolder.end());
        if (sphere.texture_name == qzstring("refuse"))
        {
            return -1;
        }
        return accepted_spheres++;
    }

    // The load is noted first, whatever its outcome. With make_geometry set, that function alone
    // fills the scene and the result is true, even for a path containing "reject". Without it, the
    // new geometry joins the scene before the path is checked, so a refused load returns false
    // with the geometry already in the scene's list.
    bool LoadGeometry(const qzstring& path, qzxglscene& scene, const qzvector3d* offset) override
    {
        const std::string narrow(path.begin(), path.end());
        loads.push_back({narrow, offset != nullptr, offset != nullptr ? *offset : qzvector3d()});
        if (make_geometry)
        {
            make_geometry(narrow, scene);
            return true;
        }
        auto* geometry = new qzxglgeometry();
        geometry->SetName(qzstring_u8::ConstructFromChars(narrow.size(), narrow.c_str()));
        scene.geometries.PushBack(geometry);
        return narrow.find("reject") == std::string::npos;
    }

    // Only totals are kept: clearing 3 ids and then 2 gives clears 2 and cleared_ids 5. has_water
    // and next_id stay as they are, so water added after a clear is still refused unless the test
    // resets has_water.
    void ClearScenery(const qzlist<int32_t>& objectIds) override
    {
        ++clears;
        cleared_ids += int(objectIds.GetCount());
    }

    // Counts only the calls whose flag is true.
    void BuildCellGrid(bool flag) override { cell_grids += flag ? 1 : 0; }

    void LogStatistics() override { ++statistics; }

    int32_t AddOcean() override { return AddWater("ocean"); }

    int32_t AddLake(qzxglgeometry& geometry, const qzmatrix4d&) override { return AddWater("lake:" + Name(geometry)); }

    int32_t AddStaticMesh(qzxglgeometry& geometry, const qzmatrix4d&) override
    {
        return Add("static:" + Name(geometry));
    }

    int32_t AddAlphaMapMesh(qzxglgeometry& geometry, const qzmatrix4d&) override
    {
        return Add("alphamap:" + Name(geometry));
    }

    int32_t AddMeshObject(qzxglgeometry& geometry, const qzmatrix4d&, bool castsShadow, int32_t kind) override
    {
        return Add("mesh:" + Name(geometry) + (castsShadow ? ":shadow:" : ":noshadow:") + std::to_string(kind));
    }

    // List 2 with a geometry named "fence", kind flags 5, draw mode 1 and priority 0 records
    // "list2:fence:5:1:0". The matrix is not recorded.
    int32_t AddListMesh(int32_t list, qzxglgeometry& geometry, const qzmatrix4d&, uint64_t kindFlags, int32_t drawMode,
                        int32_t priority) override
    {
        return Add("list" + std::to_string(list) + ":" + Name(geometry) + ":" + std::to_string(kindFlags) + ":" +
                   std::to_string(drawMode) + ":" + std::to_string(priority));
    }

    void SetupAtcMaterial(qzxglpatch&) override { ++atc_setups; }

    bool CanSharePatchMeshes() const override { return share_patch_meshes; }

    void SetUpSunAndMoon(const qz_time_utc& date, double longitude, double latitude) override
    {
        Record("sun");
        if (recording)
        {
            sun_dates.push_back(date);
        }
        // Longitude goes in x and latitude in y. This is written even with recording off, so it
        // holds the latest place.
        sun_place = {longitude, latitude, 0.0};
    }

    int32_t AddPhotoMarker(photo_sphere& sphere, const qztexture_ref&, const qzvector3d& position) override
    {
        if (recording)
        {
            markers.push_back(position);
        }
        return Add("marker:" + std::to_string(sphere.index));
    }

    bool ReplaceTreeRenderer(const qzstring& plantFolder) override
    {
        Record("trees:" + std::string(plantFolder.begin(), plantFolder.end()));
        return plant_textures_load;
    }

    // Hashes the listed names in order and takes the first match. An entry {"oak", {4, 3}} answers
    // first variation 4 and count 3; without a match both outputs stay untouched.
    bool FindPlantType(qzstringhash type, int32_t& firstVariation, int32_t& variationCount) override
    {
        for (const auto& [name, variations] : plant_types)
        {
            if (qzstringhash::FromBytes(name.data(), name.size()) == type)
            {
                firstVariation = variations.first;
                variationCount = variations.second;
                return true;
            }
        }
        return false;
    }

    bool BuildTreeData(const qzlist<qzscenery_plantinstance>& plants) override
    {
        if (recording)
        {
            // Replaces the earlier plants, so trees holds the latest build only, also when the
            // answer is false.
            trees.assign(plants.begin(), plants.end());
        }
        return has_tree_renderer;
    }

    void DeleteTreeRenderer() override { Record("delete_trees"); }

    // "refused" in either the name or the definition file makes the load return -1.
    int32_t LoadMovableObject(const qzstring& name, const qzstring& definitionFile) override
    {
        return Add("movable:" + std::string(name.begin(), name.end()) + ":" +
                   std::string(definitionFile.begin(), definitionFile.end()));
    }

    void PoseSceneModel(int32_t id, const qzvector3d& position, const qzmatrix3d&) override
    {
        if (recording)
        {
            // Poses leave no entry in calls, so their order relative to other calls is not
            // visible.
            poses.push_back({id, position});
        }
    }

    void RemoveSceneModel(int32_t id) override { Record("remove_model:" + std::to_string(id)); }

    void ReplaceWindArrows() override { Record("wind_arrows"); }

    void DeleteWindArrows() override { Record("delete_wind_arrows"); }

    static std::string Name(const qzxglgeometry& geometry)
    {
        return std::string(geometry.name.GetData(), geometry.name.GetLength());
    }

    std::function<void(const std::string& path, qzxglscene& scene)> make_geometry;
    bool recording = true; // false: calls, ids and the other records stay as they are (no growth)
    std::vector<qz_time_utc> sun_dates;
    qzvector3d sun_place;
    std::vector<qzvector3d> markers;
    bool plant_textures_load = true;
    bool has_tree_renderer = true;
    std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> plant_types; // name, first and count
    std::vector<qzscenery_plantinstance> trees;
    std::vector<std::pair<int32_t, qzvector3d>> poses;
    std::vector<std::string> calls;
    std::vector<int32_t> returned_ids;
    int32_t next_id = 100;
    bool has_water = false;
    int atc_setups = 0;
    bool share_patch_meshes = false; // CanSharePatchMeshes's answer
    // Grows whatever recording says, as do folders and the plain counters.
    std::vector<geometry_load> loads;
    std::vector<std::string> folders;
    int clears = 0;
    int cleared_ids = 0;
    int cell_grids = 0;
    int statistics = 0;
    int32_t accepted_spheres = 0;

private:
    void Record(const std::string& call)
    {
        if (recording)
        {
            calls.push_back(call);
        }
    }

    // Ids advance only on success: accepted, refused, accepted gives 100, -1, 101. They advance
    // with recording off too. returned_ids does not line up with calls by index, because calls
    // also holds entries that return no id, such as "sun".
    int32_t Add(const std::string& call)
    {
        Record(call);
        const int32_t id = call.find("refused") == std::string::npos ? next_id++ : -1;
        if (recording)
        {
            returned_ids.push_back(id);
        }
        return id;
    }

    // Ocean and lakes share one flag, so whichever comes first takes the only place. The flag is
    // set before Add runs, so a first lake whose name contains "refused" gets -1 and still blocks
    // later water.
    int32_t AddWater(const std::string& call)
    {
        if (has_water)
        {
            Record(call + " refused");
            if (recording)
            {
                returned_ids.push_back(-1);
            }
            return -1;
        }
        has_water = true;
        return Add(call);
    }
};
