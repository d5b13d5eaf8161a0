#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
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
};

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
