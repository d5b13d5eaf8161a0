/*
 * Looks up and stores the size, mass and stall factors of aircraft configurations in a table that
 * lives for the whole run. Lookups and stores both go through LoadedTable, which reads the file on
 * the first call and afterwards returns the table from memory. A store that changes the table
 * writes all of it back at once, and ForgetAircraftScaling makes the next call read again.
 */
#include "sim/settings/qzsim_aircraftscaling.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/settings/scaling_pair_list.h"

#include <cmath>

namespace
{
constexpr qzstring_view kAircraftScalingModule = "qzsim";

scaling_pair_list& ScalingTable()
{
    static scaling_pair_list table;
    return table;
}

// Nothing here adds a separator, so the folder has to end in one.
qzstring_path FilePath(const qzstring& configFolder)
{
    qzstring_path path = qzstring_path::ConstructFromString(configFolder);
    path.AppendChars(32, "aircraft_scaling.qzc");
    return path;
}

// A store must not lose the entries of a file that no lookup has read yet, so both read it first.
scaling_pair_list& LoadedTable(const qzstring& configFolder)
{
    scaling_pair_list& table = ScalingTable();
    // Once loaded, the table is returned whatever folder is passed; a change of folder takes
    // effect only after ForgetAircraftScaling.
    if (table.m_Loaded)
    {
        return table;
    }
    // Set before the read, so a missing or damaged file is tried once and not again at every
    // lookup.
    table.m_Loaded = true;
    const qzstring_path path = FilePath(configFolder);
    // A missing or empty file is the normal state before the first store, so it gives no message.
    if (qzsysfile_GetFileSize(path) <= 0)
    {
        return table;
    }
    qz2file file;
    if (!file.LoadFile(path, {&scaling_pair_list::GetType(), &table}))
    {
        // What a damaged file gave is not trusted: the table stays empty, so every aircraft loads unscaled.
        table.list_.Clear();
        qzsysdebug::Debug(true, kAircraftScalingModule, "(aircraft scaling file '%s' could not be read)\n", path);
    }
    return table;
}

// Below the range or not a number gives the lower bound, at or above it the upper bound.
double ClampScale(double value, double lower, double upper)
{
    // Every comparison with NaN is false, so the negated form catches it; a plain value < lower
    // would let NaN through to the return below. With bounds 0.5 and 2, 0.1 gives 0.5 and 3 gives
    // 2.
    if (!(value >= lower))
    {
        return lower;
    }
    return value >= upper ? upper : value;
}

bool NearOne(double value)
{
    return std::fabs(value - 1.0) <= 0.001;
}

void Write(scaling_pair_list& table, const qzstring& configFolder)
{
    qz2file file;
    const qzstring_path path = FilePath(configFolder);
    if (!file.SaveFile(path, {&scaling_pair_list::GetType(), &table}))
    {
        qzsysdebug::Debug(true, kAircraftScalingModule, "(writing aircraft scaling file '%s' failed)\n", path);
    }
}
} // namespace

namespace qzsim
{
qzsim_scaling GetAircraftScaling(const qzstring& key, const qzstring& configFolder)
{
    qzsim_scaling result;
    for (const scaling_pair& entry : LoadedTable(configFolder).list_)
    {
        if (entry.m_Configuration == key)
        {
            // The limits apply on lookup, not on storing: a size stored as 3 stays 3 in the table
            // and is returned as 2.
            result.size = ClampScale(entry.m_ModelSizeScaling, 0.5, 2.0);
            result.mass = ClampScale(entry.m_ModelMassScaling, 0.5, 2.0);
            result.stall = ClampScale(entry.m_ModelStalling, 0.0, 1.0);
        }
    }
    return result;
}

void SetAircraftScaling(const qzstring& key, const qzsim_scaling& values, const qzstring& configFolder)
{
    scaling_pair_list& table = LoadedTable(configFolder);
    for (scaling_pair& entry : table.list_)
    {
        if (entry.m_Configuration == key)
        {
            // An existing entry is overwritten even when all values are 1, since otherwise an
            // earlier scaling could not be undone.
            entry.m_ModelSizeScaling = values.size;
            entry.m_ModelMassScaling = values.mass;
            entry.m_ModelStalling = values.stall;
            Write(table, configFolder);
            return;
        }
    }
    // An aircraft without an entry already loads with ones, so none is added for it: (1.0005, 1,
    // 1) is dropped, (1.01, 1, 1) is stored.
    if (NearOne(values.size) && NearOne(values.mass) && NearOne(values.stall))
    {
        return;
    }
    scaling_pair* entry = table.list_.EmplaceBack();
    entry->m_Configuration = key;
    entry->m_ModelSizeScaling = values.size;
    entry->m_ModelMassScaling = values.mass;
    entry->m_ModelStalling = values.stall;
    Write(table, configFolder);
}

void ForgetAircraftScaling()
{
    ScalingTable().list_.FreeAll();
    // With the flag left set, the next lookup would return the emptied table without reading the
    // file.
    ScalingTable().m_Loaded = false;
}
} // namespace qzsim
