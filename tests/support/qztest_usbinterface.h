#pragma once
#include "system/win32usbinput.h"
#include "system/win32usbinput_simulated.h"

#include <cstdint>
#include <mutex>
#include <thread>

// A USB interface environment on a simulated interface with a fake clock: every wait advances the clock by
// its length at once. Without a reader thread the test steps the reader itself, so the whole exchange is one
// deterministic sequence. With one, waits only yield. Tests and benchmarks only; any thread.
class qztest_usbenvironment : public win32usbinput_environment
{
public:
    explicit qztest_usbenvironment(win32usbinput_simulated& side, bool readerThread = false)
        : win32usbinput_environment(side)
        , m_ReaderThread(readerThread)
    {
    }

    double GetTime() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }

    void Sleep(double seconds) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Time += seconds;
        }
        if (m_ReaderThread)
        {
            std::this_thread::yield();
        }
    }

    bool UsesReaderThread() override { return m_ReaderThread; }

    void Advance(double seconds) { Sleep(seconds); }

private:
    std::mutex m_Mutex;
    double m_Time = 0.0; // s
    bool m_ReaderThread;
};

// The plain 12-bit group report of type (0x04, 0x05 or 0x06) with four values 0…4095.
inline void qztest_usbinterface_MakeGroupReport(uint8_t (&report)[8], uint8_t type, const int32_t (&values)[4])
{
    report[0] = 0x03;
    report[1] = type;
    report[2] = uint8_t(values[0] >> 4);
    report[3] = uint8_t(values[1] >> 4);
    report[4] = uint8_t(values[2] >> 4);
    report[5] = uint8_t(values[3] >> 4);
    report[6] = uint8_t(((values[0] & 0x0F) << 4) | (values[1] & 0x0F));
    report[7] = uint8_t(((values[2] & 0x0F) << 4) | (values[3] & 0x0F));
}

// Steps the reader until the simulated interface has nothing left to deliver.
inline void qztest_usbinterface_Drain(win32usbinput& device, win32usbinput_simulated& side)
{
    while (side.GetQueuedCount() > 0 && device.PumpReader())
    {
    }
}
