/*
 * Fills a picker folder from a stored list of scenery names and checks icon names. LoadFromFile
 * reads the file into a temporary record, matches each name against the installed entries and
 * passes the matches to Add, which refuses a name already present. The folder keeps plain
 * pointers, so the installed entries must outlive it.
 */
#include "sim/gui/qzsceneryfolder.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/gui/qzsceneryentry.h"
#include "sim/settings/qzfolder_sceneries.h"

bool qzsceneryfolder::LoadFromFile(const qzstring& path, std::deque<qzsceneryentry>& installed)
{
    const qzstring_path file = qzstring_path::ConstructFromString(path);
    if (qzsysfile_GetFileSize(file) <= 0)
    {
        return false;
    }
    qzfolder_sceneries record;
    qz2file loader;
    // Reading into a local record leaves the folder's own name, icon and list untouched when
    // loading fails.
    if (!loader.LoadFile(file, {&qzfolder_sceneries::GetType(), &record}))
    {
        return false;
    }
    name = record.folder;
    icon = record.icon;
    // The stored names drive the outer loop, so the folder follows the file's order rather than
    // that of the installed entries.
    for (const qzstring& stored : record.sceneries)
    {
        for (qzsceneryentry& entry : installed)
        {
            if (entry.name == stored)
            {
                Add(&entry);
                break;
            }
        }
    }
    return true;
}

// Compares names rather than pointers; entry must not be null.
bool qzsceneryfolder::Add(qzsceneryentry* entry)
{
    for (const qzsceneryentry* present : sceneries)
    {
        if (present->name == entry->name)
        {
            qzsysdebug::Debug(false, "ve5_gui_sceneryloader",
                              "WARNING: double insert of scenery into scenery folder. %s -> %s \n", entry->name, name);
            return false;
        }
    }
    sceneries.PushBack(entry);
    return true;
}

bool qzsceneryfolder::IsPictureIcon(const qzstring& icon)
{
    const uint64_t length = icon.GetLength();
    if (length < 4)
    {
        return false;
    }
    // The length check above keeps this subtraction from wrapping around, as the length is
    // unsigned.
    const qzstring extension = icon.SubstringFrom(length - 4);
    if (!(extension == qzstring(".jpg") || extension == qzstring(".png") || extension == qzstring(".ttx")))
    {
        return false;
    }
    if (icon[0] == u'/' || icon[0] == u'\\' || (length > 1 && icon[1] == u':'))
    {
        return false;
    }
    // ".." as a whole component, between separators of either kind.
    uint64_t start = 0;
    // Runs one step past the last character so that the final component is tested too. In
    // "a/../b.png" the component starting at 2 ends at 4, has length 2 and is refused; "..a/b.png"
    // passes because its first component has length 3.
    for (uint64_t i = 0; i <= length; ++i)
    {
        if (i == length || icon[i] == u'/' || icon[i] == u'\\')
        {
            if (i - start == 2 && icon[start] == u'.' && icon[start + 1] == u'.')
            {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}
