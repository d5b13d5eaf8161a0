#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

// One installed aircraft: its model folder is base_folder + folder_name.
struct qzsim_aircraftentry
{
    qzstring folder_name;
    qzstring base_folder; // ends in "/"
    bool from_user_folder = false;
};

namespace qzsim
{
// Rebuilds the list of installed aircraft and returns it: the sub-folders of the program's "aircraft/", then
// those of the user's "aircraft/" whose names (ASCII case ignored) the program does not have already, each
// group sorted. The list lives until the program ends. Main or render thread, never concurrently.
const qzlist<qzsim_aircraftentry>& ScanAircraftFolders();

const qzlist<qzsim_aircraftentry>& GetAircraftList();
} // namespace qzsim
