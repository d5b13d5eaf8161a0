#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzmodellookup.h"

#include <cstdint>

class qzflighttimes;
class qzlocalizedtext;
class qzmodelentry;
class qzmodelfolder;

// The aircraft picker's data: the installed models and the folders they are grouped in, with the favourites and
// recently flown lists kept in the configuration folder. The picker window owns it; render thread.
class qzmodelloader : public qzmodellookup
{
public:
    qzmodelloader() = default;
    qzmodelloader(const qzmodelloader&) = delete;
    qzmodelloader& operator=(const qzmodelloader&) = delete;
    ~qzmodelloader() override; // deletes the folders, then the models

    uint64_t GetModelCount() const override { return models.GetCount(); }

    qzmodelentry* GetModel(uint64_t index) const override { return models[index]; }

    qzmodelentry* FindModel(const qzstring& name) const override;

    qzlist<qzmodelentry*> models;   // owned, in scan order
    qzlist<qzmodelfolder*> folders; // owned, in the order added
    qzmodelfolder* favorites = nullptr;
    qzmodelfolder* recent = nullptr;
    qzmodelfolder* never_flown = nullptr;
    const qzflighttimes* flight_times = nullptr; // the aircraft table; null: nothing flown
    qzmodelfolder* current_folder = nullptr;     // none until a folder is first chosen

    // The sort CompareEntries applies: key 0 name, 1 type, 2 span, 3 mass, 4 scale, 5 flight time; direction +1
    // or -1. The window sets them for the duration of a sort.
    int32_t sort_key = 0;
    int32_t sort_direction = 1;
};

// Rebuilds the model list from the installed aircraft folders: every folder with a valid configuration, its paint
// schemes and previews read. Folders keep pointers into the list, so it runs before they are added.
void qzmodelloader_ScanModels(qzmodelloader& loader);
// The order of two entries under the loader's sort key and direction; 0 for an entry against itself.
int qzmodelloader_CompareEntries(const qzmodelloader& loader, const qzmodelentry* a, const qzmodelentry* b);
// Makes the folder current; false when it already was, so the window need not sort and rebuild its views.
bool qzmodelloader_ChooseFolder(qzmodelloader& loader, qzmodelfolder* folder);

// A kind folder named by the text's current text: every model (in list order) whose category bits hold all
// required bits and none of the excluded ones.
qzmodelfolder* qzmodelloader_AddFolder(qzmodelloader& loader, const qzlocalizedtext& name, int32_t required,
                                       int32_t excluded, const qzstring& icon);
// The favourites (recent) folder from folder + file, empty when the file is missing; named by the localised text.
qzmodelfolder* qzmodelloader_AddFavoritesFolder(qzmodelloader& loader, const qzstring& folder, const qzstring& file);
qzmodelfolder* qzmodelloader_AddRecentFolder(qzmodelloader& loader, const qzstring& folder, const qzstring& file);
// The never-flown folder: refilled by qzmodelloader_FillNeverFlown.
qzmodelfolder* qzmodelloader_AddNeverFlownFolder(qzmodelloader& loader, const qzlocalizedtext& name,
                                                 const qzstring& icon);
// Every model flown less than a second, in list order.
void qzmodelloader_FillNeverFlown(qzmodelloader& loader);

void qzmodelloader_AddFavorite(qzmodelloader& loader, qzmodelentry* entry);
void qzmodelloader_RemoveFavorite(qzmodelloader& loader, const qzstring& modelName);
// Moves the model to the front of the recent folder (or inserts the installed one), keeps nine and saves.
void qzmodelloader_AddToRecent(qzmodelloader& loader, const qzstring& modelName);
// Writes the favourites and the recent folder to their paths; false (logged) when one failed.
bool qzmodelloader_SaveFolders(const qzmodelloader& loader);
