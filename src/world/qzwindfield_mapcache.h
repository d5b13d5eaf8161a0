#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzwindfield;

// A generated wind-field map kept in the user data folder's cache, so that the next load of the scenery reads it
// instead of probing the terrain again. The file is a map file as qzwindfield::LoadMap reads it, with three more
// chunks naming what the map was made from: the scenery definition's path, size and time of last change. Another
// value of any of them, or another grid, leaves the file unused and it is made again. The data folder is never
// written (it may be read-only). Scenery-loading thread.
class qzwindfield_mapcache
{
public:
    enum class status
    {
        loaded,
        missing, // no file yet: not worth a log line
        stale,   // made from another definition (logged)
        damaged, // unreadable, incomplete or for another grid (logged as a warning)
    };

    qzwindfield_mapcache() = default; // no cache: Load finds nothing, Save keeps nothing
    qzwindfield_mapcache(const qzstring& path, const qzstring& source, int64_t sourceSize, int64_t sourceTime);

    // The cache of wind field fieldIndex of the scenery named sceneryName whose definition is at definition, in
    // userFolder + "cache/windfield/", keyed by the definition's size and time (ns) as read when it was loaded.
    // No cache when the user folder is empty or the definition's size or time is unknown (negative).
    static qzwindfield_mapcache ForScenery(const qzstring& userFolder, const qzstring& sceneryName,
                                           const qzstring& definition, int64_t definitionSize, int64_t definitionTime,
                                           uint64_t fieldIndex);

    // Fills the field's maps from the file when it was made from this source for this grid; the maps are
    // untouched otherwise.
    status Load(qzwindfield& field) const;
    // Writes the field's maps with this key, making the cache folder as needed, through a temporary file renamed
    // into place. False (logged) when it cannot; a cache that is not kept costs only the next load's time.
    bool Save(const qzwindfield& field) const;

    bool IsEnabled() const { return !m_Path.IsEmpty(); }

    const qzstring& GetPath() const { return m_Path; }

private:
    qzstring m_Path;          // the cache file; empty: no cache
    qzstring m_Source;        // the scenery definition's path
    int64_t m_SourceSize = 0; // bytes
    int64_t m_SourceTime = 0; // ns since 1970 of its last change
};
