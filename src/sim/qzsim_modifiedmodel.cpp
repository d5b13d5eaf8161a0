/*
 * Names, locates and writes the edited copies of an aircraft. The "__" in a name drives it: the
 * part before the first pair gives the folder, the full name gives the files, so the copies of one
 * base share a folder. The public path functions check a name and then call private helpers that
 * build paths unchecked. Saving writes both files, stores the scaling and only then switches pilot
 * 0 to the copy.
 */
#include "sim/qzsim_modifiedmodel.h"

#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "sim/qzsim_userfolders.h"

#include <cstdio>

qzsim_modifiedmodeltarget::~qzsim_modifiedmodeltarget() = default;

namespace
{
constexpr qzstring_view kModifiedModelModule = "qzsim";
constexpr uint32_t kMaxCopies = 1000;

// Position of the first (or last) "__", or -1.
int64_t FindPair(const qzstring& name, bool last)
{
    int64_t found = -1;
    // Adding to i instead of subtracting from the unsigned length keeps an empty name from
    // wrapping round. Pairs may overlap: in "a___b" the first is at 1 and the last at 2.
    for (uint64_t i = 0; i + 1 < name.GetLength(); ++i)
    {
        if (name[i] == u'_' && name[i + 1] == u'_')
        {
            found = int64_t(i);
            if (!last)
            {
                break;
            }
        }
    }
    return found;
}

// The modified-model folder of a name already checked.
qzstring FolderOf(const qzstring& name)
{
    qzstring folder = qzsim::GetUserModifiedAircraftFolder();
    folder.Append(qzsim::GetModelBaseName(name));
    return folder;
}

// Expects a checked name and an extension of exactly four characters, the count passed below.
// "pt40__002" with ".qzd" gives "pt40/pt40__002.qzd" under the user's folder.
qzstring FileOf(const qzstring& name, const char* extension)
{
    qzstring path = FolderOf(name);
    path.AppendChars(1, "/");
    path.Append(name);
    path.AppendChars(4, extension);
    return path;
}

bool CheckName(const qzstring& name)
{
    if (qzsim::IsSafeModelName(name))
    {
        return true;
    }
    qzsysdebug::Debug(true, kModifiedModelModule, "(refusing modified model name '%s')\n", name);
    return false;
}
} // namespace

namespace qzsim
{
qzstring GetModelBaseName(const qzstring& name)
{
    // A pair at 0 counts as no separator: the base would be empty, and the subtraction below would
    // wrap.
    const int64_t at = FindPair(name, false);
    if (at <= 0)
    {
        return name;
    }
    qzstring base;
    // The end passed is the index of the last character kept: for "pt40__002" the pair is at 4 and
    // characters 0 to 3 remain.
    name.GetSubstring(0, uint64_t(at) - 1, base);
    return base;
}

bool IsOriginalModelName(const qzstring& name)
{
    const int64_t at = FindPair(name, true);
    // A name ending in the pair, such as "pt40__", has no character after it; returning here keeps
    // the read below inside the string.
    if (at < 0 || uint64_t(at) + 2 >= name.GetLength())
    {
        return true;
    }
    const char16_t next = name[uint64_t(at) + 2];
    return !(next >= u'0' && next <= u'9');
}

bool IsSafeModelName(const qzstring& name)
{
    if (name.IsEmpty() || name[0] == u'.')
    {
        return false;
    }
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        const char16_t unit = name[i];
        // Single dots inside a name pass, so "p.51" is accepted while "a..b" is refused.
        if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\' ||
            (unit == u'.' && i + 1 < name.GetLength() && name[i + 1] == u'.'))
        {
            return false;
        }
    }
    return true;
}

qzstring GetModifiedModelFolder(const qzstring& name)
{
    return CheckName(name) ? FolderOf(name) : qzstring();
}

qzstring GetModifiedModelQzdPath(const qzstring& name)
{
    return CheckName(name) ? FileOf(name, ".qzd") : qzstring();
}

qzstring GetModifiedModelQzcPath(const qzstring& name)
{
    return CheckName(name) ? FileOf(name, ".qzc") : qzstring();
}

qzstring GetNewModifiedModelName(const qzstring& name)
{
    if (!CheckName(name))
    {
        return qzstring();
    }
    // Numbering starts from the base, so a copy of "pt40__002" becomes another "pt40__" number and
    // not a longer chain.
    const qzstring base = GetModelBaseName(name);
    for (uint32_t i = 0; i < kMaxCopies; ++i)
    {
        char suffix[8];
        // Five characters and the terminator fit the buffer. The fixed count of 5 below holds only
        // while the number has three digits, which ties it to kMaxCopies.
        std::snprintf(suffix, sizeof(suffix), "__%03u", i);
        qzstring candidate = base;
        candidate.AppendChars(5, suffix);
        // An empty definition file counts as free, just like one that does not exist.
        if (qzsysfile_GetFileSize(FileOf(candidate, ".qzd")) <= 0)
        {
            return candidate;
        }
    }
    qzstring full = base;
    full.AppendChars(5, "__max");
    return full;
}

bool SaveModifiedModel(qzsim_modifiedmodeltarget& aircraft, const qzstring& name)
{
    if (!CheckName(name))
    {
        return false;
    }
    const qzstring folder = FolderOf(name);
    const qzstring definition = FileOf(name, ".qzd");
    const qzstring information = FileOf(name, ".qzc");
    qzsysdebug::Debug(false, kModifiedModelModule, "saving model as: %s\n", definition);
    // Only the last level: the user's aircraft_mod folder exists from start-up.
    if (!qzsysfile_PathExists(folder))
    {
        CreateFolder(folder);
    }
    const bool definitionSaved = aircraft.SaveDefinition(definition);
    // The information is not attempted after a failed definition, which also lets the error line
    // name the file that failed.
    const bool informationSaved = definitionSaved && aircraft.SaveInformation(information);
    if (!informationSaved)
    {
        // The pilot keeps the model that is on disk; switching to a half-written copy would load nothing.
        qzsysdebug::Debug(true, kModifiedModelModule, "(saving model '%s' failed)\n",
                          definitionSaved ? information : definition);
        return false;
    }
    // The writers save the definition unscaled; the copy's factors go under the key that loading the copy as
    // pilot 0's configuration looks up (its model folder, "/", the configuration).
    qzstring key = aircraft.GetModelName();
    key.AppendChars(1, "/");
    key.Append(name);
    SetAircraftScaling(key, aircraft.GetScaling(), GetUserConfigFolder());
    aircraft.SetModelConfig(name);
    // The reset comes last because it has to find the new configuration and its stored factors.
    aircraft.ResetModel();
    return true;
}
} // namespace qzsim
