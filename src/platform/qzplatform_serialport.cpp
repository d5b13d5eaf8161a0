/*
 * Talks to a serial device as a raw byte stream and finds the machine's serial ports through
 * sysfs. Open takes the port for itself, sets it to 57600 baud with 8 data bits, and stores the
 * descriptor that Write, Read and Close share; a negative descriptor means closed. Write and Read
 * use a non-blocking descriptor and wait in poll against one deadline per call. The listing and
 * the USB lookup are separate from an open port: they take the root folder as a parameter and
 * share the climb from a tty to its USB device.
 */
#include "platform/qzplatform_serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
using clock_type = std::chrono::steady_clock;

int64_t MillisecondsLeft(clock_type::time_point deadline)
{
    // Never negative, because poll takes a negative time-out as "wait for ever". Less than a whole
    // millisecond counts as 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? left : 0;
}

std::chrono::milliseconds TotalTimeout(uint64_t count)
{
    // Ten milliseconds for each byte plus 50 for the call: 20 bytes get 250 ms.
    return std::chrono::milliseconds(10 * int64_t(count) + 50);
}

std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

qzstring_u8 Bytes(const std::string& text)
{
    return qzstring_u8::ConstructFromChars(text.size(), text.c_str());
}

// The first line of a small sysfs attribute; empty when it cannot be read.
std::string ReadAttribute(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
    {
        return std::string();
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    {
        line.pop_back();
    }
    return line;
}

// Splits "ttyUSB10" into "ttyUSB" and 10; false without a trailing number.
bool SplitName(const std::string& name, std::string& prefix, uint32_t& number)
{
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
    {
        --digits;
    }
    // At most nine digits are accepted, so the number always fits 32 bits and the conversion below
    // cannot overflow.
    if (digits == name.size() || name.size() - digits > 9)
    {
        return false;
    }
    prefix = name.substr(0, digits);
    const char* first = name.data() + digits;
    std::from_chars(first, name.data() + name.size(), number);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The folder of the nearest device above the tty's device that has a product text, staying inside root.
bool FindUsbFolder(const std::filesystem::path& root, const std::string& ttyName, std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path sysRoot = std::filesystem::weakly_canonical(root / "sys", error);
    // The "device" entry is a link. Resolving it gives the place in the real device tree, where
    // the parent folders are the parent devices; sysRoot is resolved too so that the two paths can
    // be compared.
    std::filesystem::path at = std::filesystem::canonical(root / "sys" / "class" / "tty" / ttyName / "device", error);
    if (error)
    {
        return false;
    }
    // A USB tty usually sits below an interface folder without idVendor, and the device folder
    // above that has it. The climb ends at sys or at the top of the file system.
    for (; at.has_relative_path() && at != sysRoot; at = at.parent_path())
    {
        if (std::filesystem::exists(at / "idVendor", error) && std::filesystem::exists(at / "product", error))
        {
            folder = at;
            return true;
        }
    }
    return false;
}
} // namespace

qzplatform_serialport::~qzplatform_serialport()
{
    Close();
}

qzplatform_serialport::status qzplatform_serialport::Open(const qzstring_u8& path)
{
    // Runs before the path is checked, so a failed Open also leaves the previous port closed.
    Close();
    if (path.GetLength() == 0 || path.GetLength() > kMaxPath)
    {
        return status::open_failed;
    }
    const std::string file = Text(path);
    // Non-blocking so that opening never waits for a modem line, and so that every read and write below
    // waits only as long as its time-out allows.
    const int fd = ::open(file.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return status::open_failed;
    }
    // Not shared: a lock for cooperating openers, and the terminal's own exclusive mode for the rest.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
    {
        ::close(fd);
        return status::open_failed;
    }
    // From here on the object owns the descriptor and the failures below go through Close; the
    // lock failure above had to close it directly.
    m_Descriptor = fd;
    termios settings = {};
    if (::tcgetattr(fd, &settings) != 0)
    {
        Close();
        return status::get_state_failed;
    }
    ::tcflush(fd, TCIOFLUSH);
    // A terminal edits and echoes what passes unless it is raw; the device wants the bytes as they are.
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B57600);
    ::cfsetospeed(&settings, B57600);
    // The size bits are a field, so they are cleared before CS8 is set. The result is 8 data bits,
    // no parity and one stop bit; CLOCAL ignores the modem lines and CREAD turns the receiver on.
    settings.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
    {
        Close();
        return status::set_state_failed;
    }
    return status::ok;
}

void qzplatform_serialport::Close()
{
    if (m_Descriptor >= 0)
    {
        ::close(m_Descriptor); // also drops the lock
        // Makes a second Close do nothing, as when the destructor follows an explicit call; the
        // system may since have given the old number to another file.
        m_Descriptor = -1;
    }
}

// Returns the bytes handed to the system, which may be fewer than count if time runs out or the
// port fails, and -1 when none went out. A count of 0 on an open port gives 0.
int64_t qzplatform_serialport::Write(const uint8_t* bytes, uint64_t count)
{
    if (m_Descriptor < 0)
    {
        return -1;
    }
    const clock_type::time_point deadline = clock_type::now() + TotalTimeout(count);
    uint64_t written = 0;
    while (written < count)
    {
        const ssize_t n = ::write(m_Descriptor, bytes + written, count - written);
        if (n > 0)
        {
            written += uint64_t(n);
            continue;
        }
        // A full output buffer (EAGAIN) or a signal is no failure: it goes on to poll, which waits
        // for room until the deadline.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            break;
        }
        const int64_t left = MillisecondsLeft(deadline);
        pollfd p = {m_Descriptor, POLLOUT, 0};
        if (left == 0 || ::poll(&p, 1, int(left)) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        {
            break;
        }
    }
    return written > 0 || count == 0 ? int64_t(written) : -1;
}

// Returns what arrived, possibly fewer bytes than count. Silence until the deadline gives 0, while
// -1 means the port is closed or was lost before the first byte.
int64_t qzplatform_serialport::Read(uint8_t* bytes, uint64_t count)
{
    if (m_Descriptor < 0)
    {
        return -1;
    }
    const clock_type::time_point deadline = clock_type::now() + TotalTimeout(count);
    uint64_t got = 0;
    while (got < count)
    {
        // After the first byte a pause of 50 ms ends the message.
        int64_t wait = MillisecondsLeft(deadline);
        // For 20 bytes the limit is 250 ms. If 8 arrive after 30 ms and nothing follows, the wait
        // is cut from 220 to 50 ms and the call returns 8 after about 80 ms.
        if (got > 0 && wait > 50)
        {
            wait = 50;
        }
        // With a wait of 0 poll still looks once, so bytes already received are taken even when
        // the deadline has passed.
        pollfd p = {m_Descriptor, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(wait));
        if (ready < 0 && errno == EINTR)
        {
            // The wait is worked out afresh from the deadline, so a signal does not start the full
            // time-out again.
            continue;
        }
        if (ready <= 0)
        {
            break;
        }
        const ssize_t n = ::read(m_Descriptor, bytes + got, count - got);
        if (n > 0)
        {
            got += uint64_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            // Poll can wake without a byte to read; the loop goes back to waiting.
            continue;
        }
        // End of file or an error such as EIO: the other side is gone.
        return got > 0 ? int64_t(got) : -1;
    }
    return int64_t(got);
}

void qzplatform_serialport_List(const qzstring_u8& root, qzlist<qzplatform_serialport_info>& ports)
{
    ports.Clear();
    const std::filesystem::path base(Text(root));
    std::error_code error;

    struct found
    {
        std::string prefix;
        uint32_t number;
        std::string name;
        std::string description;
    };

    std::vector<found> list;
    // With an error code passed in, a missing folder yields no entries instead of an exception,
    // and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(base / "sys" / "class" / "tty", error))
    {
        const std::string name = entry.path().filename().string();
        found port;
        port.name = name;
        if (!SplitName(name, port.prefix, port.number))
        {
            continue;
        }
        std::error_code linkError;
        if (!std::filesystem::is_symlink(entry.path() / "device", linkError))
        {
            continue; // virtual terminals and pseudo-terminals have no device behind them
        }
        // USB ports skip the UART type test below, which is meant for the ports of the serial
        // core.
        const bool usb = StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
        if (!usb)
        {
            // The kernel makes placeholder UARTs with type 0; only real ones count.
            const std::string type = ReadAttribute(entry.path() / "type");
            if (type.empty() || type.find_first_not_of('0') == std::string::npos)
            {
                continue;
            }
        }
        std::filesystem::path usbFolder;
        if (FindUsbFolder(base, name, usbFolder))
        {
            port.description = ReadAttribute(usbFolder / "product");
        }
        if (port.description.empty())
        {
            // Without a USB product text the driver's name serves: the link's last part, so a
            // target ending in "drivers/serial8250" gives "serial8250". A port with neither is
            // left out.
            const std::filesystem::path driver =
                std::filesystem::read_symlink(entry.path() / "device" / "driver", linkError);
            if (!linkError)
            {
                port.description = driver.filename().string();
            }
        }
        if (port.description.empty())
        {
            continue;
        }
        list.push_back(port);
    }
    // Numbers are compared as numbers, so ttyUSB2 comes before ttyUSB10; as text it would come
    // after.
    std::sort(list.begin(), list.end(),
              [](const found& a, const found& b)
              { return a.prefix != b.prefix ? a.prefix < b.prefix : a.number < b.number; });
    for (const found& port : list)
    {
        qzplatform_serialport_info* info = ports.EmplaceBack();
        info->name = Bytes(port.name);
        info->number = port.number;
        info->description = Bytes(port.description);
    }
}

// On success folder is the resolved path of the USB device in sysfs, not the link under class/tty;
// on failure it is left as it was.
bool qzplatform_serialport_FindUsbDevice(const qzstring_u8& root, const qzstring_u8& ttyName, qzstring_u8& folder)
{
    std::filesystem::path found;
    if (!FindUsbFolder(std::filesystem::path(Text(root)), Text(ttyName), found))
    {
        return false;
    }
    folder = Bytes(found.string());
    return true;
}
