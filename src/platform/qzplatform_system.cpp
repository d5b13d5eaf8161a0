/*
 * Asks the kernel directly for file contents and for its release text. Failure is told by the
 * result, false or an empty string, and nothing is logged.
 */
#include "platform/qzplatform_system.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

bool qzplatform_system::ReadFileToEnd(const qzstring_u8& path, qzlist<uint8_t>& bytes, uint64_t max)
{
    bytes.Clear();
    qzstring_u8 terminated = path;
    const int fd = ::open(terminated.GetTerminatedData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    uint8_t chunk[4096];
    bool ok = true;
    while (bytes.GetCount() < max)
    {
        // Never asks for more than is left of max: with max 5000 and a full first chunk of 4096,
        // the second read asks for 904.
        const uint64_t want = max - bytes.GetCount() < sizeof(chunk) ? max - bytes.GetCount() : sizeof(chunk);
        const ssize_t got = ::read(fd, chunk, want);
        // A signal interrupted the read before any data came; the same read is tried again.
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
        {
            break;
        }
        for (ssize_t i = 0; i < got; ++i)
        {
            bytes.PushBack(chunk[i]);
        }
    }
    ::close(fd);
    if (!ok)
    {
        // A read that fails midway gives no partial content.
        bytes.Clear();
    }
    return ok;
}

qzstring_u8 qzplatform_system::GetKernelRelease()
{
    struct utsname names = {};
    if (::uname(&names) != 0)
    {
        return qzstring_u8();
    }
    return qzstring_u8::ConstructFromCString(names.release);
}
