#include "core/sys/qzsysmisc.h"

#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile_utf8.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace
{
constexpr uint64_t kMaxShellText = 1023; // bytes of an address, units of a path
constexpr uint64_t kMaxUserDirsFile = 64 * 1024;
constexpr auto kFileManagerTimeout = std::chrono::seconds(5);

constexpr qzstring_view kModule("qzsysmisc");

// Starts a program found on PATH with exactly these arguments (no shell). -1 when it could not be started.
pid_t Spawn(const char* const* argv)
{
    pid_t pid = -1;
    // posix_spawnp's argv is not const for historical reasons; it does not modify it.
    const int result = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
    return result == 0 ? pid : -1;
}

void* ReapChild(void* pidAsPointer)
{
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(pidAsPointer));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return nullptr;
}

// The desktop handler may run as long as the browser it starts; a detached thread waits for it so that
// no zombie remains and the caller does not block.
void ReapInBackground(pid_t pid)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        return;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, ReapChild, reinterpret_cast<void*>(static_cast<intptr_t>(pid))) != 0)
    {
        qzsysdebug::Debug(false, kModule, "WARNING: no thread to wait for process %d; it stays a zombie until exit\n",
                          pid);
    }
    pthread_attr_destroy(&attributes);
}

bool SpawnDetached(const char* const* argv)
{
    const pid_t pid = Spawn(argv);
    if (pid < 0)
    {
        return false;
    }
    ReapInBackground(pid);
    return true;
}

// True when the program started and exited with status 0 within the time limit; a hung program is killed.
bool RunToSuccess(const char* const* argv)
{
    const pid_t pid = Spawn(argv);
    if (pid < 0)
    {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kFileManagerTimeout;
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
        {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR)
        {
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
    {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
        {
            return false;
        }
    }
    return true;
}

// Only web addresses reach the desktop handler: it would otherwise open local files, start programs
// through their desktop entries or read a leading "-" as an option.
bool IsWebAddress(std::string_view address)
{
    if (address.size() > kMaxShellText)
    {
        return false;
    }
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
    {
        return false;
    }
    for (const char c : address)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
        {
            return false;
        }
    }
    return true;
}

// UTF-16 path to UTF-8 for the system, "\" taken as a separator like "/". False for text the system cannot
// take: a zero unit, which would end the path early, or a trailing lone high surrogate.
bool PathToUtf8(const char16_t* units, uint64_t count, std::string& out)
{
    out.clear();
    for (uint64_t i = 0; i < count; ++i)
    {
        if (units[i] == 0)
        {
            return false;
        }
    }
    if (qzstring_EncodeUtf8(units, count, out) != 0)
    {
        return false;
    }
    for (char& c : out)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    return true;
}

// Relative paths are taken from the working directory, so that the text handed on is never an option
// or an address.
bool MakeAbsolute(std::string& path)
{
    if (!path.empty() && path[0] == '/')
    {
        return true;
    }
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
    {
        return false;
    }
    std::string absolute(buffer);
    if (absolute.empty() || absolute.back() != '/')
    {
        absolute += '/';
    }
    path = absolute + path;
    return true;
}

std::string FileUri(const std::string& absolutePath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                          byte == '/';
        if (keep)
        {
            uri += c;
        }
        else
        {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

bool SelectInFileManager(const std::string& absolutePath)
{
    const std::string item = "array:string:" + FileUri(absolutePath);
    const char* const argv[] = {"dbus-send",
                                "--session",
                                "--dest=org.freedesktop.FileManager1",
                                "--type=method_call",
                                "/org/freedesktop/FileManager1",
                                "org.freedesktop.FileManager1.ShowItems",
                                item.c_str(),
                                "string:",
                                nullptr};
    return RunToSuccess(argv);
}

// "C", "POSIX", "C.UTF-8" and "C.utf8" name no language, so the search goes on past them.
bool IsNeutralLocale(std::string_view value)
{
    return value == "C" || value == "POSIX" || value.starts_with("C.");
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A user-dirs.dirs value: "$HOME" or "$HOME/..." relative to home, or an absolute path; backslash escapes
// the next character; the closing quote ends it. False for any other form.
bool ParseFolderValue(std::string_view value, const std::string& home, std::string& out, bool quoted)
{
    size_t i = 0;
    out.clear();
    if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/' || (quoted && value[5] == '"')))
    {
        out = home;
        i = 5;
    }
    else if (value.empty() || value[0] != '/')
    {
        return false;
    }
    for (; i < value.size(); ++i)
    {
        char c = value[i];
        if (quoted && c == '"')
        {
            return true;
        }
        if (c == '\\' && i + 1 < value.size())
        {
            c = value[++i];
        }
        if (c == '\0')
        {
            return false;
        }
        out += c;
    }
    return !quoted; // a quoted value needs its closing quote
}

// The last well-formed XDG_DOCUMENTS_DIR line of a user-dirs.dirs text; other lines are skipped.
bool FindDocumentsInUserDirs(std::string_view text, const std::string& home, std::string& out)
{
    bool found = false;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        auto skipBlanks = [&line]()
        {
            while (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            {
                line.remove_prefix(1);
            }
        };
        skipBlanks();
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
        if (!line.starts_with(kKey))
        {
            continue;
        }
        line.remove_prefix(kKey.size());
        skipBlanks();
        if (line.empty() || line[0] != '=')
        {
            continue;
        }
        line.remove_prefix(1);
        skipBlanks();
        if (line.empty() || line[0] != '"')
        {
            continue;
        }
        line.remove_prefix(1);
        std::string value;
        if (ParseFolderValue(line, home, value, true))
        {
            out = value;
            found = true;
        }
    }
    return found;
}

// Only a regular file is read: a named pipe put in its place would block the caller.
bool ReadSmallFile(const std::string& path, std::string& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return false;
    }
    out.clear();
    char buffer[4096];
    ssize_t n;
    while (out.size() < kMaxUserDirsFile && (n = read(fd, buffer, sizeof(buffer))) != 0)
    {
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        out.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

bool GetHomeFolder(std::string& home)
{
    const char* fromEnvironment = std::getenv("HOME");
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
    {
        home = fromEnvironment;
        return true;
    }
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? size_t(size) : 16384, '\0');
    passwd entry;
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr || result->pw_dir[0] == '\0')
    {
        return false;
    }
    home = result->pw_dir;
    return true;
}

// The documents folder as xdg-user-dir DOCUMENTS names it: the user-dirs.dirs entry, else the environment
// variable of that name, else the home folder. Each candidate must be UTF-8 to become our text.
bool FindDocumentsFolder(qzstring& out)
{
    std::string home;
    if (!GetHomeFolder(home))
    {
        return false;
    }
    std::string configFolder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
    {
        configFolder = configHome;
    }
    else
    {
        configFolder = home + "/.config";
    }

    std::string candidates[3];
    int candidateCount = 0;
    std::string text;
    if (ReadSmallFile(configFolder + "/user-dirs.dirs", text) &&
        FindDocumentsInUserDirs(text, home, candidates[candidateCount]))
    {
        ++candidateCount;
    }
    const char* fromEnvironment = std::getenv("XDG_DOCUMENTS_DIR");
    if (fromEnvironment != nullptr && ParseFolderValue(fromEnvironment, home, candidates[candidateCount], false))
    {
        ++candidateCount;
    }
    candidates[candidateCount++] = home;

    for (int i = 0; i < candidateCount; ++i)
    {
        const std::string& folder = candidates[i];
        const auto* begin = reinterpret_cast<const uint8_t*>(folder.data());
        qzstring decoded;
        if (qzsysfile_DecodeUtf8ToUtf16(begin, begin + folder.size(), decoded, false) != 0)
        {
            qzsysdebug::Debug(false, kModule, "WARNING: documents folder '%s' is not UTF-8 text; skipped\n",
                              std::string_view(folder).substr(0, kMaxShellText));
            continue;
        }
        for (uint64_t u = 0; u < decoded.GetLength(); ++u)
        {
            if (decoded[u] == u'\\')
            {
                decoded[u] = u'/';
            }
        }
        if (decoded.IsEmpty() || decoded[decoded.GetLength() - 1] != u'/')
        {
            decoded.AppendChar(u'/');
        }
        out = std::move(decoded);
        return true;
    }
    return false;
}
} // namespace

namespace qzsysmisc
{
bool OpenUrlInBrowser(qzstring_u8 address)
{
    const std::string text(address.GetData(), address.GetLength());
    if (!IsWebAddress(text))
    {
        qzsysdebug::Debug(true, kModule, "unable to open internet browser with address '%s'\n",
                          std::string_view(text).substr(0, kMaxShellText));
        return false;
    }
    const char* const argv[] = {"xdg-open", text.c_str(), nullptr};
    if (!SpawnDetached(argv))
    {
        qzsysdebug::Debug(true, kModule, "unable to open internet browser with address '%s'\n",
                          std::string_view(text).substr(0, kMaxShellText));
        return false;
    }
    return true;
}

bool OpenFile(const qzstring_path& path)
{
    std::string utf8;
    char resolved[PATH_MAX];
    struct stat info;
    if (path.GetLength() > kMaxShellText || !PathToUtf8(path.GetData(), path.GetLength(), utf8) || utf8.empty() ||
        realpath(utf8.c_str(), resolved) == nullptr || stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
    {
        qzsysdebug::Debug(true, kModule, "(unable to open file '%s': no such file)\n", path);
        return false;
    }
    const char* const argv[] = {"xdg-open", resolved, nullptr};
    if (!SpawnDetached(argv))
    {
        qzsysdebug::Debug(true, kModule, "(unable to open file '%s': no desktop handler)\n", path);
        return false;
    }
    return true;
}

bool ShowInExplorer(const qzstring_path& path)
{
    std::string utf8;
    if (path.GetLength() > kMaxShellText || !PathToUtf8(path.GetData(), path.GetLength(), utf8))
    {
        qzsysdebug::Debug(true, kModule, "(failed to show file '%s' in explorer)\n", path);
        return false;
    }

    struct stat info;
    if (!utf8.empty() && stat(utf8.c_str(), &info) == 0)
    {
        qzsysdebug::Debug(false, kModule, "showing selected file '%s' in explorer...\n", path);
        std::string absolute = utf8;
        if (MakeAbsolute(absolute) && SelectInFileManager(absolute))
        {
            return true;
        }
    }

    qzsysdebug::Debug(false, kModule, "showing file '%s' in explorer...\n", path);
    uint64_t folderLength = path.GetLength();
    while (folderLength > 0 && path[folderLength - 1] != u'/' && path[folderLength - 1] != u'\\')
    {
        --folderLength;
    }
    std::string folder;
    // A path without a separator has no folder to open.
    if (folderLength == 0 || !PathToUtf8(path.GetData(), folderLength, folder) || !MakeAbsolute(folder))
    {
        qzsysdebug::Debug(true, kModule, "(failed to show file '%s' in explorer)\n", path);
        return false;
    }
    const char* const argv[] = {"xdg-open", folder.c_str(), nullptr};
    if (!SpawnDetached(argv))
    {
        qzsysdebug::Debug(true, kModule, "(failed to show file '%s' in explorer)\n", path);
        return false;
    }
    return true;
}

qzstring_u8 GetPreferredUiLanguage()
{
    qzstring_u8 language("en");
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value == nullptr)
        {
            continue;
        }
        std::string_view entry(value);
        if (std::string_view(name) == "LANGUAGE")
        {
            entry = entry.substr(0, entry.find(':'));
        }
        if (entry.empty() || IsNeutralLocale(entry))
        {
            continue;
        }
        // The code names the language file; anything but two letters would name some other file.
        if (entry.size() < 2 || !IsAsciiLetter(entry[0]) || !IsAsciiLetter(entry[1]))
        {
            qzsysdebug::Debug(false, kModule, "WARNING: language setting '%s' is not a language name; ignored\n",
                              entry.substr(0, kMaxShellText));
            continue;
        }
        qzsysdebug::Debug(false, kModule, "preferred ui language = '%s'\n", entry.substr(0, 4));
        language.AssignChars(2, entry.data());
        if (entry[0] == 'j' && entry[1] == 'a')
        {
            language = qzstring_u8("jp");
        }
        return language;
    }
    return language;
}

qzstring GetUserFolder()
{
    static std::mutex mutex;
    static qzstring folder;
    const std::lock_guard<std::mutex> lock(mutex);
    if (folder.IsEmpty())
    {
        if (!FindDocumentsFolder(folder))
        {
            qzsysdebug::Debug(true, kModule, "unable to obtain user folder\n");
            return qzstring();
        }
    }
    return folder;
}
} // namespace qzsysmisc
