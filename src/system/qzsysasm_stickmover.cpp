/*
 * Finds a device by probing each serial port, then streams stick positions to it from a writer
 * thread. Find opens and probes a port before it starts the writer, so the probe's exchange isn't
 * mixed with position messages. SetPositions only stores values under the mutex; WriterThread
 * copies them out, and SendPositions encodes and writes them.
 */
#include "system/qzsysasm_stickmover.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "system/qzsysasm.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr qzstring_view kStickMoverModule = "qzsysasm";

// Pulse width in microseconds: −1 is 1000, 0 is 1500, 1 is 2000.
int32_t PulseWidth(double position)
{
    // For example, 0.35 gives 1675 and -0.35 gives 1325; anything beyond ±1 is clamped.
    const double us = position * 500.0 + 1500.0;
    if (!(us >= 1000.0))
    {
        return 1000; // also a position that is not a number
    }
    return us > 2000.0 ? 2000 : int32_t(us);
}

int8_t Percent(double value)
{
    const double p = value * 100.0;
    // Written as a negated comparison so that NaN also ends here, before the integer cast.
    // In-range values truncate toward zero: 0.999 gives 99.
    if (!(p >= -100.0))
    {
        return -100;
    }
    return p > 100.0 ? int8_t(100) : int8_t(int32_t(p));
}

void Sleep(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace

qzsysasm_stickmover::~qzsysasm_stickmover()
{
    if (m_Writer.thread.joinable())
    {
        {
            // The lock must be released before the join, because the writer takes the same mutex
            // to see the flag. The port closes only after the join, so no write is under way then.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Writer.stop = true;
        }
        m_Writer.thread.join();
    }
    m_Port.Close();
}

bool qzsysasm_stickmover::Open(const qzstring& portName)
{
    qzstring path;
    const qzstring_u8 folder = qzsysasm_GetDeviceFolder();
    path.AppendChars(folder.GetLength(), folder.GetData());
    path.Append(portName);
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(path);
    switch (m_Port.Open(bytes))
    {
    case qzplatform_serialport::status::ok:
        break;
    case qzplatform_serialport::status::open_failed:
        qzsysasm_Log("unable to open com port '%s'\n", bytes);
        return false;
    case qzplatform_serialport::status::get_state_failed:
        qzsysasm_Log("unable to get comm state for '%s'\n", bytes);
        return false;
    case qzplatform_serialport::status::set_state_failed:
        qzsysasm_Log("unable to set comm state for '%s'\n", bytes);
        return false;
    }
    // Set only on success, so a failed open leaves the previous path in place.
    m_PortPath = path;
    return true;
}

bool qzsysasm_stickmover::Probe()
{
    const uint8_t probe[kMessageSize] = {0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC2};
    // The write's result isn't checked; a device counts as present only if at least one byte comes
    // back. The bytes are logged but not compared with anything.
    m_Port.Write(probe, kMessageSize);
    uint8_t answer[kMessageSize] = {};
    const int64_t count = m_Port.Read(answer, kMessageSize);
    if (count <= 0)
    {
        return false;
    }
    qzsysdebug::Debug(false, kStickMoverModule, "read %u bytes: ", count);
    for (int64_t i = 0; i < count; ++i)
    {
        qzsysdebug::Debug(false, kStickMoverModule, " %u", uint32_t(answer[i]));
    }
    qzsysdebug::Debug(false, kStickMoverModule, "\n");
    return true;
}

qzsysasm_stickmover* qzsysasm_stickmover::Find()
{
    const qzlist<qzstring> ports = qzsysasm_ListComPorts();
    for (const qzstring& port : ports)
    {
        const qzstring_u8 name = qzstring_u8::ConstructFromString(port);
        qzsysasm_Log("scannning port '%s'\n", name);
        qzsysasm_stickmover* mover = qzmemory_Create<qzsysasm_stickmover>();
        if (mover == nullptr)
        {
            return nullptr;
        }
        if (!mover->Open(port) || !mover->Probe())
        {
            // Destroying the mover also closes its port before the next one is tried.
            qzmemory_Destroy(mover);
            continue;
        }
        qzsysasm_Log("stick mover found at port '%s'\n", name);
        mover->StartWriter();
        // Moves every stick both ways so the user sees which device answered.
        const double a = 0.35;
        // The last row centres the sticks again. At 100 ms a row, the pattern holds up the caller
        // for about half a second.
        const double pattern[5][4] = {{-a, -a, -a, -a}, {a, -a, a, -a}, {a, a, a, a}, {-a, a, -a, a}, {0, 0, 0, 0}};
        for (const auto& p : pattern)
        {
            mover->SetPositions(p[0], p[1], p[2], p[3]);
            Sleep(100);
        }
        return mover;
    }
    return nullptr;
}

void qzsysasm_stickmover::StartWriter()
{
    // A second call leaves the running writer alone; assigning over a joinable std::thread would
    // end the program.
    if (m_Writer.thread.joinable())
    {
        return;
    }
    m_Writer.stop = false;
    m_Writer.name = qzstring("stickmover");
    m_Writer.thread = std::thread([this] { WriterThread(); });
}

void qzsysasm_stickmover::SetPositions(double channel1, double channel2, double channel3, double channel4)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Positions[0] = channel1;
    m_Positions[1] = channel2;
    m_Positions[2] = channel3;
    m_Positions[3] = channel4;
    for (double& value : m_Further)
    {
        value = 0.0;
    }
    m_Send = true;
}

void qzsysasm_stickmover::BuildPositionMessage(const double (&positions)[4], const double (&further)[4],
                                               uint8_t (&message)[kMessageSize])
{
    // Layout: header, four big-endian pulse widths in bytes 1 to 8, four signed percentages in 9
    // to 12, then the low byte of the sum. With everything centred each width is 1500, sent as 5
    // and 220, so the sum is 2 + 4 * 225 = 902 and the last byte is 134.
    message[0] = 0x02;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t us = PulseWidth(positions[i]);
        message[1 + 2 * i] = uint8_t(us >> 8);
        message[2 + 2 * i] = uint8_t(us & 0xFF);
        message[9 + i] = uint8_t(Percent(further[i]));
    }
    uint32_t sum = 0;
    for (uint64_t i = 0; i < kMessageSize - 1; ++i)
    {
        sum += message[i];
    }
    message[kMessageSize - 1] = uint8_t(sum & 0xFF);
}

bool qzsysasm_stickmover::SendPositions(const double (&positions)[4], const double (&further)[4])
{
    uint8_t message[kMessageSize] = {};
    BuildPositionMessage(positions, further, message);
    return m_Port.Write(message, kMessageSize) == int64_t(kMessageSize);
}

void qzsysasm_stickmover::WriterThread()
{
    for (;;)
    {
        double positions[4] = {};
        double further[4] = {};
        bool send = false;
        {
            // Values are copied under the lock and written after it is released, so a slow serial
            // write doesn't hold up SetPositions.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Writer.stop)
            {
                return;
            }
            // m_Send is never cleared, so unchanged positions are sent again on each pass.
            send = m_Send;
            for (int i = 0; i < 4; ++i)
            {
                positions[i] = m_Positions[i];
                further[i] = m_Further[i];
            }
        }
        if (send)
        {
            // A failed write is dropped; the next one carries the same or newer positions.
            SendPositions(positions, further);
        }
        Sleep(10);
    }
}
