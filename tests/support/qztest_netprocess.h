#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A program run by a test: its standard output read line by line on a thread of its own, its standard input a
// pipe the test writes commands to, in a working folder the test chooses. The destructor kills what still runs.
// Waits take a bound that only guards against a failure. Tests only.
class qztest_netprocess
{
public:
    qztest_netprocess() = default;
    qztest_netprocess(const qztest_netprocess&) = delete;
    qztest_netprocess& operator=(const qztest_netprocess&) = delete;

    ~qztest_netprocess()
    {
        if (m_Pid > 0 && !m_Exited)
        {
            ::kill(m_Pid, SIGKILL);
            Wait(30.0);
        }
        CloseInput();
        if (m_Reader.joinable())
        {
            m_Reader.join();
        }
    }

    // Starts program with its arguments in folder; standard error goes to folder/name.err.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
               const std::string& name)
    {
        int output[2];
        int input[2];
        if (::pipe(output) != 0 || ::pipe(input) != 0)
        {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const std::string errors = folder + "/" + name + ".err";
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int result = ::posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        // The test's own children must not inherit the pipes' other ends.
        ::fcntl(input[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(output[0], F_SETFD, FD_CLOEXEC);
        m_Input = input[1];
        if (result != 0)
        {
            m_Pid = -1;
            ::close(output[0]);
            return false;
        }
        m_Name = name;
        m_Reader = std::thread([this, descriptor = output[0]] { ReadLines(descriptor); });
        return true;
    }

    // Writes one command line to the program's standard input.
    bool Send(const std::string& line)
    {
        const std::string text = line + "\n";
        return m_Input >= 0 && ::write(m_Input, text.data(), text.size()) == ssize_t(text.size());
    }

    void CloseInput()
    {
        if (m_Input >= 0)
        {
            ::close(m_Input);
            m_Input = -1;
        }
    }

    void Signal(int signal)
    {
        if (m_Pid > 0 && !m_Exited)
        {
            ::kill(m_Pid, signal);
        }
    }

    // The exit status once the program has ended (-1 when it was not seen to end within seconds; 128 + the
    // signal's number when a signal ended it).
    int Wait(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_Pid > 0 && !m_Exited)
        {
            int status = 0;
            const pid_t done = ::waitpid(m_Pid, &status, WNOHANG);
            if (done == m_Pid)
            {
                m_Exited = true;
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > until)
            {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_Reader.joinable())
        {
            m_Reader.join();
        }
        return m_Status;
    }

    // Waits until count lines satisfy the test (over all lines so far); false when they did not within seconds.
    bool WaitFor(const std::function<bool(const std::string&)>& test, size_t count = 1, double seconds = 30.0)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // An ended program writes nothing more: no use waiting for it.
        m_Changed.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return m_Closed || CountLocked(test) >= count; });
        return CountLocked(test) >= count;
    }

    // Waits until the output has a line beginning with prefix.
    bool WaitForPrefix(const std::string& prefix, size_t count = 1, double seconds = 30.0)
    {
        return WaitFor([&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }, count, seconds);
    }

    size_t Count(const std::function<bool(const std::string&)>& test)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return CountLocked(test);
    }

    size_t CountPrefix(const std::string& prefix)
    {
        return Count([&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

    pid_t GetPid() const { return m_Pid; }

    const std::string& GetName() const { return m_Name; }

private:
    void ReadLines(int descriptor)
    {
        std::string pending;
        char chunk[4096];
        for (;;)
        {
            const ssize_t got = ::read(descriptor, chunk, sizeof(chunk));
            if (got <= 0)
            {
                break;
            }
            pending.append(chunk, size_t(got));
            size_t end = 0;
            std::lock_guard<std::mutex> lock(m_Mutex);
            while ((end = pending.find('\n')) != std::string::npos)
            {
                m_Lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
            m_Changed.notify_all();
        }
        ::close(descriptor);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Closed = true;
        m_Changed.notify_all();
    }

    size_t CountLocked(const std::function<bool(const std::string&)>& test) const
    {
        size_t count = 0;
        for (const std::string& line : m_Lines)
        {
            count += test(line) ? 1 : 0;
        }
        return count;
    }

    pid_t m_Pid = -1;
    bool m_Exited = false;
    int m_Status = -1;
    int m_Input = -1;
    std::string m_Name;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Lines;
    bool m_Closed = false;
};

// The value of key=value in an output line ("" when the line has no such key); a text= value runs to the end.
inline std::string qztest_NetField(const std::string& line, const std::string& key)
{
    const std::string wanted = " " + key + "=";
    const size_t at = line.find(wanted);
    if (at == std::string::npos)
    {
        return "";
    }
    const size_t start = at + wanted.size();
    if (key == "text")
    {
        return line.substr(start);
    }
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
