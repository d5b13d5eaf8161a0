#pragma once
#include "core/qzstring.h"
#include "physics/qzxglscene.h"
#include "world/scenery_info.h"

#include <cstdint>

struct qzfile_chunkref;
class qzscenery_extension;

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

    // name: the scenery's name; folder: the sceneries' folder that holds its definition, ending in "/".
    qzscenery(const qzstring& name, const qzstring& folder);
    qzscenery(const qzscenery&) = delete;
    qzscenery& operator=(const qzscenery&) = delete;
    ~qzscenery();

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

    const qzstring& GetName() const { return m_Name; }

    const qzstring& GetFolder() const { return m_Folder; }

    qzxglscene& GetGroup(group which) { return m_Groups[int(which)]; }

    qzscenery_extension* GetContestObjects() const { return m_ContestObjects; }

    qzscenery_extension* GetHeliCourse() const { return m_HeliCourse; }

private:
    // Deletes the scene's geometries and frees its storage.
    static void ReleaseGroup(qzxglscene& group);

    void ReadStaticObjects(const qzfile_chunkref& root);
    void ReadEnvironment(const qzfile_chunkref& root);
    void ReadConditions(const qzfile_chunkref& root);
    void ReadPhotoSpheres(const qzfile_chunkref& root);
    void ReplaceExtensions(const qzfile_chunkref& root);

    qzstring m_Name;
    qzstring m_Folder;                               // ends in "/"
    qzxglscene m_Groups[kGroupCount];                // by group; geometries owned
    qzscenery_extension* m_ContestObjects = nullptr; // owned
    qzscenery_extension* m_HeliCourse = nullptr;     // owned
};
