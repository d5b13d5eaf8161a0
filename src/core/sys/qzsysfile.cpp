#include "core/sys/qzsysfile.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysfile_utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace
{
// Paths have always been limited to 1023 units. A longer one is refused rather than cut, since a cut path names
// another (usually missing) file.
constexpr uint64_t kMaxPathUnits = 1023;

// UTF-16 path to the OS form: "\" becomes "/", surrogate pairs joined. False for a path that cannot be named
// (too long, holding a zero unit, or ending in a lone high surrogate).
bool ToNativePath(const char16_t* units, uint64_t length, std::string& out)
{
    out.clear();
    if (length > kMaxPathUnits)
    {
        return false;
    }
    char16_t buffer[kMaxPathUnits];
    for (uint64_t i = 0; i < length; ++i)
    {
        if (units[i] == 0)
        {
            return false;
        }
        buffer[i] = units[i] == u'\\' ? u'/' : units[i];
    }
    return qzstring_EncodeUtf8(buffer, length, out) == 0;
}

// The same for a path reference; false also for an empty path.
bool ToNativePath(const qzsysfile_pathref& path, std::string& out)
{
    return path.length != 0 && ToNativePath(path.units, path.length, out);
}

class qzsysfile_descriptor
{
public:
    explicit qzsysfile_descriptor(int fd)
        : m_Fd(fd)
    {
    }

    qzsysfile_descriptor(const qzsysfile_descriptor&) = delete;
    qzsysfile_descriptor& operator=(const qzsysfile_descriptor&) = delete;

    ~qzsysfile_descriptor()
    {
        if (m_Fd >= 0)
        {
            close(m_Fd);
        }
    }

    int Get() const { return m_Fd; }

private:
    int m_Fd = -1;
};

// open() retried while a signal interrupts it; -1 with errno set on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0)
{
    int fd;
    do
    {
        fd = open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens a regular file for reading; folders and devices count as "cannot open", as they do on Windows
// (non-blocking, so a named pipe cannot hang the caller). Returns -1 on failure.
int OpenRegularFile(const std::string& path, uint64_t& size)
{
    const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return -1;
    }
    size = uint64_t(info.st_size);
    return fd;
}

// The same for a path reference: -1 for an empty path, -2 for one that cannot be named or opened.
int OpenRegularFile(const qzsysfile_pathref& path, uint64_t& size)
{
    if (path.length == 0)
    {
        return -1;
    }
    std::string native;
    if (!ToNativePath(path.units, path.length, native))
    {
        return -2;
    }
    const int fd = OpenRegularFile(native, size);
    return fd >= 0 ? fd : -2;
}

// Repeats a partial read or write until all n bytes moved: an interrupted call is retried, an error or a
// zero count fails. transfer(done, left) moves at most left bytes, starting done bytes in.
template <typename Transfer> bool TransferAll(uint64_t n, Transfer&& transfer)
{
    uint64_t done = 0;
    while (done < n)
    {
        const ssize_t moved = transfer(done, n - done);
        if (moved < 0 && errno == EINTR)
        {
            continue;
        }
        if (moved <= 0)
        {
            return false;
        }
        done += uint64_t(moved);
    }
    return true;
}

bool ReadAll(int fd, uint8_t* data, uint64_t n, uint64_t offset)
{
    return TransferAll(n, [&](uint64_t done, uint64_t left)
                       { return pread(fd, data + done, left, off_t(offset + done)); });
}

bool WriteAll(int fd, const uint8_t* data, uint64_t n)
{
    return TransferAll(n, [&](uint64_t done, uint64_t left) { return write(fd, data + done, left); });
}

// Writes the bytes to a hidden temporary beside the target and renames it over the target only when all
// of them reached the disk, so an interrupted save never leaves a truncated settings file behind. A new file
// gets newMode (less the umask).
bool ReplaceFile(const qzsysfile_pathref& path, const uint8_t* data, uint64_t size, mode_t newMode = 0666)
{
    std::string target;
    if (!ToNativePath(path, target))
    {
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
    {
        return false;
    }
    static std::atomic<uint32_t> s_Counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = folder + "." + name + "." + std::to_string(getpid()) + "." +
                    std::to_string(s_Counter.fetch_add(1)) + ".tmp";
        fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
        if (fd < 0 && errno != EEXIST)
        {
            return false;
        }
    }
    if (fd < 0)
    {
        return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    struct stat previous;
    if (stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
    {
        fchmod(fd, previous.st_mode & 07777);
    }
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        unlink(temporary.c_str());
    }
    return ok;
}

bool IsFolderEntry(const std::string& folder, const dirent* entry, bool& isFolder)
{
    if (entry->d_type == DT_DIR)
    {
        isFolder = true;
        return true;
    }
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
    {
        isFolder = false;
        return true;
    }
    // Symbolic links count as what they point to; a dangling one is left out.
    struct stat info;
    const std::string full = folder + "/" + entry->d_name;
    if (stat(full.c_str(), &info) != 0)
    {
        return false;
    }
    isFolder = S_ISDIR(info.st_mode);
    return true;
}

// Walks the entries of a search path ("folder/pattern"), calling visit(name, isFolder) for each entry whose
// name matches the pattern and decodes as UTF-8. The pattern matches as the Windows search that our data files
// were named for: without regard to case, "[" literal, "*.*" matching every name.
template <typename Visit> void Search(const char16_t* units, uint64_t length, Visit&& visit)
{
    std::string searchPath;
    if (length == 0 || !ToNativePath(units, length, searchPath))
    {
        return;
    }
    const size_t slash = searchPath.rfind('/');
    std::string folder = slash == std::string::npos ? "." : searchPath.substr(0, slash);
    if (folder.empty())
    {
        folder.assign(1, '/'); // not = "/": g++ 12 at -O3 warns falsely (-Wrestrict) on that form
    }
    const std::string name = slash == std::string::npos ? searchPath : searchPath.substr(slash + 1);
    if (name.empty())
    {
        return;
    }
    std::string pattern;
    if (name == "*.*")
    {
        pattern = "*";
    }
    else
    {
        for (char c : name)
        {
            if (c == '[')
            {
                pattern += '\\';
            }
            pattern += c;
        }
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        return;
    }
    qzstring decoded;
    while (const dirent* entry = readdir(dir))
    {
        if (fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
        {
            continue;
        }
        bool isFolder = false;
        if (!IsFolderEntry(folder, entry, isFolder))
        {
            continue;
        }
        const auto* begin = reinterpret_cast<const uint8_t*>(entry->d_name);
        if (qzsysfile_DecodeUtf8ToUtf16(begin, begin + std::strlen(entry->d_name), decoded, false) != 0)
        {
            continue;
        }
        visit(decoded, isFolder);
    }
    closedir(dir);
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i)
    {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
        {
            return false;
        }
    }
    return a[i] == 0 && i == b.size();
}

bool NativeExists(const std::string& native)
{
    struct stat info;
    return stat(native.c_str(), &info) == 0;
}

// The entry of folder equal to name ignoring ASCII case that comes first in byte order; with foldersOnly, only
// folders (and links to them) count. False when none matches or the folder cannot be read.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, bool foldersOnly, std::string& match)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dir))
    {
        if (!EqualIgnoringAsciiCase(entry->d_name, name) || (found && std::strcmp(entry->d_name, match.c_str()) >= 0))
        {
            continue;
        }
        bool isFolder = false;
        if (foldersOnly && (!IsFolderEntry(folder, entry, isFolder) || !isFolder))
        {
            continue;
        }
        match.assign(entry->d_name);
        found = true;
    }
    closedir(dir);
    return found;
}

// The existing native path that native names ignoring ASCII case, built component by component.
bool ResolveIgnoringCase(const std::string& native, std::string& result)
{
    result.clear();
    size_t at = 0;
    if (native[0] == '/')
    {
        result.assign(1, '/');
        at = 1;
    }
    while (at < native.size())
    {
        const size_t slash = native.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string part = native.substr(at, last ? std::string::npos : slash - at);
        at = last ? native.size() : slash + 1;
        if (part.empty())
        {
            continue; // a doubled separator
        }
        std::string candidate = result + part;
        if (!NativeExists(candidate))
        {
            std::string match;
            if (!FindEntryIgnoringCase(result.empty() ? std::string(1, '.') : result, part, !last, match))
            {
                return false;
            }
            candidate = result + match;
        }
        result = std::move(candidate);
        if (!last)
        {
            result.push_back('/');
        }
    }
    return true;
}

// folder + "/" (unless it ends in a separator) + pattern, the form the listings search.
qzstring_path MakeSearchPath(const qzsysfile_pathref& folder, const qzsysfile_pathref& pattern)
{
    qzstring_path searchPath;
    searchPath.AppendRaw(folder.units, folder.length);
    const char16_t last = folder.units[folder.length - 1];
    if (last != u'/' && last != u'\\')
    {
        searchPath.AppendChar(u'/');
    }
    searchPath.AppendRaw(pattern.units, pattern.length);
    return searchPath;
}
} // namespace

qzsysfile_pathref::qzsysfile_pathref(const qzstring& text)
    : units(text.GetData())
    , length(text.GetLength())
{
}

qzsysfile_pathref::qzsysfile_pathref(const qzstring_path& text)
    : units(text.GetData())
    , length(text.GetLength())
{
}

int64_t qzsysfile_ReadFile(qzsysfile_pathref path, qzlist<uint8_t>& bytes, uint64_t offset, uint64_t max)
{
    bytes.Clear();
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0)
    {
        return fd;
    }
    qzsysfile_descriptor file(fd);
    if (offset == size)
    {
        return -3;
    }
    // Compared before subtracting: an offset past the end must not wrap into a huge allocation.
    if (offset > size)
    {
        return -5;
    }
    uint64_t n = size - offset;
    if (max != 0 && max < n)
    {
        n = max;
    }
    // Every byte is overwritten by the read and a short read empties the list, so the slots need no zero fill;
    // a list that already has the room is reused.
    if (bytes.capacity < n)
    {
        bytes.ReserveDiscard(n);
    }
    bytes.count = n;
    if (!ReadAll(file.Get(), bytes.data, n, offset))
    {
        bytes.Clear();
        return -5;
    }
    return int64_t(n);
}

bool qzsysfile_WriteFile(qzsysfile_pathref path, const qzlist<uint8_t>& bytes)
{
    return ReplaceFile(path, bytes.data, bytes.count);
}

int64_t qzsysfile_ReadTextFile(qzsysfile_pathref path, qzstring& text)
{
    text.Clear();
    qzlist<uint8_t> bytes;
    if (qzsysfile_ReadFile(path, bytes, 0, 0) <= 0)
    {
        return -1;
    }
    qzsysfile_DecodeText(bytes.data, bytes.data + bytes.count, text);
    return int64_t(text.GetLength());
}

bool qzsysfile_WriteTextFile(qzsysfile_pathref path, const qzstring& text, qzsysfile_access access)
{
    qzlist<uint8_t> bytes;
    bytes.Reserve(text.GetLength());
    if (qzstring_EncodeUtf8(text, bytes) != 0)
    {
        return false;
    }
    return ReplaceFile(path, bytes.data, bytes.count, access == qzsysfile_access::OwnerOnly ? 0600 : 0666);
}

bool qzsysfile_WriteTextFile8(qzsysfile_pathref path, const qzstring_u8& text)
{
    qzlist<uint8_t> bytes;
    bytes.Reserve(text.GetLength());
    for (const char c : text)
    {
        const auto b = uint8_t(c);
        if (b < 0x80)
        {
            bytes.PushBack(b);
        }
        else
        {
            bytes.PushBack(uint8_t(0xC0 | (b >> 6)));
            bytes.PushBack(uint8_t(0x80 | (b & 0x3F)));
        }
    }
    return ReplaceFile(path, bytes.data, bytes.count);
}

int64_t qzsysfile_GetFileSize(qzsysfile_pathref path)
{
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0)
    {
        return fd;
    }
    close(fd);
    return int64_t(size);
}

int64_t qzsysfile_GetFileTime(qzsysfile_pathref path)
{
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0)
    {
        return fd;
    }
    struct stat info;
    const bool ok = fstat(fd, &info) == 0;
    close(fd);
    if (!ok)
    {
        return -2;
    }
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
}

bool qzsysfile_CreateFolders(qzsysfile_pathref path)
{
    std::string native;
    if (!ToNativePath(path, native) || native.empty())
    {
        return false;
    }
    // Each folder from the top down; one that exists (or that another process makes meanwhile) is passed.
    for (size_t end = native.find('/', 1);; end = native.find('/', end + 1))
    {
        const std::string folder = native.substr(0, end);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        {
            return false;
        }
        if (end == std::string::npos || end + 1 >= native.size())
        {
            break;
        }
    }
    struct stat info;
    return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool qzsysfile_DeleteFile(qzsysfile_pathref path)
{
    std::string native;
    if (!ToNativePath(path, native))
    {
        return false;
    }
    return unlink(native.c_str()) == 0;
}

bool qzsysfile_PathExists(qzsysfile_pathref path)
{
    std::string native;
    if (!ToNativePath(path, native))
    {
        return false;
    }
    while (native.size() > 1 && native.back() == '/')
    {
        native.pop_back();
    }
    struct stat info;
    return stat(native.c_str(), &info) == 0;
}

qzlist<qzstring_u8>& qzsysfile_ListFiles(qzlist<qzstring_u8>& list, qzsysfile_pathref folder, qzsysfile_pathref pattern,
                                         bool keepExtension, bool sort)
{
    list.Clear();
    if (folder.length == 0)
    {
        return list;
    }
    const qzstring_path searchPath = MakeSearchPath(folder, pattern);
    Search(searchPath.GetData(), searchPath.GetLength(),
           [&](const qzstring& name, bool isFolder)
           {
               if (isFolder)
               {
                   return;
               }
               uint64_t length = name.GetLength();
               for (uint64_t i = 0; i < length; ++i)
               {
                   if (name[i] >= 256)
                   {
                       return;
                   }
               }
               if (!keepExtension)
               {
                   for (uint64_t i = length; i-- > 1;)
                   {
                       if (name[i] == u'.')
                       {
                           length = i;
                           break;
                       }
                   }
               }
               qzstring_u8* entry = list.EmplaceBack();
               for (uint64_t i = 0; i < length; ++i)
               {
                   entry->AppendChar(char(name[i]));
               }
           });
    if (sort)
    {
        list.Sort([](const qzstring_u8& a, const qzstring_u8& b) { return a.Compare(b); });
    }
    return list;
}

qzlist<qzstring_path>& qzsysfile_ListFilesUtf16(qzlist<qzstring_path>& list, qzsysfile_pathref folder,
                                                qzsysfile_pathref pattern)
{
    list.Clear();
    if (folder.length == 0)
    {
        return list;
    }
    const qzstring_path searchPath = MakeSearchPath(folder, pattern);
    Search(searchPath.GetData(), searchPath.GetLength(),
           [&](const qzstring& name, bool isFolder)
           {
               if (!isFolder)
               {
                   list.EmplaceBack()->AppendRaw(name.GetData(), name.GetLength());
               }
           });
    list.Sort([](const qzstring_path& a, const qzstring_path& b) { return a.Compare(b); });
    return list;
}

qzlist<qzstring_path>& qzsysfile_ListFolders(qzlist<qzstring_path>& list, qzsysfile_pathref pattern)
{
    list.Clear();
    Search(pattern.units, pattern.length,
           [&](const qzstring& name, bool isFolder)
           {
               if (isFolder && name.GetLength() > 0 && name[0] != u'.')
               {
                   list.EmplaceBack()->AppendRaw(name.GetData(), name.GetLength());
               }
           });
    list.Sort([](const qzstring_path& a, const qzstring_path& b) { return a.Compare(b); });
    return list;
}

bool qzsysfile_FindPathIgnoringCase(qzsysfile_pathref path, qzstring_path& found)
{
    std::string native;
    if (!ToNativePath(path, native))
    {
        return false;
    }
    std::string resolved;
    if (NativeExists(native))
    {
        resolved = std::move(native);
    }
    else if (!ResolveIgnoringCase(native, resolved))
    {
        return false;
    }
    qzstring decoded;
    const auto* begin = reinterpret_cast<const uint8_t*>(resolved.data());
    if (qzsysfile_DecodeUtf8ToUtf16(begin, begin + resolved.size(), decoded, false) != 0)
    {
        return false;
    }
    found = qzstring_path::ConstructFromString(decoded);
    return true;
}
