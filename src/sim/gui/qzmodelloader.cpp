/*
 * Keeps the aircraft picker's data in step: installed models are scanned into one owned list, and
 * folders hold pointers into that list. The free functions take the loader they work on. Kind
 * folders are filled once by category bits when they are added, while the favourites, recent and
 * never-flown folders are also reachable through their own pointers on the loader, so later calls
 * can change them. A rescan deletes the entries that existing folders point to, so scanning has to
 * come before folder building. Favourites and recent go back to disk as records of names rather
 * than pointers.
 */
#include "sim/gui/qzmodelloader.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/qzsim_aircraftlist.h"
#include "sim/settings/qzfolder_models.h"
#include "sim/settings/qzmodel_paintscheme.h"

namespace
{
constexpr char kLoaderModule[] = "ve5_gui_modelloader";
constexpr uint64_t kRecentLimit = 9;

QZ_LOCALIZED_TEXT(s_FavoritesName, "ve5_gui_modelloader", "FavoritesName", "Favorites");
QZ_LOCALIZED_TEXT(s_RecentName, "ve5_gui_modelloader", "RecentAircraftName", "Recently flown");

// The records are registered before the program entry runs, so files can name them from the start.
[[maybe_unused]] const bool s_ModelTypesRegistered =
    (qzfolder_models::GetType(), qzfolder_model::GetType(), qzmodel_paintscheme::GetType(), true);

// Adds the folder to the loader's list whether or not its file exists, so the returned pointer is
// never null. The icon argument matters just for a missing file. The loader itself is passed to
// LoadFromFile as the model lookup, which is why the models must be scanned by then.
qzmodelfolder* AddFileFolder(qzmodelloader& loader, const qzstring& folder, const qzstring& file, const char* icon)
{
    auto* result = new qzmodelfolder;
    const qzstring path = folder.Concat(file);
    // A negative size is taken as a missing file; a file of zero bytes still goes to LoadFromFile.
    if (qzsysfile_GetFileSize(qzstring_path::ConstructFromString(path)) < 0)
    {
        // The path is kept even without a file, since SaveModelFolder refuses an empty path and
        // the first save has to know where to write.
        result->path = path;
        result->icon.AssignChars(16, icon);
    }
    else
    {
        result->LoadFromFile(path, loader);
    }
    loader.folders.PushBack(result);
    return result;
}

// Copies the folder into a record and writes that. A model is stored by name with the
// configuration and paint scheme selected at this moment, so a later selection is not saved until
// the next call.
bool SaveModelFolder(const qzmodelfolder& folder)
{
    qzfolder_models record;
    record.folder = folder.name;
    record.icon = folder.icon;
    for (const qzmodelentry* entry : folder.models)
    {
        qzfolder_model* stored = record.models.EmplaceBack();
        stored->model_name = entry->name;
        stored->configuration = entry->GetSelectedConfiguration();
        stored->paint_scheme = entry->GetSelectedPaintScheme();
    }
    qz2file writer;
    // The empty path is tested first, so nothing is written for it, yet it is logged and returned
    // as a failure like a write that went wrong.
    if (folder.path.GetLength() == 0 ||
        !writer.SaveFile(qzstring_path::ConstructFromString(folder.path), {&qzfolder_models::GetType(), &record}))
    {
        qzsysdebug::Debug(true, kLoaderModule, "(writing aircraft folder file '%s' failed)\n", folder.path);
        return false;
    }
    return true;
}
} // namespace

qzmodelloader::~qzmodelloader()
{
    // The models are deleted from the loader's own list, once each, however many folders list
    // them.
    for (qzmodelfolder* folder : folders)
    {
        delete folder;
    }
    for (qzmodelentry* entry : models)
    {
        delete entry;
    }
}

// Compares the name alone and returns the first match in scan order, so of two models with the
// same name in different base folders the earlier one is found.
qzmodelentry* qzmodelloader::FindModel(const qzstring& name) const
{
    for (qzmodelentry* entry : models)
    {
        if (entry->name == name)
        {
            return entry;
        }
    }
    return nullptr;
}

qzmodelfolder* qzmodelloader_AddFolder(qzmodelloader& loader, const qzlocalizedtext& name, int32_t required,
                                       int32_t excluded, const qzstring& icon)
{
    auto* folder = new qzmodelfolder;
    // The text is read once here; the folder keeps this name if the language changes afterwards.
    folder->name = name.GetText();
    folder->icon = icon;
    for (qzmodelentry* entry : loader.models)
    {
        const int32_t bits = entry->GetCategoryBits();
        // With required 0x3 and excluded 0x4, bits 0x3 are taken, 0x1 lacks a required bit and 0x7
        // has the excluded one. Zero for both takes every model.
        if ((bits & required) == required && (bits & excluded) == 0)
        {
            folder->models.PushBack(entry);
        }
    }
    loader.folders.PushBack(folder);
    return folder;
}

qzmodelfolder* qzmodelloader_AddFavoritesFolder(qzmodelloader& loader, const qzstring& folder, const qzstring& file)
{
    loader.favorites = AddFileFolder(loader, folder, file, "Favorites");
    // Set after loading, so the current localised name replaces whatever name the file may have
    // supplied.
    loader.favorites->name = s_FavoritesName.GetText();
    return loader.favorites;
}

qzmodelfolder* qzmodelloader_AddRecentFolder(qzmodelloader& loader, const qzstring& folder, const qzstring& file)
{
    loader.recent = AddFileFolder(loader, folder, file, "Recent");
    loader.recent->name = s_RecentName.GetText();
    return loader.recent;
}

qzmodelfolder* qzmodelloader_AddNeverFlownFolder(qzmodelloader& loader, const qzlocalizedtext& name,
                                                 const qzstring& icon)
{
    auto* folder = new qzmodelfolder;
    folder->name = name.GetText();
    folder->icon = icon;
    loader.folders.PushBack(folder);
    // The pointer has to be set before the fill, which returns at once while it is null.
    loader.never_flown = folder;
    qzmodelloader_FillNeverFlown(loader);
    return folder;
}

void qzmodelloader_FillNeverFlown(qzmodelloader& loader)
{
    if (loader.never_flown == nullptr)
    {
        return;
    }
    loader.never_flown->models.Clear();
    for (qzmodelentry* entry : loader.models)
    {
        // The negated comparison also lists a model whose time is not a number. A time of 0.9 is
        // listed, 1.0 is not.
        if (!(entry->GetFlightTime(loader.flight_times) >= 1.0))
        {
            loader.never_flown->models.PushBack(entry);
        }
    }
}

void qzmodelloader_AddFavorite(qzmodelloader& loader, qzmodelentry* entry)
{
    if (loader.favorites != nullptr && entry != nullptr)
    {
        loader.favorites->Add(entry);
    }
}

void qzmodelloader_RemoveFavorite(qzmodelloader& loader, const qzstring& modelName)
{
    if (loader.favorites != nullptr)
    {
        loader.favorites->Remove(modelName);
    }
}

// The old position is removed before the insertion, so a model is not listed twice: A, B, C
// becomes C, A, B after flying C. An unknown name leaves the order as it is, and the save runs in
// any case, favourites included.
void qzmodelloader_AddToRecent(qzmodelloader& loader, const qzstring& modelName)
{
    if (loader.recent != nullptr)
    {
        qzlist<qzmodelentry*>& list = loader.recent->models;
        qzmodelentry* entry = nullptr;
        for (uint64_t i = 0; i < list.GetCount(); ++i)
        {
            if (list[i]->name == modelName)
            {
                entry = list[i];
                list.RemoveAt(i);
                break;
            }
        }
        if (entry == nullptr)
        {
            entry = loader.FindModel(modelName);
        }
        if (entry != nullptr)
        {
            list.InsertAt(0, entry);
        }
        // A loop rather than a single removal, because a list read from a file can be longer than
        // the limit by more than one.
        while (list.GetCount() > kRecentLimit)
        {
            list.PopBack();
        }
    }
    qzmodelloader_SaveFolders(loader);
}

bool qzmodelloader_SaveFolders(const qzmodelloader& loader)
{
    bool saved = true;
    if (loader.favorites != nullptr)
    {
        // The call stands to the left of && so that the folder is written whatever the earlier
        // result was; the recent folder below depends on this.
        saved = SaveModelFolder(*loader.favorites) && saved;
    }
    if (loader.recent != nullptr)
    {
        saved = SaveModelFolder(*loader.recent) && saved;
    }
    return saved;
}

void qzmodelloader_ScanModels(qzmodelloader& loader)
{
    for (qzmodelentry* entry : loader.models)
    {
        delete entry;
    }
    loader.models.Clear();
    for (const qzsim_aircraftentry& aircraft : qzsim::ScanAircraftFolders())
    {
        auto* entry = new qzmodelentry(aircraft.base_folder, aircraft.folder_name);
        entry->LoadPaintSchemes();
        entry->FindConfigurations();
        if (aircraft.from_user_folder)
        {
            entry->extra_category_bits = qzmodelentry::kUserModel;
        }
        const modelinformation* info = entry->GetPrimaryInfo();
        // An entry without primary information, with zero mass or without a display name is
        // dropped. No list holds it yet, so it is deleted on the spot.
        if (info != nullptr && info->m_Mass != 0.0 && info->m_DisplayName.GetLength() > 0)
        {
            loader.models.PushBack(entry);
        }
        else
        {
            delete entry;
        }
    }
}

int qzmodelloader_CompareEntries(const qzmodelloader& loader, const qzmodelentry* a, const qzmodelentry* b)
{
    if (a == b)
    {
        return 0;
    }
    const int d = loader.sort_direction;
    const modelinformation* infoA = a->GetPrimaryInfo();
    const modelinformation* infoB = b->GetPrimaryInfo();
    // Direction +1 puts the smaller value first: 1.2 against 1.5 gives -1, and with direction -1
    // it gives +1.
    const auto byValue = [d](double valueA, double valueB)
    { return valueA == valueB ? 0 : (valueA > valueB ? d : -d); };
    switch (loader.sort_key)
    {
    case 0:
    {
        const qzstring empty;
        // A model without information compares as an empty name.
        const int order = (infoA != nullptr ? infoA->m_DisplayName : empty)
                              .CompareNoCase(infoB != nullptr ? infoB->m_DisplayName : empty);
        return order * d;
    }
    case 1:
    {
        // The kinds that tell models apart; larger masks come first with direction +1.
        const int32_t typeA = a->GetCategoryBits() & 0x5B;
        const int32_t typeB = b->GetCategoryBits() & 0x5B;
        // The signs are the reverse of byValue: masked bits 0x10 against 0x08 with direction +1
        // give -1, so 0x10 comes first.
        return typeA == typeB ? 0 : (typeA < typeB ? d : -d);
    }
    case 2:
        return byValue(infoA != nullptr ? infoA->m_WingSpan : 0.0, infoB != nullptr ? infoB->m_WingSpan : 0.0);
    case 3:
        return byValue(infoA != nullptr ? infoA->m_Mass : 0.0, infoB != nullptr ? infoB->m_Mass : 0.0);
    case 4:
        return byValue(infoA != nullptr ? infoA->m_Scale : 0.0, infoB != nullptr ? infoB->m_Scale : 0.0);
    case 5:
        return byValue(a->GetFlightTime(loader.flight_times), b->GetFlightTime(loader.flight_times));
    default:
        // An unknown key makes the entries equal, so a stable sort leaves their order alone.
        return 0;
    }
}

bool qzmodelloader_ChooseFolder(qzmodelloader& loader, qzmodelfolder* folder)
{
    if (folder == nullptr || folder == loader.current_folder)
    {
        return false;
    }
    loader.current_folder = folder;
    return true;
}
