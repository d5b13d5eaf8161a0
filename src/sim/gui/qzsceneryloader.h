#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzsceneryentry.h"

#include <deque>

class qzflighttimes;
class qzsceneryfolder;

// The scenery picker's data: the installed sceneries, scanned once, and its folders with the favourites and
// recently visited lists kept in the configuration folder. The picker window owns it; render thread.
class qzsceneryloader
{
public:
    qzsceneryloader();
    qzsceneryloader(const qzsceneryloader&) = delete;
    qzsceneryloader& operator=(const qzsceneryloader&) = delete;
    ~qzsceneryloader(); // deletes the folders

    // The first installed entry of exactly that name, or null.
    qzsceneryentry* FindEntry(const qzstring& name);

    // Set before the scan.
    qzstring program_folder = "scenery/"; // relative to the working folder (the data folder)
    qzstring user_folder;                 // the user folder + "scenery/"; empty: none
    qzstring config_folder;               // the user's configuration folder, "/" at its end; empty: none
    qzstring language = "en";             // the settings' language code
    const qzflighttimes* flight_times = nullptr;

    qzlist<qzstring> names;
    // Entries never move once made (a deque grows without moving its elements), so the folders' pointers stay
    // valid however many sceneries are installed.
    std::deque<qzsceneryentry> entries;
    qzlist<qzsceneryfolder*> folders; // owned, in folder order
    qzsceneryfolder* favorites = nullptr;
    qzsceneryfolder* recent = nullptr;
};

// Rebuilds names and entries from the program's and then the user's scenery folder; a user scenery named like a
// program one is left out.
void qzsceneryloader_ScanSceneries(qzsceneryloader& loader);
// Rebuilds the folder list: the five kind folders, every configuration file "folder_*_scenery.qzc" in file-name
// order, then a missing favourites or recent folder.
void qzsceneryloader_LoadFolders(qzsceneryloader& loader);
// Moves the scenery to the front of the recent folder (or inserts the installed one there), keeps nine and
// saves both files.
void qzsceneryloader_AddToRecent(qzsceneryloader& loader, const qzstring& name);
// Writes folder_favorite_scenery.qzc and folder_recent_scenery.qzc; false (logged) when one failed.
bool qzsceneryloader_SaveFolders(qzsceneryloader& loader);
