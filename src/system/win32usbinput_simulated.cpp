#include "system/win32usbinput_simulated.h"

#include "core/memory/qzmemory.h"
#include "system/win32usbinput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// The opened interface: every call goes to the simulated side that listed it.
class win32usbinput_simulated_device final : public qzplatform_hid_device
{
public:
    explicit win32usbinput_simulated_device(win32usbinput_simulated& side)
        : m_Side(side)
    {
    }

    int32_t Read(uint8_t* bytes, uint64_t size, int32_t /*timeoutMs*/) override { return m_Side.Read(bytes, size); }

    int32_t Write(const uint8_t* bytes, uint64_t size) override { return m_Side.Write(bytes, size); }

    void Interrupt() override { m_Side.Interrupt(); }

private:
    win32usbinput_simulated& m_Side;
};

namespace
{
constexpr char kSimulatedPath[] = "simulated-usb-interface";
constexpr double kSweepPi = 3.14159265358979323846;

// A 12-bit group of four values 0…4095 in bytes 2 to 7.
void PackTwelveBitGroup(uint8_t (&report)[8], const int32_t (&values)[4])
{
    report[2] = uint8_t(values[0] >> 4);
    report[3] = uint8_t(values[1] >> 4);
    report[4] = uint8_t(values[2] >> 4);
    report[5] = uint8_t(values[3] >> 4);
    report[6] = uint8_t(((values[0] & 0x0F) << 4) | (values[1] & 0x0F));
    report[7] = uint8_t(((values[2] & 0x0F) << 4) | (values[3] & 0x0F));
}
} // namespace

win32usbinput_simulated::win32usbinput_simulated(const desc& description)
    : m_Desc(description)
    , m_Product(win32usbinput::GetProductId(description.interface_kind, description.game_controller))
    , m_SilentReads(description.silent_reads)
{
    const uint8_t* table = win32usbinput::GetTable(description.interface_kind);
    if (table == nullptr)
    {
        table = win32usbinput::GetTable(0);
    }
    InvertTable(table, m_Inverse);
}

void win32usbinput_simulated::Enumerate(uint16_t vendor, uint16_t product, qzlist<qzplatform_hid_info>& found)
{
    if (vendor != win32usbinput::kVendor || product != m_Product || m_Product == 0)
    {
        return;
    }
    qzplatform_hid_info info;
    info.path = qzstring_u8::ConstructFromCString(kSimulatedPath);
    info.vendor = vendor;
    info.product = product;
    found.PushBack(info);
}

qzplatform_hid_device* win32usbinput_simulated::Open(const qzstring_u8& path, open_status& status)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    status = open_status::missing;
    if (m_Vanished || m_Unplugged || !(path == qzstring_u8::ConstructFromCString(kSimulatedPath)))
    {
        return nullptr;
    }
    m_Interrupted = false;
    qzplatform_hid_device* device = qzmemory_Create<win32usbinput_simulated_device>(*this);
    if (device != nullptr)
    {
        status = open_status::ok;
    }
    return device;
}

void win32usbinput_simulated::PushReport(const uint8_t (&report)[8])
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PushLocked(report);
}

void win32usbinput_simulated::PushLocked(const uint8_t (&report)[8])
{
    uint8_t bytes[8];
    std::memcpy(bytes, report, 8);
    if (bytes[0] != 1)
    {
        ScrambleReport(m_Inverse, bytes);
    }
    raw_report raw;
    std::memcpy(raw.bytes, bytes, 8);
    raw.count = 8;
    m_Queue.PushBack(raw);
    m_Wake.notify_all();
}

void win32usbinput_simulated::PushRaw(const uint8_t* bytes, uint64_t count)
{
    raw_report raw;
    raw.count = std::min<uint64_t>(count, sizeof(raw.bytes));
    std::memcpy(raw.bytes, bytes, raw.count);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.PushBack(raw);
    m_Wake.notify_all();
}

uint64_t win32usbinput_simulated::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.GetCount() - m_QueueHead;
}

qzlist<qzlist<uint8_t>> win32usbinput_simulated::GetCommands()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Commands;
}

void win32usbinput_simulated::ClearCommands()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Commands.Clear();
}

void win32usbinput_simulated::Unplug()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Unplugged = true;
    m_Wake.notify_all();
}

void win32usbinput_simulated::FailWrites(int32_t n)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailWrites = n;
}

void win32usbinput_simulated::SetVanished(bool vanished)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Vanished = vanished;
}

void win32usbinput_simulated::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Interrupted = true;
    m_Wake.notify_all();
}

int32_t win32usbinput_simulated::Read(uint8_t* bytes, uint64_t size)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Unplugged)
    {
        return -1;
    }
    if (m_SilentReads > 0)
    {
        --m_SilentReads;
        return 0;
    }
    if (m_QueueHead == m_Queue.GetCount() && m_Desc.streaming)
    {
        // A real interface reports at its own pace; the reader must not spin.
        m_Wake.wait_for(lock, std::chrono::duration<double>(m_Desc.report_interval),
                        [this] { return m_Interrupted || m_Unplugged || m_QueueHead != m_Queue.GetCount(); });
        if (m_Unplugged)
        {
            return -1;
        }
        if (m_QueueHead == m_Queue.GetCount() && !m_Interrupted)
        {
            NextSweepLocked();
        }
    }
    if (m_QueueHead == m_Queue.GetCount())
    {
        return 0;
    }
    const raw_report& raw = m_Queue[m_QueueHead++];
    const uint64_t count = std::min(raw.count, size);
    std::memcpy(bytes, raw.bytes, count);
    if (m_QueueHead == m_Queue.GetCount())
    {
        m_Queue.Clear();
        m_QueueHead = 0;
    }
    return int32_t(count);
}

int32_t win32usbinput_simulated::Write(const uint8_t* bytes, uint64_t size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Unplugged || size != 8 || bytes[0] != 0x02)
    {
        return -1;
    }
    if (m_FailWrites > 0)
    {
        --m_FailWrites;
        return -1;
    }
    uint8_t command[8];
    std::memcpy(command, bytes, 8);
    UnscrambleCommand(m_Inverse, command);
    qzlist<uint8_t> received;
    for (uint8_t b : command)
    {
        received.PushBack(b);
    }
    m_Commands.PushBack(received);

    uint8_t reply[8] = {0x03, command[1], command[2], 0, 0, 0, 0, 0};
    if (command[1] == 0x50 && command[2] == 1 && m_Desc.answers_serial)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            reply[4 + i] = uint8_t(m_Desc.serial >> (8 * i));
        }
        PushLocked(reply);
    }
    else if (command[1] == 0x50 && command[2] == 0)
    {
        reply[4] = 0x01; // firmware version 1
        PushLocked(reply);
    }
    else if (command[1] == 0x70)
    {
        reply[2] = uint8_t(m_Desc.channel_count);
        PushLocked(reply);
    }
    return 8;
}

void win32usbinput_simulated::NextSweepLocked()
{
    // Sticks circle slowly around the centre; every eighth report flips through the switch positions.
    const uint32_t step = m_SweepStep++;
    uint8_t report[8] = {0x03, 0x04, 0, 0, 0, 0, 0, 0};
    if (step % 8 == 7)
    {
        report[0] = 0x01;
        report[1] = 0;
        report[7] = uint8_t((step / 64) % 8);
        PushLocked(report);
        return;
    }
    const double phase = double(step) * 2.0 * kSweepPi / 400.0;
    const int32_t values[4] = {2048 + int32_t(1500.0 * std::sin(phase)), 2048 + int32_t(1500.0 * std::cos(phase)),
                               2048 + int32_t(1500.0 * std::sin(0.5 * phase)),
                               2048 + int32_t(1500.0 * std::cos(0.5 * phase))};
    if (step % 8 == 3)
    {
        report[1] = 0x05;
    }
    PackTwelveBitGroup(report, values);
    PushLocked(report);
}

void win32usbinput_simulated::InvertTable(const uint8_t* table, uint8_t (&inverse)[256])
{
    for (int32_t i = 0; i < 256; ++i)
    {
        inverse[table[i]] = uint8_t(i);
    }
}

void win32usbinput_simulated::UnscrambleCommand(const uint8_t (&inverse)[256], uint8_t (&bytes)[8])
{
    uint8_t s[8] = {};
    s[7] = bytes[7];
    s[1] = inverse[uint8_t(bytes[1] ^ s[7])];
    for (int32_t k = 2; k <= 6; ++k)
    {
        s[k] = inverse[uint8_t(bytes[k] ^ bytes[k - 1])];
    }
    bytes[1] = inverse[s[1]];
    for (int32_t k = 2; k <= 6; ++k)
    {
        bytes[k] = inverse[uint8_t(s[k] ^ s[k - 1])];
    }
    bytes[7] = inverse[uint8_t(inverse[s[7]] ^ s[6])];
}

void win32usbinput_simulated::ScrambleReport(const uint8_t (&inverse)[256], uint8_t (&bytes)[8])
{
    uint8_t x[8] = {};
    x[1] = inverse[bytes[1]];
    for (int32_t k = 2; k <= 7; ++k)
    {
        x[k] = uint8_t(inverse[bytes[k]] ^ x[k - 1]);
    }
    bytes[7] = inverse[x[7]];
    bytes[1] = uint8_t(inverse[x[1]] ^ bytes[7]);
    for (int32_t k = 2; k <= 6; ++k)
    {
        bytes[k] = uint8_t(inverse[x[k]] ^ bytes[k - 1]);
    }
}
