#pragma once
#include "core/memory/qzlist.h"
#include "core/threads/qzsysthread.h"
#include "system/qzsysinputdevice.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class qzplatform_hid;
class qzplatform_hid_device;

// What the USB interface takes from outside: the HID transport, the clock and the waits. The program uses
// the machine's transport, the core timer and real sleeps; tests put a fake clock and waits in their place.
class win32usbinput_environment
{
public:
    explicit win32usbinput_environment(qzplatform_hid& transport)
        : m_Transport(transport)
    {
    }

    virtual ~win32usbinput_environment() = default;

    qzplatform_hid& GetTransport() const { return m_Transport; }

    virtual double GetTime();           // s, core timer
    virtual void Sleep(double seconds); // any thread

    // False: Create starts no reader thread and steps the reader itself while it waits for the serial
    // number; afterwards the owner steps it with PumpReader (deterministic tests).
    virtual bool UsesReaderThread() { return true; }

    // The environment of the device search; the system's until SetCurrent replaces it (null: the system's).
    static win32usbinput_environment& GetCurrent();
    static void SetCurrent(win32usbinput_environment* environment);

private:
    qzplatform_hid& m_Transport;
};

// One command as it goes out: byte 0 the report id 0x02, bytes 1 to 7 scrambled.
struct win32usbinput_command
{
    uint8_t bytes[8] = {};
};

// The system's own USB RC interface (vendor 0x127F), a transmitter (radio variant, kind 0) or a game
// controller (kind 1) read as raw HID: commands and data reports are 8 bytes whose bytes 1 to 7 pass the
// interface kind's substitution scrambler. Made by the device search and owned by the registry; the reader
// thread "thread_usbdevice" collects reports, Update (polling thread, registry mutex) decodes up to 12 channels.
class win32usbinput : public qzsysinputdevice
{
public:
    static constexpr uint16_t kVendor = 0x127F;
    static constexpr int32_t kRingReports = 512;
    static constexpr int32_t kChannels = 12;
    static constexpr uint32_t kNoSerial = 0xFFFFFFFF;

    // A closed device (kind 0, id 1, name "dummy_name"); Create opens it.
    explicit win32usbinput(win32usbinput_environment& environment);
    ~win32usbinput() override; // closes first

    // A new open device, or null (not present, already open under this product, or gone before the open).
    // interfaceKind 0 normal, 1 dummy, 2 easy. Null environment: the current one.
    static win32usbinput* Create(int32_t interfaceKind, bool gameController, int32_t instance,
                                 const usb_settings& values, win32usbinput_environment* environment = nullptr);

    // −1 when the reader had stopped (the device closes now), 0 without new reports (info untouched), else the
    // reports decoded (1…512) with info's axes a copy of the channels and its buttons empty.
    int32_t Update(qzsysinputdevice_info& info) override;
    // 1 queued (scrambled); 0 when the device is not active or a game controller is sent 0x21.
    int32_t QueueCommand(const uint8_t (&bytes)[8]);
    void Close(); // not from the reader thread

    // One pass of the reader: read one report or time out, then send the pending commands. False once the
    // reader has stopped. The reader thread's body; called directly only without a reader thread.
    bool PumpReader();

    // The product id of an interface kind and variant; 0 for an unknown kind.
    static uint16_t GetProductId(int32_t interfaceKind, bool gameController);
    // The substitution table of an interface kind (0…2); null for another.
    static const uint8_t* GetTable(int32_t interfaceKind);
    // Bytes 1 to 7 of a command, scrambled in place with the table; byte 0 stays.
    static void ScrambleCommand(const uint8_t* table, uint8_t (&bytes)[8]);
    // Bytes 1 to 7 of a data report, descrambled in place with the table; byte 0 stays.
    static void DescrambleReport(const uint8_t* table, uint8_t (&bytes)[8]);

    uint16_t GetVendorId() const { return m_VendorId; }

    uint16_t GetProductId() const { return m_ProductId; }

    bool IsActive() const { return m_Active.load(); }

    bool IsGameController() const { return m_GameController != 0; }

    // index 0…15; entry 1 is the serial number
    uint32_t GetDeviceInformation(int32_t index) const { return m_DeviceInformation[index]; }

    int32_t GetChannelCount() const { return m_ChannelCount; }

    // index 0…11; 0…65535
    int32_t GetChannel(int32_t index) const { return m_Channels[index]; }

    int32_t GetWritePosition(); // byte offset of the next report in the ring

private:
    bool OpenHid(int32_t instance);
    void ReaderThread();
    void DecodeReport(const uint8_t (&report)[8]);
    void WaitForSerial();

    win32usbinput_environment& m_Environment;
    qzplatform_hid_device* m_Hid = nullptr; // owned; null when closed
    uint16_t m_VendorId = 0;
    uint16_t m_ProductId = 0;
    std::atomic<bool> m_Active = false; // from the reader's start until it stops or the device closes
    int32_t m_GameController = 0;
    bool m_Threaded = true;

    std::mutex m_Mutex;                         // guards the ring, its position and count, the pending list
    uint8_t m_Ring[kRingReports * 8] = {};      // reports in a circle
    int32_t m_WritePosition = 0;                // byte offset of the next report, a multiple of 8
    int32_t m_ReportCount = 0;                  // reports written since the last Update
    qzlist<win32usbinput_command, 8> m_Pending; // scrambled, for the reader
    int32_t m_Timeouts = 0;                     // reader only: waits in a row without a report
    const uint8_t* m_Table = nullptr;           // of the interface kind
    uint32_t m_DeviceInformation[16] = {};      // per index; 1 is the serial number
    int32_t m_ChannelCount = kChannels;         // axes to publish
    int32_t m_Channels[kChannels] = {};         // 0…65535
    double m_LastKeepAlive = 0.0;               // s
    qzsysthread m_Reader;
};
