#include "sim/qzsim_userfolders.h"

#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile_utf8.h"
#include "core/sys/qzsysmisc.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
constexpr qzstring_view kUserFoldersModule = "qzsim";
// The file helpers refuse longer paths; a shortened path would name another folder.
constexpr uint64_t kMaxPathUnits = 1023;

qzstring s_UserFolder; // "/" separators, trailing "/"; written once at start

// The folder's name in the file system's form: UTF-8 with "/" separators. False when it cannot be named.
bool ToNative(const qzstring& path, std::string& native)
{
    if (path.IsEmpty() || path.GetLength() > kMaxPathUnits ||
        qzstring_EncodeUtf8(path.GetData(), path.GetLength(), native) != 0)
    {
        return false;
    }
    for (char& c : native)
    {
        c = c == '\\' ? '/' : c;
    }
    return true;
}

// A file of that name does not count: the folders below it could never be made.
bool IsFolder(const qzstring& path)
{
    std::string native;
    std::error_code error;
    return ToNative(path, native) && std::filesystem::is_directory(native, error);
}

qzstring Concat(const qzstring& folder, const char* name)
{
    qzstring result = folder;
    result.AppendChars(std::char_traits<char>::length(name), name);
    return result;
}

qzstring FallbackFolder()
{
    return Concat(qzsysmisc::GetUserFolder(), "rcsim/");
}

void NormaliseFolder(qzstring& folder)
{
    for (uint64_t i = 0; i < folder.GetLength(); ++i)
    {
        if (folder[i] == u'\\')
        {
            folder[i] = u'/';
        }
    }
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'/')
    {
        folder.AppendChars(1, "/");
    }
}

std::string ToUtf8(const qzstring& text)
{
    std::string native;
    return qzstring_EncodeUtf8(text.GetData(), text.GetLength(), native) == 0 ? native : std::string("?");
}

// Makes the folder with every missing parent, as "mkdir -p" does; parents it makes are the user's alone, as the
// data folder convention asks.
bool CreateFolderPath(const qzstring& path)
{
    std::string native;
    if (!ToNative(path, native))
    {
        return false;
    }
    std::error_code error;
    std::filesystem::path made;
    for (const std::filesystem::path& part : std::filesystem::path(native).lexically_normal())
    {
        made /= part;
        if (part.empty() || std::filesystem::is_directory(made, error))
        {
            continue;
        }
        if (!std::filesystem::create_directory(made, error) || error)
        {
            return std::filesystem::is_directory(made, error);
        }
        std::filesystem::permissions(made, std::filesystem::perms::owner_all, error);
    }
    return std::filesystem::is_directory(native, error);
}

// True when a file can be written in the folder: the log goes there first.
bool CanWriteIn(const qzstring& folder)
{
    std::string native;
    if (!ToNative(Concat(folder, "qz.log"), native))
    {
        return false;
    }
    std::FILE* file = std::fopen(native.c_str(), "a");
    if (file == nullptr)
    {
        return false;
    }
    std::fclose(file);
    return true;
}

// The user folder and its subfolders; the log moves there. False with a log line when one cannot be made.
// announce: a line says where a new folder was made (the fallback's, which the pilot did not choose).
bool MakeUserFolders(const qzstring& chosen, bool announce)
{
    const bool existed = IsFolder(chosen);
    if (!existed && !CreateFolderPath(chosen))
    {
        qzsysdebug::Debug(true, kUserFoldersModule, "creating user folder '%s' failed.\n", chosen);
        return false;
    }
    if (!CanWriteIn(chosen))
    {
        qzsysdebug::Debug(true, kUserFoldersModule, "(user folder '%s' is not writable)\n", chosen);
        return false;
    }
    qzsysdebug_SetLogFileName(Concat(chosen, "qz.log"));
    if (!existed && announce)
    {
        qzsysdebug::Debug(false, kUserFoldersModule, "creating user folder at '%s'\n", chosen);
    }
    const char* const subfolders[] = {"aircraft", "aircraft_mod", "scenery",   "config",
                                      "music",    "screenshots",  "recordings"};
    for (const char* name : subfolders)
    {
        const qzstring path = Concat(chosen, name);
        if (!IsFolder(path) && !qzsim::CreateFolder(path))
        {
            qzsysdebug::Debug(true, kUserFoldersModule, "creating user folder '%s' failed.\n", path);
            return false;
        }
    }
    s_UserFolder = chosen;
    return true;
}
} // namespace

namespace qzsim
{
void CreateUserFolders(const qzstring& folder)
{
    s_UserFolder = qzstring();
    const bool ownChoice = folder.GetLength() >= 4;
    qzstring chosen = ownChoice ? folder : FallbackFolder();
    NormaliseFolder(chosen);
    if (MakeUserFolders(chosen, !ownChoice))
    {
        return;
    }
    if (!ownChoice)
    {
        return;
    }
    // The documents folder instead: said in the log and on the terminal, since the pilot looks for the settings,
    // the log and the screenshots where the data folder convention puts them.
    qzstring fallback = FallbackFolder();
    NormaliseFolder(fallback);
    if (fallback == chosen || !MakeUserFolders(fallback, true))
    {
        qzsysdebug::Debug(true, kUserFoldersModule, "(no user folder: settings and screenshots are not kept)\n");
        std::fprintf(stderr,
                     "rcsim: no user folder could be made at '%s' or '%s'; settings and screenshots are "
                     "not kept\n",
                     ToUtf8(chosen).c_str(), ToUtf8(fallback).c_str());
        return;
    }
    qzsysdebug::Debug(false, kUserFoldersModule, "WARNING: user folder '%s' cannot be used: using '%s'\n", chosen,
                      fallback);
    std::fprintf(stderr, "rcsim: user folder '%s' cannot be used: using '%s'\n", ToUtf8(chosen).c_str(),
                 ToUtf8(fallback).c_str());
}

qzstring GetUserFolder()
{
    return s_UserFolder;
}

qzstring GetUserConfigFolder()
{
    return Concat(s_UserFolder, "config/");
}

qzstring GetUserRecordingsFolder()
{
    return Concat(s_UserFolder, "recordings/");
}

qzstring GetUserModifiedAircraftFolder()
{
    return Concat(s_UserFolder, "aircraft_mod/");
}

qzstring GetUserSoundFolder()
{
    return Concat(s_UserFolder, "sound/");
}

bool CreateFolder(const qzstring& path)
{
    std::string native;
    if (!ToNative(path, native))
    {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directory(native, error);
    return !error && std::filesystem::is_directory(native, error);
}
} // namespace qzsim
