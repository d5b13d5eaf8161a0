/*
 * Keeps the scenery picker's data: the installed entries, the folders that point to them, and the
 * favourites and recent files. qzsceneryloader_ScanSceneries comes first and builds the entries
 * from the program and user folders; qzsceneryloader_LoadFolders then sorts them into kind folders
 * and adds those stored in the configuration folder. Folders hold raw pointers into the entries,
 * so they are deleted before the entries change. Files store scenery names only, which are matched
 * to entries again on loading.
 */
#include "sim/gui/qzsceneryloader.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/settings/qzfolder_sceneries.h"

namespace
{
constexpr char kSceneryModule[] = "ve5_gui_sceneryloader";
constexpr char kFavoritesFile[] = "folder_favorite_scenery.qzc";
constexpr char kRecentFile[] = "folder_recent_scenery.qzc";
constexpr uint64_t kSceneryRecentLimit = 9;

// Runs parallel to kKindFolders: qzsceneryloader_LoadFolders takes name and icon from the same
// index.
qzlocalizedtext s_KindNames[5] = {
    {__FILE__, "qzsceneryloader", "none", u"All Sceneries"},   {__FILE__, "qzsceneryloader", "none", u"4D Sceneries"},
    {__FILE__, "qzsceneryloader", "none", u"Multi-Panoramas"}, {__FILE__, "qzsceneryloader", "none", u"Panoramas"},
    {__FILE__, "qzsceneryloader", "none", u"User Created"},
};
QZ_LOCALIZED_TEXT(s_SceneryFavoritesName, "ve5_gui_sceneryloader", "FavoritesName", "Favorites");
QZ_LOCALIZED_TEXT(s_SceneryRecentName, "ve5_gui_sceneryloader", "RecentSceneryName", "Recently visited");

// The records are registered before the program entry runs, so files can name them from the start.
[[maybe_unused]] const bool s_SceneryTypesRegistered = (qzfolder_sceneries::GetType(), true);

// Pairs a folder's icon with the scenery_kind bits it accepts; one common bit is enough for an
// entry to belong.
struct kind_folder
{
    const char* icon;
    uint32_t mask;
};

// Even the full mask needs at least one kind bit, so an entry of kind 0, such as a program scenery
// with an unreadable definition, appears in none of these five folders.
constexpr kind_folder kKindFolders[5] = {
    {"All", 0xFFFFFFFFu},
    {"ThreeD", qzsceneryentry::kThreeD},
    {"MultiPano", qzsceneryentry::kMultiPanorama},
    {"Pano", qzsceneryentry::kPanorama},
    {"User", qzsceneryentry::kUserScenery},
};

qzlist<qzstring_u8> ListSceneryNames(const qzstring& folder)
{
    qzlist<qzstring_u8> list;
    if (folder.GetLength() > 0)
    {
        // The names are used without their extension, since the entry's constructor appends ".tsc"
        // itself.
        qzsysfile_ListFiles(list, qzstring_path::ConstructFromString(folder), qzstring_path("*.tsc"), false, true);
    }
    return list;
}

// Joins without a separator, so config_folder has to end with one.
qzstring SceneryFilePath(const qzsceneryloader& loader, const char* file)
{
    qzstring path = loader.config_folder;
    path.AppendChars(64, file);
    return path;
}

// Writes names instead of pointers, in folder order, so that LoadFromFile can restore the same
// sequence against a later scan.
bool SaveSceneryFolder(const qzsceneryloader& loader, const qzsceneryfolder& folder, const char* file)
{
    qzfolder_sceneries record;
    record.folder = folder.name;
    record.icon = folder.icon;
    for (const qzsceneryentry* entry : folder.sceneries)
    {
        record.sceneries.PushBack(entry->name);
    }
    const qzstring path = SceneryFilePath(loader, file);
    qz2file writer;
    if (!writer.SaveFile(qzstring_path::ConstructFromString(path), {&qzfolder_sceneries::GetType(), &record}))
    {
        qzsysdebug::Debug(true, kSceneryModule, "(writing scenery folder file '%s' failed)\n", path);
        return false;
    }
    return true;
}

// The folders and the two kept pointers into them.
void DeleteFolders(qzsceneryloader& loader)
{
    for (qzsceneryfolder* folder : loader.folders)
    {
        delete folder;
    }
    loader.folders.Clear();
    // Both pointers referred to folders just deleted. qzsceneryloader_LoadFolders also tests them
    // for null to decide whether a default folder is needed, so a stale value would suppress it.
    loader.favorites = nullptr;
    loader.recent = nullptr;
}
} // namespace

qzsceneryloader::qzsceneryloader()
{
    names.Reserve(128);
}

qzsceneryloader::~qzsceneryloader()
{
    DeleteFolders(*this);
}

// Exact, case-sensitive search that returns null for an unknown name. The pointer is good only
// until the next scan clears the entries.
qzsceneryentry* qzsceneryloader::FindEntry(const qzstring& name)
{
    for (qzsceneryentry& entry : entries)
    {
        if (entry.name == name)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Leaves the loader without folders, favourites and recent included, until
// qzsceneryloader_LoadFolders runs.
void qzsceneryloader_ScanSceneries(qzsceneryloader& loader)
{
    // The folders point into the entries; a rescan drops them with the entries.
    DeleteFolders(loader);
    loader.entries.clear();
    loader.names.Clear();

    for (const qzstring_u8& file : ListSceneryNames(loader.program_folder))
    {
        const qzstring name = qzstring::ConstructFromBytes(file);
        loader.names.PushBack(name);
        // The entries form a deque, so adding at the end doesn't move those already built and
        // pointers to them stay valid.
        loader.entries.emplace_back(name, loader.program_folder, false, loader.language, loader.flight_times);
    }
    // Taken before any user scenery is added, so user names are compared with the program's names
    // only. A program scenery hides a user scenery of the same name.
    const uint64_t programCount = loader.names.GetCount();
    for (const qzstring_u8& file : ListSceneryNames(loader.user_folder))
    {
        const qzstring name = qzstring::ConstructFromBytes(file);
        bool known = false;
        for (uint64_t i = 0; i < programCount && !known; ++i)
        {
            known = loader.names[i] == name;
        }
        if (!known)
        {
            loader.names.PushBack(name);
            loader.entries.emplace_back(name, loader.user_folder, true, loader.language, loader.flight_times);
        }
    }
}

// Rebuilds every folder from the current entries, so a scan must have run first. The kind folders
// come first, then the stored ones, then defaults for whichever of favourites and recent had no
// file.
void qzsceneryloader_LoadFolders(qzsceneryloader& loader)
{
    DeleteFolders(loader);

    for (int32_t i = 0; i < 5; ++i)
    {
        auto* folder = new qzsceneryfolder;
        folder->name = s_KindNames[i].GetText();
        folder->icon.AssignChars(16, kKindFolders[i].icon);
        for (qzsceneryentry& entry : loader.entries)
        {
            if ((entry.scenery_kind & kKindFolders[i].mask) != 0)
            {
                // Each entry is visited once per folder, so the duplicate check in Add isn't
                // needed.
                folder->sceneries.PushBack(&entry);
            }
        }
        loader.folders.PushBack(folder);
    }

    if (loader.config_folder.GetLength() > 0)
    {
        qzlist<qzstring_u8> files;
        qzsysfile_ListFiles(files, qzstring_path::ConstructFromString(loader.config_folder),
                            qzstring_path("folder_*_scenery.qzc"), true, true);
        for (const qzstring_u8& file : files)
        {
            const qzstring fileName = qzstring::ConstructFromBytes(file);
            auto* folder = new qzsceneryfolder;
            // The result is ignored on purpose of the flow below: a file that can't be read still
            // yields an empty folder, and favourites or recent are still recognised by file name.
            folder->LoadFromFile(loader.config_folder.Concat(fileName), loader.entries);
            loader.folders.PushBack(folder);
            if (fileName == qzstring(kFavoritesFile))
            {
                loader.favorites = folder;
                // Replaces the name loaded from the file, so the folder appears in the current
                // language even if it was saved in another. The icon from the file stays.
                folder->name = s_SceneryFavoritesName.GetText();
            }
            else if (fileName == qzstring(kRecentFile))
            {
                loader.recent = folder;
                folder->name = s_SceneryRecentName.GetText();
            }
        }
    }
    // No favourites file was listed, as on a first start or without a configuration folder, so an
    // empty folder takes its place and can be filled and saved later.
    if (loader.favorites == nullptr)
    {
        loader.favorites = new qzsceneryfolder;
        loader.favorites->name = s_SceneryFavoritesName.GetText();
        loader.favorites->icon = "Favorites";
        loader.folders.PushBack(loader.favorites);
    }
    if (loader.recent == nullptr)
    {
        loader.recent = new qzsceneryfolder;
        loader.recent->name = s_SceneryRecentName.GetText();
        loader.recent->icon = "Recent";
        loader.folders.PushBack(loader.recent);
    }
}

// Moves the named scenery to the front of the recent list, or inserts it there. With A, B, C in
// the list, adding C gives C, A, B.
void qzsceneryloader_AddToRecent(qzsceneryloader& loader, const qzstring& name)
{
    if (loader.recent != nullptr)
    {
        qzlist<qzsceneryentry*>& list = loader.recent->sceneries;
        qzsceneryentry* entry = nullptr;
        for (uint64_t i = 0; i < list.GetCount(); ++i)
        {
            if (list[i]->name == name)
            {
                entry = list[i];
                // Taking the old position out first keeps the scenery from appearing twice after
                // the insertion below.
                list.RemoveAt(i);
                break;
            }
        }
        if (entry == nullptr)
        {
            // A name that isn't installed finds no entry here, and nothing is inserted.
            entry = loader.FindEntry(name);
        }
        if (entry != nullptr)
        {
            list.InsertAt(0, entry);
        }
        // A loop rather than a single removal, because a loaded file may hold more than nine
        // names.
        while (list.GetCount() > kSceneryRecentLimit)
        {
            list.PopBack();
        }
    }
    // Saves the favourites as well, and does so even if the recent list didn't change.
    qzsceneryloader_SaveFolders(loader);
}

// Writes only favourites and recent; kind folders are rebuilt from the entries, and other folder
// files are left as they are. Returns false if there is no configuration folder or if either write
// fails.
bool qzsceneryloader_SaveFolders(qzsceneryloader& loader)
{
    if (loader.config_folder.GetLength() == 0)
    {
        qzsysdebug::Debug(true, kSceneryModule, "(no configuration folder: scenery folder files not written)\n");
        return false;
    }
    bool saved = true;
    if (loader.favorites != nullptr)
    {
        saved = SaveSceneryFolder(loader, *loader.favorites, kFavoritesFile) && saved;
    }
    if (loader.recent != nullptr)
    {
        // The call stands to the left of &&, so this file is written even when saving the
        // favourites failed.
        saved = SaveSceneryFolder(loader, *loader.recent, kRecentFile) && saved;
    }
    return saved;
}
