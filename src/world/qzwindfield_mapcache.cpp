/*
 * Stores a wind-field map under a key of source path, size and time, and hands it back only while
 * that key still matches. ForScenery works out the file's path, or gives a disabled cache with an
 * empty one. Save puts the map and its key into one file. Load tests the key first and lets the
 * field read the map last, so a stale file never reaches the field.
 */
#include "world/qzwindfield_mapcache.h"

#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzfile.h"
#include "file/qzfile_writer.h"
#include "world/qzwindfield.h"

#include <cstdio>

namespace
{
constexpr char kModule[] = "qzwindfield";

// The key chunks beside the map's own.
constexpr char kSourceName[] = "source";
constexpr char kSourceSizeName[] = "source_size";
constexpr char kSourceTimeName[] = "source_time";

qzstring ConcatCachePath(const qzstring& a, const char* b)
{
    qzstring text = a;
    text.AppendChars(~0ull, b);
    return text;
}

// The folder part of a path, with its trailing "/".
qzstring FolderOf(const qzstring& path)
{
    uint64_t end = path.GetLength();
    // Testing end first keeps path[end - 1] in range; a path without "/" gives an empty folder.
    // "a/b.twd" stops at end = 2 and gives "a/".
    while (end > 0 && path[end - 1] != u'/')
    {
        --end;
    }
    return qzstring::ConstructFromUtf16(end, path.GetData());
}

// The text as a "string8" chunk holds it: a unit above 0xFF becomes "?".
qzstring Narrowed(const qzstring& text)
{
    // Load compares against this form because the file cannot give back a wider unit: without it,
    // a path with a unit such as 0x142 would look stale at every load.
    qzstring narrow = text;
    for (uint64_t i = 0; i < narrow.GetLength(); ++i)
    {
        if (narrow[i] > 0xFF)
        {
            narrow[i] = u'?';
        }
    }
    return narrow;
}
} // namespace

qzwindfield_mapcache::qzwindfield_mapcache(const qzstring& path, const qzstring& source, int64_t sourceSize,
                                           int64_t sourceTime)
    : m_Path(path)
    , m_Source(source)
    , m_SourceSize(sourceSize)
    , m_SourceTime(sourceTime)
{
}

qzwindfield_mapcache qzwindfield_mapcache::ForScenery(const qzstring& userFolder, const qzstring& sceneryName,
                                                      const qzstring& definition, int64_t definitionSize,
                                                      int64_t definitionTime, uint64_t fieldIndex)
{
    if (userFolder.IsEmpty() || sceneryName.IsEmpty() || definitionSize < 0 || definitionTime < 0)
    {
        return qzwindfield_mapcache();
    }
    // Sceneries of one name in the program's and the user's folder keep apart by their definition's path.
    char suffix[48];
    // At most 24 characters and the terminator, so 48 hold it. Hash 0x1a2b and field 2 give
    // "_00001a2b_2.twd".
    std::snprintf(suffix, sizeof(suffix), "_%08x_%u.twd", unsigned(qzstringhash::FromString(definition).value),
                  unsigned(fieldIndex));
    // Nothing is put between the two, so userFolder must end in "/".
    qzstring path = ConcatCachePath(userFolder, "cache/windfield/");
    path.Append(sceneryName);
    path.AppendChars(~0ull, suffix);
    return qzwindfield_mapcache(path, definition, definitionSize, definitionTime);
}

qzwindfield_mapcache::status qzwindfield_mapcache::Load(qzwindfield& field) const
{
    if (!IsEnabled() || !qzsysfile_PathExists(m_Path))
    {
        return status::missing;
    }
    qzfile file;
    const qzfile_chunkref root = file.Load(m_Path);
    qzstring source;
    int64_t size = 0;
    int64_t time = 0;
    const uint64_t int64Type = qzfile::GetTypeId(qzstring("int64"));
    // The null test comes first, since the reads after it use the node. One absent key chunk is
    // enough to call the file damaged.
    const bool keyed =
        root.node != nullptr &&
        file.GetValue(root.node, qzstringhash(kSourceName), qzfile::GetTypeId(qzstring("string8")), source) &&
        file.GetValue(root.node, qzstringhash(kSourceSizeName), int64Type, size) &&
        file.GetValue(root.node, qzstringhash(kSourceTimeName), int64Type, time);
    if (!keyed)
    {
        qzsysdebug::Debug(false, kModule, "WARNING: wind map cache '%s' is damaged; making it again\n", m_Path);
        return status::damaged;
    }
    // Equality, not newer-than: a definition put back from an older copy also makes the map stale.
    if (!(source == Narrowed(m_Source)) || size != m_SourceSize || time != m_SourceTime)
    {
        qzsysdebug::Debug(false, kModule, "wind map cache '%s' was made from another '%s'; making it again\n", m_Path,
                          m_Source);
        return status::stale;
    }
    if (!field.ReadMap(file, root.node))
    {
        qzsysdebug::Debug(false, kModule,
                          "WARNING: wind map cache '%s' is damaged or for another grid; making it again\n", m_Path);
        return status::damaged;
    }
    return status::loaded;
}

bool qzwindfield_mapcache::Save(const qzwindfield& field) const
{
    if (!IsEnabled())
    {
        return false;
    }
    const qzstring folder = FolderOf(m_Path);
    qzfile_writer writer;
    field.WriteMap(writer);
    // The key goes beside the map's chunks, as Load looks for both under the same root.
    writer.AddString8(kSourceName, m_Source);
    writer.AddInt64(kSourceSizeName, m_SourceSize);
    writer.AddInt64(kSourceTimeName, m_SourceTime);
    // The folder comes first; if it cannot be made, the file is not tried.
    if (!qzsysfile_CreateFolders(folder) || !writer.Save(m_Path))
    {
        qzsysdebug::Debug(false, kModule, "WARNING: wind map cache '%s' could not be written\n", m_Path);
        return false;
    }
    return true;
}
