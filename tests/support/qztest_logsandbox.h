/*
 * Gives a test a log file of its own for the lifetime of one object. The constructor redirects and
 * restarts the log, the test then logs and looks at the result through ReadFile or ReadBuffer, and
 * the destructor undoes the redirection and deletes the folder.
 */
#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>

// Points the log at a fresh file in a temporary folder, runs the synchronous set-up and empties
// the text buffer; puts the default file name back at the end. Tests only.
class qztest_logsandbox
{
public:
    qztest_logsandbox()
    {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qztest_log_XXXXXX";
        m_Folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        m_File = m_Folder + "/qz.log";
        SetFileName(m_File);
        qzsyslog_Init(false, false);
        std::lock_guard lock(qzsysdebug_GetMutex());
        qzsysdebug_GetBuffer().Clear();
    }

    ~qztest_logsandbox()
    {
        qzsyslog_Init(false, false);
        qzsysdebug_SetLogFileName(qzstring("qz.log"));
        // The error_code overload keeps a failed removal from throwing, which in a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    qztest_logsandbox(const qztest_logsandbox&) = delete;
    qztest_logsandbox& operator=(const qztest_logsandbox&) = delete;

    static void SetFileName(const std::string& name)
    {
        qzstring text;
        text.AppendChars(name.size(), name.c_str());
        qzsysdebug_SetLogFileName(text);
    }

    static std::string ReadBuffer()
    {
        std::lock_guard lock(qzsysdebug_GetMutex());
        const qzstring_u8& buffer = qzsysdebug_GetBuffer();
        return std::string(buffer.GetData(), buffer.GetLength());
    }

    // A file that cannot be opened reads as an empty string.
    std::string ReadFile() const
    {
        std::ifstream in(m_File, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const std::string& GetFolder() const { return m_Folder; }

private:
    std::string m_Folder;
    std::string m_File;
};
