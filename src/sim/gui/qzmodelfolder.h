#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

class qzmodelentry;
class qzmodellookup;

// A folder of the aircraft picker: a kind folder, the favourites, the recently flown or the never flown. Points
// to entries of the picker's model list; the picker owns the folder. Render thread.
class qzmodelfolder
{
public:
    virtual ~qzmodelfolder() = default;

    // Name, icon and the installed models of a qzfolder_models file, each model's stored configuration and paint
    // scheme selected; path becomes the file. Stays empty (false) when the file is missing, empty or unreadable.
    bool LoadFromFile(const qzstring& file, qzmodellookup& models);

    // Appends the entry unless it is there already (silently). False then.
    bool Add(qzmodelentry* entry);
    // Takes out the first entry of that name; false when there is none.
    bool Remove(const qzstring& modelName);

    qzstring name;
    qzlist<qzmodelentry*> models; // not owned, in folder order
    qzstring icon;                // a region of menu/modelfolders.png, or a picture file
    qzstring path;                // the backing file; empty for kind folders
};
