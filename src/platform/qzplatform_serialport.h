#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// One serial port held exclusively: raw 8N1 at 57600 baud, reads and writes that wait at most their time-out
// (10 ms a byte plus 50 ms in all, and 50 ms between received bytes). One owner; Write and Read may run on
// another thread than Open only when the owner orders them (the stick mover's writer).
class qzplatform_serialport
{
public:
    enum class status
    {
        ok,
        open_failed,      // missing, refused, held by another opener, or the path is too long
        get_state_failed, // not a terminal
        set_state_failed,
    };

    static constexpr uint64_t kMaxPath = 255; // bytes; longer paths are refused, never cut

    qzplatform_serialport() = default;
    qzplatform_serialport(const qzplatform_serialport&) = delete;
    qzplatform_serialport& operator=(const qzplatform_serialport&) = delete;
    ~qzplatform_serialport(); // closes

    status Open(const qzstring_u8& path);
    void Close();

    bool IsOpen() const { return m_Descriptor >= 0; }

    // Bytes written (all of them unless the time-out or an error ended it), −1 when nothing could be written.
    int64_t Write(const uint8_t* bytes, uint64_t count);
    // Bytes read, up to count; 0 when nothing came in time, −1 on an error (the port went away).
    int64_t Read(uint8_t* bytes, uint64_t count);

private:
    int m_Descriptor = -1;
};

// A serial port of the machine as sysfs describes it.
struct qzplatform_serialport_info
{
    qzstring_u8 name;        // the tty's name, "ttyUSB0"
    uint32_t number = 0;     // its trailing number
    qzstring_u8 description; // the USB device's product text, else the driver's name
};

// The serial ports under root (the file-system root, or a fake tree): ttys with a device behind them that are
// USB serial ports or UARTs that exist (sysfs type not 0), having a trailing number and a description, sorted
// by name prefix, then number. root ends with '/'.
void qzplatform_serialport_List(const qzstring_u8& root, qzlist<qzplatform_serialport_info>& ports);
// The sysfs folder of the USB device nearest above the tty (under root); false when there is none.
bool qzplatform_serialport_FindUsbDevice(const qzstring_u8& root, const qzstring_u8& ttyName, qzstring_u8& folder);
