#pragma once
#include "core/memory/qzlist.h"
#include "platform/qzplatform_hid.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The device's side of one USB RC interface, played through the HID transport: it lists itself under the
// product of its kind and variant, descrambles the commands it is sent, answers 0x50 index 1 with its serial
// number and 0x70 with its channel count, and sends the reports it is given or, streaming, a stick sweep with
// switch reports. Tests and RCSIM_TEST_USB=1 use it in place of the machine's transport; it outlives the
// devices opened on it. Any thread.
class win32usbinput_simulated : public qzplatform_hid
{
public:
    struct desc
    {
        int32_t interface_kind = 0;
        bool game_controller = false;
        uint32_t serial = 0x52430001;
        int32_t channel_count = 8;     // the answer to 0x70
        bool answers_serial = true;    // answers 0x50 index 1
        int32_t silent_reads = 0;      // reads that time out before anything is delivered
        bool streaming = false;        // an endless sweep when nothing else is due
        double report_interval = 0.01; // s of real time between streamed reports; scripted reads never wait
    };

    explicit win32usbinput_simulated(const desc& description);

    void Enumerate(uint16_t vendor, uint16_t product, qzlist<qzplatform_hid_info>& found) override;
    qzplatform_hid_device* Open(const qzstring_u8& path, open_status& status) override;

    // Queues a plain report as the interface sends it: a data report (byte 0 not 1) is scrambled first.
    void PushReport(const uint8_t (&report)[8]);
    // Queues bytes as they stand, of any length up to 16 (malformed reports).
    void PushRaw(const uint8_t* bytes, uint64_t count);
    // Reports not yet read.
    uint64_t GetQueuedCount();
    // The commands received so far, descrambled, in order.
    qzlist<qzlist<uint8_t>> GetCommands();
    void ClearCommands();
    // From now on reads and writes fail (unplugged), or the next n writes fail.
    void Unplug();
    void FailWrites(int32_t n);
    // Listed but gone before the open.
    void SetVanished(bool vanished);

    // The inverse of win32usbinput::ScrambleCommand and of win32usbinput::DescrambleReport, with the inverse
    // of the table.
    static void InvertTable(const uint8_t* table, uint8_t (&inverse)[256]);
    static void UnscrambleCommand(const uint8_t (&inverse)[256], uint8_t (&bytes)[8]);
    static void ScrambleReport(const uint8_t (&inverse)[256], uint8_t (&bytes)[8]);

private:
    friend class win32usbinput_simulated_device;

    struct raw_report
    {
        uint8_t bytes[16] = {};
        uint64_t count = 0;
    };

    int32_t Read(uint8_t* bytes, uint64_t size);
    int32_t Write(const uint8_t* bytes, uint64_t size);
    void Interrupt();
    void PushLocked(const uint8_t (&report)[8]);
    void NextSweepLocked();

    desc m_Desc;
    uint16_t m_Product = 0;
    uint8_t m_Inverse[256] = {};
    std::mutex m_Mutex; // guards everything below
    std::condition_variable m_Wake;
    qzlist<raw_report> m_Queue; // oldest first
    uint64_t m_QueueHead = 0;
    qzlist<qzlist<uint8_t>> m_Commands;
    int32_t m_SilentReads = 0;
    int32_t m_FailWrites = 0;
    bool m_Unplugged = false;
    bool m_Vanished = false;
    bool m_Interrupted = false;
    uint32_t m_SweepStep = 0;
};
