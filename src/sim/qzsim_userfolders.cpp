#include "sim/qzsim_userfolders.h"

#include "core/qzstring_view.h"
#include "core/qzsysdebug.h"
#include "core/qzsysfile_utf8.h"
#include "core/qzsysmisc.h"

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
} // namespace

namespace qzsim
{
void CreateUserFolders(const qzstring& folder)
{
    qzstring chosen = folder;
    if (chosen.GetLength() < 4)
    {
        chosen = FallbackFolder();
    }
    else if (!IsFolder(chosen) && !CreateFolder(chosen))
    {
        chosen = FallbackFolder();
    }
    NormaliseFolder(chosen);

    // The empty name is the user folder itself.
    const char* const subfolders[] = {"",       "aircraft", "aircraft_mod", "scenery",
                                      "config", "music",    "screenshots",  "recordings"};
    bool failed = false;
    for (const char* name : subfolders)
    {
        const qzstring path = Concat(chosen, name);
        if (IsFolder(path))
        {
            continue;
        }
        if (!CreateFolder(path))
        {
            qzsysdebug::Debug(true, kUserFoldersModule, "creating user folder '%s' failed.\n", path);
            failed = true;
            break;
        }
        if (name[0] == 0)
        {
            qzsysdebug_SetLogFileName(Concat(chosen, "qz.log"));
            qzsysdebug::Debug(false, kUserFoldersModule, "creating user folder at '%s'\n", path);
        }
    }
    s_UserFolder = qzstring();
    if (!failed)
    {
        s_UserFolder = chosen;
        qzsysdebug_SetLogFileName(Concat(chosen, "qz.log"));
    }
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
