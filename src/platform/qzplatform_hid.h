#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// One HID interface as the enumeration lists it.
struct qzplatform_hid_info
{
    qzstring_u8 path; // what Open takes
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// One opened HID interface; the destructor closes it. Read and Write may run on another thread than the one
// that opened it, one at a time (the owner's reader thread).
class qzplatform_hid_device
{
public:
    virtual ~qzplatform_hid_device() = default;

    // One input report of at most size bytes, numbered reports with their id as byte 0: bytes read, 0 when
    // none came within timeoutMs, −1 on an error (the interface went away).
    virtual int32_t Read(uint8_t* bytes, uint64_t size, int32_t timeoutMs) = 0;
    // One output report, byte 0 the report id: bytes written, −1 on an error.
    virtual int32_t Write(const uint8_t* bytes, uint64_t size) = 0;

    // Wakes a Read that waits, so a closing owner need not wait out its time-out. Any thread.
    virtual void Interrupt() {}
};

// Finds and opens HID interfaces. The system's transport talks to the machine's hidraw nodes; tests and the
// simulated USB interface put their own in its place.
class qzplatform_hid
{
public:
    enum class open_status
    {
        ok,
        missing,           // gone since the enumeration, or not a HID interface
        permission_denied, // the node exists but this user may not open it
    };

    virtual ~qzplatform_hid() = default;

    // The interfaces of this vendor and product now present, sorted by path, so that the same hardware gets
    // the same place in the list at every search.
    virtual void Enumerate(uint16_t vendor, uint16_t product, qzlist<qzplatform_hid_info>& found) = 0;
    // Null and the cause when it cannot be opened for reading and writing.
    virtual qzplatform_hid_device* Open(const qzstring_u8& path, open_status& status) = 0;

    // The machine's own interfaces (hidapi on hidraw); lives as long as the program.
    static qzplatform_hid& GetSystem();
};
