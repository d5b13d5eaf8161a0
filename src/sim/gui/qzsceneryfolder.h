#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <deque>

class qzsceneryentry;

// A folder of the scenery picker: a kind folder, the favourites, the recently visited, or a further folder
// file. Points to entries the picker owns; the picker owns the folder. Render thread.
class qzsceneryfolder
{
public:
    virtual ~qzsceneryfolder() = default;

    // Name, icon and the installed entries named by a qzfolder_sceneries file (an uninstalled name is dropped,
    // a second one warned about); stays empty when the file is missing, empty or unreadable. False then.
    bool LoadFromFile(const qzstring& path, std::deque<qzsceneryentry>& installed);

    // Appends the entry unless one of the same name is there already (logged as a warning). False then.
    bool Add(qzsceneryentry* entry);

    // Whether an icon name names a picture file: it ends in ".jpg", ".png" or ".ttx" (exactly so), and, since a
    // folder file may come from anywhere, is a relative path inside the data tree: no leading "/" or "\\", no
    // drive letter, no ".." component. Any other name is an atlas region. The aircraft folders use it too.
    static bool IsPictureIcon(const qzstring& icon);

    qzstring name;
    qzlist<qzsceneryentry*> sceneries; // not owned, in folder order
    qzstring icon;                     // a region of menu/sceneryfolders.png, or a picture file
};
