/*
 * Checks the helpers that open addresses, files and folders on the desktop and that look up the
 * user's language and documents folder. No real desktop program runs: PATH points to a folder of
 * shell scripts that write down their arguments, and the tests compare those records and the
 * captured log. Programs may run detached, so the records are polled with a time limit.
 * Environment variables are changed through scoped objects that restore them, and the documents
 * folder is asked for in forked child processes because its answer is cached once per process.
 */
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile_utf8.h"
#include "core/sys/qzsysmisc.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
// How long the detached helpers (stub scripts) may take to run and be reaped: generous for a busy machine, as the
// waits end once they have.
constexpr std::chrono::seconds kStubWait{60};

// Sets or removes an environment variable for the scope, restoring the former value afterwards.
class ScopedEnv
{
public:
    // A null value removes the variable. This is not the same as an empty value, and the tests use
    // both.
    ScopedEnv(const char* name, const char* value)
        : m_Name(name)
    {
        if (const char* old = std::getenv(name))
        {
            // Copied into a string at once, because the pointer from getenv may become invalid
            // with the next setenv or unsetenv.
            m_Old = old;
        }
        if (value != nullptr)
        {
            setenv(name, value, 1);
        }
        else
        {
            unsetenv(name);
        }
    }

    // A copy would restore the variable a second time, possibly after someone else has set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    ~ScopedEnv()
    {
        if (m_Old)
        {
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        }
        else
        {
            unsetenv(m_Name.c_str());
        }
    }

private:
    std::string m_Name;
    // Holds nothing if the variable was not set before, so the destructor removes it again instead
    // of leaving it empty.
    std::optional<std::string> m_Old;
};

// Reads to the end of the stream instead of asking for the size, as files under /proc report a
// size of zero. A missing file gives "".
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string MakeTempFolder()
{
    char path[] = "/tmp/qzsysmisc_testXXXXXX";
    return mkdtemp(path) != nullptr ? path : "";
}

// The prefix check keeps a wrong path from being deleted, including the empty one that a failed
// MakeTempFolder returns.
void RemoveTree(const std::string& path)
{
    if (path.starts_with("/tmp/qzsysmisc_test"))
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

// A folder holding stand-ins for xdg-open and dbus-send that append one line per call, "[arg][arg]...",
// to <name>.calls. PATH names only this folder, so no real desktop program runs.
class StubPrograms
{
public:
    // m_Path takes its value from m_Folder, so m_Folder has to be declared first: members are
    // initialised in the order of declaration, not of this list.
    StubPrograms()
        : m_Folder(MakeTempFolder())
        , m_Path("PATH", m_Folder.c_str())
    {
        AddStub("xdg-open", 0);
        AddStub("dbus-send", 0);
    }

    StubPrograms(const StubPrograms&) = delete;
    StubPrograms& operator=(const StubPrograms&) = delete;

    ~StubPrograms() { RemoveTree(m_Folder); }

    // Calling it again for the same name overwrites the script, which is how a test makes a
    // program fail. Every argument is put in its own brackets, so one argument with a space, "[a
    // b]", can be told from two, "[a][b]".
    void AddStub(const std::string& name, int exitCode)
    {
        const std::string path = m_Folder + "/" + name;
        // One call, one append of a whole line: copies running at once cannot interleave their lines.
        WriteFile(path,
                  "#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line[$a]\"; done\nprintf '%s\\n' \"$line\" >> '" +
                      path + ".calls'\nexit " + std::to_string(exitCode) + "\n");
        // The scripts need the execute bit to be started, and chmod sets it regardless of the
        // process mask.
        chmod(path.c_str(), 0755);
    }

    void RemoveStub(const std::string& name) { unlink((m_Folder + "/" + name).c_str()); }

    // The calls recorded so far, waiting up to kStubWait for at least `atLeast` of them (xdg-open runs detached).
    std::vector<std::string> Calls(const std::string& name, size_t atLeast = 0) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kStubWait;
        for (;;)
        {
            std::vector<std::string> lines;
            std::istringstream text(ReadFile(m_Folder + "/" + name + ".calls"));
            for (std::string line; std::getline(text, line);)
            {
                lines.push_back(line);
            }
            // With the default of zero it returns after a single read, which suits checks that
            // nothing was called. When time runs out it returns what is there, so the caller's
            // count check fails and the test does not hang.
            if (lines.size() >= atLeast || std::chrono::steady_clock::now() > deadline)
            {
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const std::string& GetFolder() const { return m_Folder; }

private:
    std::string m_Folder;
    ScopedEnv m_Path;
};

// Appends by length, so a zero unit inside a path gets through to the helper under test.
qzstring_path PathFromUtf16(std::u16string_view units)
{
    qzstring_path path;
    path.AppendRaw(units.data(), units.size());
    return path;
}

// The result of the decoder is ignored, so the texts passed here have to be valid UTF-8.
qzstring_path PathFromUtf8(const std::string& text)
{
    qzstring decoded;
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    qzsysfile_DecodeUtf8ToUtf16(begin, begin + text.size(), decoded, false);
    return PathFromUtf16(std::u16string_view(decoded.GetData(), decoded.GetLength()));
}

std::string ToUtf8(const qzstring& text)
{
    std::string out;
    qzstring_EncodeUtf8(text.GetData(), text.GetLength(), out);
    return out;
}

// Children of this process that have exited but were not waited for.
int CountZombieChildren()
{
    int zombies = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        // The program name stands in parentheses and may itself contain spaces or a closing
        // parenthesis, so the last one in the line is searched for. The state and the parent's
        // number follow it.
        const size_t close = stat.rfind(')');
        // Entries that are no processes have no such file and read as empty, and so does a process
        // that ended in the meantime.
        if (close == std::string::npos || close + 4 >= stat.size())
        {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0;
        fields >> state >> parent;
        zombies += state == 'Z' && parent == getpid();
    }
    return zombies;
}

std::string WorkingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

// Runs GetUserFolder twice in a child process, so that its once-only cache starts empty for every setting.
// Returns both answers joined by "|", or "(failed)" when the child could not run.
std::string UserFolderInFreshProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return "(failed)";
    }
    // The child starts with a copy of this process's memory, cache included. That cache is empty
    // only as long as no test calls GetUserFolder directly in this process, so tests must go
    // through this function.
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string answer = ToUtf8(qzsysmisc::GetUserFolder()) + "|" + ToUtf8(qzsysmisc::GetUserFolder());
        const bool written = write(fds[1], answer.data(), answer.size()) == ssize_t(answer.size());
        close(fds[1]);
        // _exit skips the exit handlers and the buffered output copied from the parent, which
        // would otherwise run or appear twice.
        _exit(written ? 0 : 1);
    }
    // The parent's own write end has to be closed before reading. While it is open, read waits for
    // more data and never reports the end.
    close(fds[1]);
    std::string answer;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
    {
        answer.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // Waits after the pipe is drained, as a child blocked on a full pipe could not exit. Waiting
    // also keeps the child from staying behind as a zombie.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "(failed)";
}

// The answer of the freedesktop tool under the current environment, "" when it cannot be run.
std::string XdgUserDirDocuments()
{
    std::string answer;
    // A missing tool makes the shell exit with an error, which pclose reports below, so its answer
    // becomes "". The redirection keeps the shell's message out of the test output.
    if (FILE* pipe = popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        {
            answer.append(buffer, n);
        }
        if (pclose(pipe) != 0)
        {
            return "";
        }
    }
    while (!answer.empty() && answer.back() == '\n')
    {
        answer.pop_back();
    }
    return answer;
}
} // namespace

TEST(qzsysmisc, OpenUrlInBrowserHandsTheAddressOverAsOneArgument)
{
    StubPrograms stubs;
    // Shell syntax in an address must reach xdg-open as plain text.
    const char* addresses[] = {"https://example.com/a?b=1&c='$(id)'`id`;x|y", "HTTP://EXAMPLE.COM/", "hTTpS://x.y/ä"};
    // The scheme is accepted in any mix of capitals, and the address is passed on exactly as
    // given, including its capitals and the non-ASCII letter.
    for (const char* address : addresses)
    {
        EXPECT_TRUE(qzsysmisc::OpenUrlInBrowser(qzstring_u8::ConstructFromCString(address))) << address;
    }
    const std::vector<std::string> calls = stubs.Calls("xdg-open", 3);
    ASSERT_EQ(calls.size(), 3u);
    for (const char* address : addresses)
    {
        // Looks for each address anywhere in the list, because the detached scripts may write
        // their lines in any order.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "[" + std::string(address) + "]"), calls.end()) << address;
    }
    // The handlers are waited for in the background, so none stays behind as a zombie.
    const auto deadline = std::chrono::steady_clock::now() + kStubWait;
    while (CountZombieChildren() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CountZombieChildren(), 0);
}

TEST(qzsysmisc, OpenUrlInBrowserRefusesAnythingButWebAddresses)
{
    StubPrograms stubs;
    // The fixed part has 20 characters, so the address is exactly 1023 long. The last refused
    // entry adds one more character.
    const std::string longest = "https://example.com/" + std::string(1023 - 20, 'a');
    // Covers other schemes, options, plain paths, a missing slash, white space, control characters
    // and an address that is too long. The entry with the explicit length of 22 holds a zero byte,
    // which a C string would cut off, leaving an acceptable address.
    const std::string refused[] = {"file:///etc/passwd",
                                   "-x",
                                   "--help",
                                   "javascript:alert(1)",
                                   "/usr/bin/xterm",
                                   "mailto:a@b.c",
                                   "",
                                   "http:/one-slash",
                                   "https://example.com/a b",
                                   "https://example.com/\tx",
                                   "https://example.com/\nx",
                                   "https://example.com/\x7f",
                                   std::string("https://example.com/\0x", 22),
                                   longest + "a"};
    for (const std::string& address : refused)
    {
        SCOPED_TRACE(address.substr(0, 40));
        // Opened anew in each round, so a line logged for an earlier address cannot satisfy the
        // check.
        const qztest_logcapture log;
        qzstring_u8 text;
        text.AppendRaw(address.data(), address.size());
        EXPECT_FALSE(qzsysmisc::OpenUrlInBrowser(std::move(text)));
        // The log line shows the address up to its first control character (a line break would start a new line).
        std::string shown = address.substr(0, 1023);
        // The length of 4 is given because the set itself contains a zero character.
        const size_t control = shown.find_first_of(std::string("\t\n\x7f\0", 4));
        // Without a control character the closing quote and the line end are expected too, which
        // proves that the address was logged in full up to 1023 characters. Otherwise only the
        // part before the control character is compared.
        shown = control == std::string::npos ? shown + "'\n" : shown.substr(0, control);
        EXPECT_NE(log.GetText().find("ERROR:  unable to open internet browser with address '" + shown),
                  std::string::npos)
            << log.GetText();
    }
    // The longest accepted address marks the end of the refusals: it must be the only call recorded.
    EXPECT_TRUE(qzsysmisc::OpenUrlInBrowser(qzstring_u8::ConstructFromCString(longest.c_str())));
    const std::vector<std::string> calls = stubs.Calls("xdg-open", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "[" + longest + "]");
}

TEST(qzsysmisc, OpenUrlInBrowserFailsWhenNoHandlerIsInstalled)
{
    StubPrograms stubs;
    // PATH names nothing but the stub folder, so with this script gone no other xdg-open can be
    // found.
    stubs.RemoveStub("xdg-open");
    const qztest_logcapture log;
    EXPECT_FALSE(qzsysmisc::OpenUrlInBrowser("https://example.com/"));
    EXPECT_NE(log.GetText().find("ERROR:  unable to open internet browser with address 'https://example.com/'\n"),
              std::string::npos);
}

TEST(qzsysmisc, OpenFileHandsOverTheFullPathOfAnExistingFileAsOneArgument)
{
    StubPrograms stubs;
    // The stub folder holds the files: names with shell syntax, a leading dash and a link to one of them.
    const std::string folder = stubs.GetFolder();
    const std::string plain = folder + "/guide $(id) `id`;x|y.md";
    const std::string dashed = folder + "/-x";
    WriteFile(plain, "# guide\n");
    WriteFile(dashed, "text\n");
    // A link is expected to be opened under the path of its target, which is why the first and
    // third cases share the same result.
    ASSERT_EQ(symlink(plain.c_str(), (folder + "/link.md").c_str()), 0);
    mkdir((folder + "/sub").c_str(), 0755);

    struct open_case
    {
        std::string path; // as handed over
        std::string opened;
    };

    const std::string here = WorkingFolder();
    // The working folder belongs to the whole process, so it is put back right after the calls.
    // The loop between uses EXPECT, so a failed check does not skip that.
    ASSERT_EQ(chdir((folder + "/sub").c_str()), 0);
    const open_case cases[] = {
        {plain, plain},
        {"../-x", dashed}, // relative: resolved from the working folder, so never read as an option
        {folder + "/link.md", plain},
    };
    for (const open_case& c : cases)
    {
        EXPECT_TRUE(qzsysmisc::OpenFile(PathFromUtf8(c.path))) << c.path;
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::vector<std::string> calls = stubs.Calls("xdg-open", 3);
    std::vector<std::string> expected;
    for (const open_case& c : cases)
    {
        expected.push_back("[" + c.opened + "]");
    }
    // Both lists are sorted because the scripts finish in any order. Comparing whole lists also
    // checks that the shared path of two cases was recorded twice.
    std::sort(calls.begin(), calls.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls, expected);
}

TEST(qzsysmisc, OpenFileRefusesWhatIsNoRegularFile)
{
    StubPrograms stubs;
    const std::string folder = stubs.GetFolder();
    // An empty path, a folder, a missing file and a web address are all refused with the same
    // message, before any program is started.
    const std::string refused[] = {"", folder, folder + "/missing.md", "https://example.com/"};
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        const qztest_logcapture log;
        EXPECT_FALSE(qzsysmisc::OpenFile(PathFromUtf8(path)));
        EXPECT_NE(log.GetText().find("unable to open file '" + path + "': no such file"), std::string::npos)
            << log.GetText();
    }
    // This file does exist, so the failure now comes from the missing program and is logged with a
    // different text.
    WriteFile(folder + "/guide.md", "# guide\n");
    stubs.RemoveStub("xdg-open");
    const qztest_logcapture log;
    EXPECT_FALSE(qzsysmisc::OpenFile(PathFromUtf8(folder + "/guide.md")));
    EXPECT_NE(log.GetText().find("no desktop handler"), std::string::npos) << log.GetText();
    EXPECT_TRUE(stubs.Calls("xdg-open").empty());
}

TEST(qzsysmisc, ShowInExplorerAsksTheFileManagerToSelectAnExistingFile)
{
    StubPrograms stubs;
    // The name has characters that need escaping in a file address: the space becomes %20, the two
    // UTF-8 bytes of ü become %C3%BC, the percent sign %25 and the hash %23. In the log the same ü
    // appears as the single byte FC.
    const std::string file = stubs.GetFolder() + "/my file \xc3\xbc%#.txt";
    WriteFile(file, "x");
    const qztest_logcapture log;
    EXPECT_TRUE(qzsysmisc::ShowInExplorer(PathFromUtf8(file)));
    const std::vector<std::string> calls = stubs.Calls("dbus-send", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "[--session][--dest=org.freedesktop.FileManager1][--type=method_call]"
                        "[/org/freedesktop/FileManager1][org.freedesktop.FileManager1.ShowItems]"
                        "[array:string:file://" +
                            stubs.GetFolder() + "/my%20file%20%C3%BC%25%23.txt][string:]");
    EXPECT_NE(
        log.GetText().find("showing selected file '" + stubs.GetFolder() + "/my file \xfc%#.txt' in explorer...\n"),
        std::string::npos)
        << log.GetText();
    // The file manager took the request, so the folder must not be opened a second time.
    EXPECT_TRUE(stubs.Calls("xdg-open").empty());
}

TEST(qzsysmisc, ShowInExplorerOpensTheFolderWhenTheFileManagerCannotSelect)
{
    // Selecting can fail in two ways, by a program that cannot be started or by one that ends with
    // an error. Both have to lead to opening the folder, so the helper needs the exit code of
    // dbus-send and cannot just start it.
    for (const bool dbusMissing : {false, true})
    {
        SCOPED_TRACE(dbusMissing ? "dbus-send missing" : "dbus-send fails");
        StubPrograms stubs;
        if (dbusMissing)
        {
            stubs.RemoveStub("dbus-send");
        }
        else
        {
            stubs.AddStub("dbus-send", 1);
        }
        const std::string file = stubs.GetFolder() + "/sub/readme.txt";
        mkdir((stubs.GetFolder() + "/sub").c_str(), 0755);
        WriteFile(file, "x");
        const qztest_logcapture log;
        EXPECT_TRUE(qzsysmisc::ShowInExplorer(PathFromUtf8(file)));
        const std::vector<std::string> calls = stubs.Calls("xdg-open", 1);
        ASSERT_EQ(calls.size(), 1u);
        // What is opened is the path up to and including the last slash, without the file name.
        EXPECT_EQ(calls[0], "[" + stubs.GetFolder() + "/sub/]");
        EXPECT_NE(log.GetText().find("showing file '" + file + "' in explorer...\n"), std::string::npos)
            << log.GetText();
    }
}

TEST(qzsysmisc, ShowInExplorerOpensTheFolderPartOfAMissingFile)
{
    const std::string cwd = WorkingFolder();

    // The folder part is passed on without a check that it exists. Backslashes become slashes, and
    // a relative path gets the working folder in front, so that "-rf/x" starts with a slash and
    // cannot be read as an option.
    const struct
    {
        std::u16string path;
        std::string folder;
    } cases[] = {
        {u"/no/such/folder/file.txt", "/no/such/folder/"},
        {u"no\\such\\file.txt", cwd + "/no/such/"},
        {u"-rf/x", cwd + "/-rf/"},                               // never an option
        {u"http://example.com/x", cwd + "/http://example.com/"}, // never an address
        {u"/tmp/\u4e2d/a", "/tmp/\xe4\xb8\xad/"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        // A new set of scripts per case, so the count of calls starts from zero.
        StubPrograms stubs;
        EXPECT_TRUE(qzsysmisc::ShowInExplorer(PathFromUtf16(c.path)));
        const std::vector<std::string> calls = stubs.Calls("xdg-open", 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], "[" + c.folder + "]");
        // A missing file cannot be selected, so the file manager is not asked at all.
        EXPECT_TRUE(stubs.Calls("dbus-send").empty());
    }
}

TEST(qzsysmisc, ShowInExplorerFailsWithoutAFolderToOpen)
{
    StubPrograms stubs;
    const std::u16string tooLong = u"/" + std::u16string(1023, u'a');
    // None of these yields a folder: no separator, an empty path, a zero unit inside the path (8
    // units in total), and a slash plus 1023 letters, which is one unit too long.
    const std::u16string cases[] = {u"no-separator.txt", u"", std::u16string(u"/tmp/a\0b", 8), tooLong};
    for (const auto& path : cases)
    {
        SCOPED_TRACE(path.size());
        const qztest_logcapture log;
        EXPECT_FALSE(qzsysmisc::ShowInExplorer(PathFromUtf16(path)));
        EXPECT_NE(log.GetText().find("ERROR:  (failed to show file '"), std::string::npos) << log.GetText();
    }
    stubs.RemoveStub("xdg-open");
    // This path has a usable folder part, so it fails for another reason than the cases above: the
    // program to open it is gone.
    EXPECT_FALSE(qzsysmisc::ShowInExplorer(PathFromUtf16(u"/no/such/file")));
    EXPECT_TRUE(stubs.Calls("xdg-open").empty());
    EXPECT_TRUE(stubs.Calls("dbus-send").empty());
}

TEST(qzsysmisc, GetPreferredUiLanguageReadsTheLocaleVariablesInGettextOrder)
{
    // LANGUAGE comes first, then LC_ALL, LC_MESSAGES and LANG. Unset and empty variables are
    // passed over, and so are values that name no language, such as "C", "POSIX" or "../". From
    // "de:en" the first entry counts, while ":fr" begins with an empty one and is skipped. "ja" is
    // returned as "jp". If nothing is left the answer is "en" and no line is logged. The log shows
    // at most four characters of the value, so "de_DE.UTF-8" appears as "de_D".
    const struct
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
        const char* logged; // the preferred-language log line's text, null for none
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en", nullptr},
        {"de:en", nullptr, nullptr, "fr_FR.UTF-8", "de", "de"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de", "de_D"},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "jp", "ja_J"},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh", "zh_C"},
        {nullptr, nullptr, nullptr, "C", "en", nullptr},
        {nullptr, "POSIX", nullptr, "C.UTF-8", "en", nullptr},
        {"", "", "it_IT", "de_DE", "it", "it_I"},
        {":fr", "C", nullptr, "pl_PL", "pl", "pl_P"},
        {nullptr, "es_ES@euro", "de_DE", "fr_FR", "es", "es_E"},
        {nullptr, nullptr, nullptr, "\xff\xfe_XX", "en", nullptr},
        {nullptr, nullptr, nullptr, "x", "en", nullptr},
        {"../", nullptr, nullptr, "pt_BR", "pt", "pt_B"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // All four variables are set or removed in each round, so the settings of the machine
        // running the test have no influence.
        const ScopedEnv language("LANGUAGE", c.language);
        const ScopedEnv all("LC_ALL", c.all);
        const ScopedEnv messages("LC_MESSAGES", c.messages);
        const ScopedEnv lang("LANG", c.lang);
        const qztest_logcapture log;
        const qzstring_u8 code = qzsysmisc::GetPreferredUiLanguage();
        EXPECT_EQ(std::string(code.GetData(), code.GetLength()), c.expected);
        const size_t at = log.GetText().find("preferred ui language = '");
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.GetText().find(std::string("preferred ui language = '") + c.logged + "'\n"),
                      std::string::npos)
                << log.GetText();
        }
        else
        {
            EXPECT_EQ(at, std::string::npos) << log.GetText();
        }
    }
}

TEST(qzsysmisc, GetUserFolderAgreesWithXdgUserDir)
{
    const std::string root = MakeTempFolder();
    // The space in the name checks that the home folder is inserted as it is.
    const std::string home = root + "/home dir";
    const std::string config = root + "/config";
    mkdir(home.c_str(), 0755);
    mkdir(config.c_str(), 0755);
    const ScopedEnv homeVariable("HOME", home.c_str());
    const ScopedEnv configVariable("XDG_CONFIG_HOME", config.c_str());
    const ScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", nullptr);
    // Asked once before the cases. Where the tool is not installed, the comparison with it is
    // skipped and the fixed expectations still apply.
    const bool haveTool = !XdgUserDirDocuments().empty();

    const struct
    {
        const char* name;
        std::optional<std::string> userDirs; // no file when empty
        std::string expected;
    } cases[] = {
        {"no user-dirs.dirs", std::nullopt, home + "/"},
        {"relative to home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente/"},
        {"absolute", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"" + root + "/My Papers\"\n",
         root + "/My Papers/"},
        {"garbage lines, last entry wins",
         "garbage line without meaning\n\x01\x02\n=\"\"\nXDG_DOCUMENTS_DIR=\"$HOME/first\"\n"
         "  XDG_DOCUMENTS_DIR=\"$HOME/\xc3\xa9t\xc3\xa9\"",
         home + "/\xc3\xa9t\xc3\xa9/"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home + "/"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, so a case without one really runs without it.
        unlink((config + "/user-dirs.dirs").c_str());
        if (c.userDirs)
        {
            WriteFile(config + "/user-dirs.dirs", *c.userDirs);
        }
        const std::string folder = UserFolderInFreshProcess();
        // The second answer comes from the cache and has to equal the first. Both end in exactly
        // one slash, even where the entry is just "$HOME".
        EXPECT_EQ(folder, c.expected + "|" + c.expected);
        EXPECT_EQ(folder.find('\\'), std::string::npos);
        if (haveTool)
        {
            // The tool prints the folder without a slash at the end, so one is added for the
            // comparison.
            EXPECT_EQ(XdgUserDirDocuments() + "/", c.expected);
        }
    }
    RemoveTree(root);
}

TEST(qzsysmisc, GetUserFolderSkipsUnusableEntries)
{
    const std::string root = MakeTempFolder();
    const ScopedEnv homeVariable("HOME", root.c_str());
    const ScopedEnv configVariable("XDG_CONFIG_HOME", root.c_str());
    const ScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", nullptr);

    // An entry that is not UTF-8, not absolute or not properly quoted is ignored, and the home
    // folder is used. A usable entry in the file wins over the environment variable, which serves
    // when the file has none. In the last row the file holds two backslashes, which stand for one
    // escaped backslash, and that becomes a slash: "/a/b/".
    const struct
    {
        const char* name;
        std::string userDirs;
        const char* environment;
        std::string expected;
    } cases[] = {
        {"not UTF-8", "XDG_DOCUMENTS_DIR=\"$HOME/\xff\"\n", nullptr, root + "/"},
        {"relative", "XDG_DOCUMENTS_DIR=\"docs\"\n", nullptr, root + "/"},
        {"unquoted", "XDG_DOCUMENTS_DIR=/x\n", nullptr, root + "/"},
        {"unterminated", "XDG_DOCUMENTS_DIR=\"/x\n", nullptr, root + "/"},
        {"from the environment", "", "/env/docs", "/env/docs/"},
        {"file before environment", "XDG_DOCUMENTS_DIR=\"/file/docs\"\n", "/env/docs", "/file/docs/"},
        {"backslashes become slashes", "XDG_DOCUMENTS_DIR=\"/a\\\\b\"\n", nullptr, "/a/b/"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(root + "/user-dirs.dirs", c.userDirs);
        // Replaces the outer setting for one round and then puts it back to unset.
        const ScopedEnv environment("XDG_DOCUMENTS_DIR", c.environment);
        EXPECT_EQ(UserFolderInFreshProcess(), c.expected + "|" + c.expected);
    }
    // A named pipe in place of the file must not block the caller.
    unlink((root + "/user-dirs.dirs").c_str());
    // mkfifo fails if the name is taken, so the regular file had to be removed first.
    ASSERT_EQ(mkfifo((root + "/user-dirs.dirs").c_str(), 0644), 0);
    EXPECT_EQ(UserFolderInFreshProcess(), root + "/|" + root + "/");
    RemoveTree(root);
}

TEST(qzsysmisc, GetUserFolderFallsBackToThePasswordEntryWithoutHome)
{
    const ScopedEnv homeVariable("HOME", nullptr);
    // Points to a folder that does not exist, so that the settings of the real user cannot supply
    // an entry and hide the fallback.
    const ScopedEnv configVariable("XDG_CONFIG_HOME", "/nonexistent-config");
    const ScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", nullptr);
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied into a string because getpwuid returns storage that a later call may overwrite.
    std::string expected = entry->pw_dir;
    // Adds the closing slash only where it is missing, so a home folder of "/" stays "/".
    if (expected.empty() || expected.back() != '/')
    {
        expected += '/';
    }
    EXPECT_EQ(UserFolderInFreshProcess(), expected + "|" + expected);
}
