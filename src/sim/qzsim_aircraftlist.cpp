/*
 * Builds one shared list of aircraft folders by listing two base folders in turn, the program's
 * first, so that the user's pass can skip names already found. Both public functions return a
 * reference to the same static list; a scan clears and refills it, so references to single entries
 * must not be kept across one.
 */
#include "sim/qzsim_aircraftlist.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "sim/qzsim_userfolders.h"

namespace
{
qzlist<qzsim_aircraftentry>& GetList()
{
    static qzlist<qzsim_aircraftentry> list;
    return list;
}

bool IsListed(const qzlist<qzsim_aircraftentry>& list, const qzstring& name)
{
    for (const qzsim_aircraftentry& entry : list)
    {
        if (entry.folder_name.GetLength() == name.GetLength() && entry.folder_name.CompareNoCase(name) == 0)
        {
            return true;
        }
    }
    return false;
}

// Appends the sub-folders of baseFolder ("aircraft/" or the user's) that are not listed yet.
void AppendFolders(qzlist<qzsim_aircraftentry>& list, const qzstring& baseFolder, bool fromUserFolder)
{
    qzstring pattern = baseFolder;
    pattern.AppendChars(1, "*");
    qzlist<qzstring_path> folders;
    qzsysfile_ListFolders(folders, pattern);
    for (const qzstring_path& folder : folders)
    {
        const qzstring name = folder.ToString();
        // Program folders are taken unchecked. The list grows during the user pass, so a user
        // folder is also compared with the user folders added before it.
        if (fromUserFolder && IsListed(list, name))
        {
            continue;
        }
        list.PushBack(qzsim_aircraftentry{name, baseFolder, fromUserFolder});
    }
}
} // namespace

namespace qzsim
{
const qzlist<qzsim_aircraftentry>& ScanAircraftFolders()
{
    qzlist<qzsim_aircraftentry>& list = GetList();
    list.Clear();
    AppendFolders(list, qzstring("aircraft/"), false);
    qzstring userAircraft = GetUserFolder();
    userAircraft.AppendChars(9, "aircraft/");
    if (qzsysfile_PathExists(userAircraft))
    {
        AppendFolders(list, userAircraft, true);
    }
    return list;
}

const qzlist<qzsim_aircraftentry>& GetAircraftList()
{
    return GetList();
}
} // namespace qzsim
