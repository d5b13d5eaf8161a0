#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "physics/collision/qzcollision_sceneentry.h"
#include "world/qzdefaultcontent.h"
#include "world/qzscenery_placedgeometry.h"
#include "world/qzwindfield.h"
#include "world/scenery_info.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdint>

struct qzfile_chunkref;
class qzcollision;
class qzcollision_object;
class qzscenery_extension;
class qzgroundinterface;
class qzscenery_scene;
class qzscenery_windinterface;
class qzxglgeometry_base;

// The loaded scenery: its description (the scenery_info part), where it was found, the geometry of its
// static objects sorted into five groups, and the objects other subsystems made from its definition. One
// heap object at a time, created and destroyed by the scenery loader on the render thread while no physics
// step runs; read afterwards. No lock.
class qzscenery : public scenery_info
{
public:
    // The geometry groups an `object_static` block's kind selects.
    enum class group
    {
        decal,
        static3d,
        water,
        virtual_objects,
        general, // terrain, ground and every other kind
    };
    static constexpr int kGroupCount = 5;

    static constexpr const char* kDefaultName = qzdefaultcontent::kScenery; // loaded when a name is not found

    // name: the scenery's name; folder: the sceneries' folder that holds its definition, ending in "/".
    qzscenery(const qzstring& name, const qzstring& folder);
    qzscenery(const qzscenery&) = delete;
    qzscenery& operator=(const qzscenery&) = delete;
    ~qzscenery(); // Unload

    // Releases the current scenery and loads the named one (the default one when the name is empty, unsafe
    // or not found) as the current scenery. 1 when it was loaded; -1 when its definition could not be read,
    // and then no scenery is loaded. Render thread, while no physics step runs.
    static int32_t Load(const qzstring& name);

    // Releases what the record owns and its scene parts; the record is empty afterwards. Safe to repeat.
    void Unload();

    // Reads folder + name + ".tsc" into this record, the shared water, the scenery's conditions and the
    // contest objects, then hands the tree to the listeners. False, with one log line and nothing changed,
    // when the file cannot be read.
    bool ReadDefinition();
    // Appends one record per named `object_dynamic` block of the tree's root to dynamic_objects.
    void ReadDynamicObjects(const qzfile_chunkref& root);

    // The name of the description in the language, else that of the last English one, else empty.
    static qzstring GetDisplayName(const scenery_info& info, const qzstring& language);
    // The group of an `object_static` kind, compared without regard to case.
    static group GetGroupOfKind(const qzstring& kind);

    // Lowercases the group's geometry names and joins the geometries and virtual instances whose names have
    // every required part and none of the suffixes into one geometry per non-empty 500 m tile (one in all
    // within a square metre), with the log lines of each stage. Returns where everything left in the group is
    // drawn; the group's reference and virtual geometries are emptied.
    static qzscenery_placedlist MergeObjects(qzxglscene& group, const qzlist<qzstring_view>& parts,
                                             const qzlist<qzstring_view>& suffixes);

    const qzstring& GetName() const { return m_Name; }

    const qzstring& GetFolder() const { return m_Folder; }

    // folder + name + "/": plants, wind map and the scenery's own files.
    qzstring GetDataFolder() const;
    // folder + name + ".tsc".
    qzstring GetDefinitionPath() const;

    const qzlist<int32_t>& GetObjectIds() const { return m_ObjectIds; }

    // The collidable geometries of the groups with their world matrices, from which "scenestatic" was built.
    const qzlist<qzcollision_sceneentry>& GetCollisionEntries() const { return m_CollisionEntries; }

    double GetSunTime() const { return m_SunTime; }

    void SetSunTime(double time) { m_SunTime = time; }

    bool GetSunUpdateFlag() const { return m_SunUpdate; }

    void SetSunUpdateFlag(bool update) { m_SunUpdate = update; }

    double GetWaterLevel() const { return m_WaterLevel; }

    void SetWaterLevel(double level) { m_WaterLevel = level; }

    int32_t GetTreeState() const { return m_TreeState; }

    qzcollision* GetCollision() const { return m_Collision; }

    qzcollision_object* GetStaticCollisionObject() const { return m_StaticObject; }

    qzscenery_windinterface* GetWindInterface() const { return m_WindInterface; }

    qzgroundinterface* GetGroundInterface() const { return m_GroundInterface; }

    const qzwindfield_list& GetWindFields() const { return m_WindFields; }

    qzxglscene& GetGroup(group which) { return m_Groups[int(which)]; }

    qzscenery_extension* GetContestObjects() const { return m_ContestObjects; }

    qzscenery_extension* GetHeliCourse() const { return m_HeliCourse; }

    // Hands the current conditions' wind to the wind interface (nothing without one).
    void ApplyConditionsWind();

private:
    // Deletes the scene's geometries and frees its storage.
    static void ReleaseGroup(qzxglscene& group);

    void ReadStaticObjects(const qzfile_chunkref& root);
    void ReadEnvironment(const qzfile_chunkref& root);
    void ReadConditions(const qzfile_chunkref& root);
    void ReadPhotoSpheres(const qzfile_chunkref& root);
    void ReplaceExtensions(const qzfile_chunkref& root);

    // The stages of Load after the definition, in its order.
    void BuildSceneObjects();
    void BuildStaticCollision();
    // The groups of BuildSceneObjects, each with the scene or null.
    void BuildVirtualGroup(qzscenery_scene* scene);
    void BuildWaterGroup(qzscenery_scene* scene);
    void BuildStaticGroup(qzscenery_scene* scene);
    void BuildDecalGroup(qzscenery_scene* scene);
    void BuildGeneralGroup(qzscenery_scene* scene);
    void AddObjectId(int32_t id); // a negative id (refused by the scene) is not kept
    void AddCollisionEntry(qzxglgeometry_base& geometry, const qzmatrix4d& matrix);
    // Removes and deletes the static object and the world; the current world is cleared when it was this one.
    void ReleaseCollision();
    // Takes the movable objects, the tree renderer and the wind arrows out of the scene and deletes the wind fields
    // and both services (which stop being current).
    void ReleaseEnvironment();
    void SetUpSunOrMarkers();
    void UpdateCollision();
    void SetUpPlants();
    void LoadDynamicObjects();
    void SetUpEnvironment();

    qzstring m_Name;
    qzstring m_Folder;                                  // ends in "/"
    int64_t m_DefinitionSize = -1;                      // bytes, as read; -1 unknown
    int64_t m_DefinitionTime = -1;                      // ns since 1970 of its last change, as read; -1 unknown
    qzxglscene m_Groups[kGroupCount];                   // by group; geometries owned
    qzscenery_extension* m_ContestObjects = nullptr;    // owned
    qzscenery_extension* m_HeliCourse = nullptr;        // owned
    qzlist<int32_t> m_ObjectIds;                        // scene objects added for this scenery
    qzlist<qzcollision_sceneentry> m_CollisionEntries;  // geometries owned by the groups
    double m_SunTime = 0.0;                             // time of day the sun and moon were computed for
    bool m_SunUpdate = true;                            // recompute the sun and moon before the next frame
    double m_WaterLevel = 0.0;                          // m, moved with time by the simulator
    int32_t m_TreeState = -1;                           // 0: plants handed to the scene's tree renderer
    qzcollision* m_Collision = nullptr;                 // owned; the current world while this scenery is loaded
    qzcollision_object* m_StaticObject = nullptr;       // owned; "scenestatic", listed in m_Collision
    qzscenery_windinterface* m_WindInterface = nullptr; // owned; the current one while this scenery is loaded
    qzgroundinterface* m_GroundInterface = nullptr;     // owned; the current one while this scenery is loaded
    qzwindfield_list m_WindFields;                      // owned fields over m_Collision
};
