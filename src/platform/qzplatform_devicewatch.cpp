/*
 * Waits on an inotify descriptor for names created or deleted in /dev and calls one function per
 * batch of events that holds a matching name. Start opens the descriptors and launches a thread in
 * Run; Stop writes a byte to a pipe that the same poll waits on, then joins the thread and closes
 * everything. The callback runs on that thread, so it must not call Start or Stop, which would
 * have the thread join itself.
 */
#include "platform/qzplatform_devicewatch.h"

#include "core/sys/qzsysdebug.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
constexpr const char* kFolder = "/dev";

void CloseDescriptor(int& descriptor)
{
    if (descriptor >= 0)
    {
        close(descriptor);
        descriptor = -1;
    }
}
} // namespace

bool qzplatform_devicewatch::Start(notify onChange)
{
    Stop();
    m_Notify = onChange;
    m_Watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_Watch < 0 || inotify_add_watch(m_Watch, kFolder, IN_CREATE | IN_DELETE) < 0 || pipe(m_Wake) != 0)
    {
        // Logged before the descriptors are closed, since close could overwrite errno.
        qzsysdebug::Debug(false, "qzplatform_devicewatch", "WARNING: '%s' cannot be watched (%s)\n", kFolder,
                          std::strerror(errno));
        CloseDescriptor(m_Watch);
        CloseDescriptor(m_Wake[0]);
        CloseDescriptor(m_Wake[1]);
        return false;
    }
    m_Thread = std::thread(&qzplatform_devicewatch::Run, this);
    return true;
}

void qzplatform_devicewatch::Stop()
{
    if (m_Thread.joinable())
    {
        const char stop = 1;
        (void)!write(m_Wake[1], &stop, 1);
        m_Thread.join();
    }
    // Closed only after the join, because Run polls and reads these descriptors until it returns.
    CloseDescriptor(m_Watch);
    CloseDescriptor(m_Wake[0]);
    CloseDescriptor(m_Wake[1]);
}

bool qzplatform_devicewatch::IsWatchedName(const char* name)
{
    return name != nullptr && (std::strncmp(name, "tty", 3) == 0 || std::strncmp(name, "hidraw", 6) == 0);
}

void qzplatform_devicewatch::Run()
{
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        pollfd waits[2] = {{m_Watch, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return;
        }
        // The pipe is looked at first, so a stop wins over events still queued.
        if ((waits[1].revents & POLLIN) != 0)
        {
            return;
        }
        const ssize_t length = read(m_Watch, buffer, sizeof(buffer));
        bool changed = false;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            changed = changed || (event->len > 0 && IsWatchedName(event->name));
            // len counts the null padding after the name: with a 16-byte header and len 16 for
            // ttyUSB0, the next event starts 32 bytes on.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        // One notice per batch: a plugged adapter often brings several nodes at once.
        if (changed && m_Notify != nullptr)
        {
            m_Notify();
        }
    }
}
