#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A pseudo-terminal pair standing in for a serial port: the slave is the port (reached through a link named
// like the port in a test folder), the master plays the device. Tests only.
class qztest_ptypair
{
public:
    // Links folder/name to the slave. The slave is closed again, so only the port's opener holds it.
    qztest_ptypair(const std::filesystem::path& folder, const std::string& name)
    {
        int slave = -1;
        char slaveName[128] = {};
        if (::openpty(&m_Master, &slave, slaveName, nullptr, nullptr) != 0)
        {
            return;
        }
        ::close(slave);
        m_SlaveName = slaveName;
        m_Link = folder / name;
        std::error_code ignored;
        std::filesystem::create_symlink(m_SlaveName, m_Link, ignored);
        ::fcntl(m_Master, F_SETFL, ::fcntl(m_Master, F_GETFL) | O_NONBLOCK);
    }

    ~qztest_ptypair()
    {
        if (m_Master >= 0)
        {
            ::close(m_Master);
        }
    }

    qztest_ptypair(const qztest_ptypair&) = delete;
    qztest_ptypair& operator=(const qztest_ptypair&) = delete;

    bool IsOpen() const { return m_Master >= 0; }

    const std::string& GetSlaveName() const { return m_SlaveName; }

    // Bytes the port sent, waiting up to timeout for count of them; fewer when time ran out.
    std::vector<uint8_t> Read(size_t count, std::chrono::milliseconds timeout)
    {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p = {m_Master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            {
                break;
            }
            uint8_t buffer[256];
            const ssize_t n = ::read(m_Master, buffer, std::min(sizeof(buffer), count - bytes.size()));
            if (n <= 0)
            {
                // EIO while no opener holds the slave (yet): wait for the port to be opened.
                ::usleep(2000);
                continue;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    bool Write(const std::vector<uint8_t>& bytes)
    {
        return ::write(m_Master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // True once no opener holds the slave: the master then reads EIO (or hangs up).
    bool IsSlaveClosed()
    {
        pollfd p = {m_Master, POLLIN, 0};
        if (::poll(&p, 1, 0) < 0)
        {
            return false;
        }
        if ((p.revents & POLLHUP) != 0)
        {
            return true;
        }
        return false;
    }

private:
    int m_Master = -1;
    std::string m_SlaveName;
    std::filesystem::path m_Link;
};
