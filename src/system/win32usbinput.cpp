/*
 * Drives a radio or game-controller interface over USB HID, from finding and opening it to
 * publishing its channels as axes. Create opens the device, queues the start-up commands and waits
 * for the serial number. From then on PumpReader, run by the reader thread or by the waiting
 * caller, descrambles 8-byte reports into a ring and sends the queued commands. Update, on the
 * polling side, empties the ring, decodes the reports into channels and refreshes the axes. The
 * ring and the command queue are shared under m_Mutex, while m_Active going false tells both sides
 * that the interface is gone.
 */
#include "system/win32usbinput.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "platform/qzplatform_hid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
constexpr qzstring_view kUsbModule = "win32usbinput";
constexpr int32_t kRingBytes = win32usbinput::kRingReports * 8;
// The same wait as kReadWait, in the unit Read takes. Change both together, or forty silent waits
// no longer add up to the 4 s below.
constexpr int32_t kReadTimeoutMs = 100;
constexpr double kReadWait = 0.1;        // s, one reader wait
constexpr int32_t kSilentWaits = 40;     // 4 s without a report: the interface is gone
// Shorter than the 4 s of silence that end an interface, so one that sends nothing at first still
// comes out of Create as an open device.
constexpr double kSerialWait = 2.0;      // s
constexpr double kSerialPoll = 0.01;     // s
constexpr double kKeepAlivePeriod = 2.0; // s

// The substitution tables of the three interface kinds: permutations of 0…255, so that every scrambled byte
// pattern has exactly one plain one. They are the protocol: the interfaces' firmware holds the same.
// clang-format off
constexpr uint8_t kTableNormal[256] = {
    0x46, 0xED, 0x04, 0x9B, 0xAE, 0x47, 0xBA, 0x67, 0xD6, 0xD8, 0x50, 0x6B, 0x22, 0x83, 0x0D, 0x8E,
    0x9F, 0xD1, 0xAD, 0x10, 0xD3, 0xAF, 0x3A, 0x51, 0x64, 0x8B, 0x32, 0xA1, 0x9C, 0x3C, 0x23, 0xB7,
    0x2B, 0xFF, 0x48, 0x9E, 0xEB, 0x0A, 0x91, 0x6A, 0x71, 0xD2, 0xB8, 0x9D, 0xC8, 0xEE, 0x57, 0x15,
    0x3D, 0xC0, 0xF0, 0x5D, 0x36, 0xEA, 0x24, 0x0C, 0xE3, 0x79, 0xB0, 0xDF, 0xE6, 0xC9, 0x25, 0x35,
    0xD9, 0x76, 0xA9, 0x59, 0x08, 0xC2, 0x06, 0x26, 0xDB, 0xC5, 0x96, 0xC3, 0x03, 0xD7, 0x53, 0x65,
    0x7C, 0xCB, 0xAB, 0xCD, 0x93, 0x7B, 0xFB, 0x3E, 0x5E, 0x74, 0xDE, 0xFC, 0xE7, 0xCC, 0x27, 0xA6,
    0x77, 0x6D, 0x1C, 0xA2, 0xCF, 0x4C, 0x16, 0x89, 0xF3, 0x0E, 0x94, 0x84, 0x2A, 0xF5, 0x2F, 0x7D,
    0x38, 0xFA, 0x12, 0x4D, 0x4B, 0xD4, 0x4A, 0x42, 0xF7, 0x8C, 0xE8, 0x95, 0x60, 0x41, 0x0F, 0x63,
    0x43, 0xBD, 0xEF, 0xF8, 0x6C, 0x90, 0x3B, 0xBB, 0x72, 0x1E, 0x97, 0x3F, 0xAA, 0x39, 0x88, 0x99,
    0x21, 0xE4, 0xC4, 0x5B, 0xB6, 0x75, 0xA7, 0xB5, 0xB3, 0xF1, 0x8A, 0x45, 0x58, 0xFE, 0xA8, 0x44,
    0xB9, 0xA4, 0xC6, 0x18, 0x33, 0x80, 0xBC, 0xF9, 0xDC, 0xC1, 0x62, 0x5C, 0x82, 0x00, 0x7E, 0x70,
    0x05, 0x4F, 0x1A, 0xE1, 0xBF, 0x8D, 0xDA, 0x0B, 0x5A, 0xA3, 0x8F, 0x2C, 0xF6, 0x78, 0xB4, 0x19,
    0x29, 0xE0, 0x13, 0x02, 0xD0, 0x34, 0xEC, 0x40, 0x56, 0x55, 0x66, 0x68, 0x1B, 0x5F, 0x6E, 0x81,
    0xFD, 0x2E, 0x07, 0x37, 0xA5, 0x73, 0x61, 0xAC, 0x87, 0x69, 0x7A, 0xBE, 0x49, 0xF4, 0xD5, 0xCE,
    0x7F, 0x31, 0x17, 0xE2, 0x92, 0x20, 0xF2, 0x6F, 0x54, 0x09, 0xC7, 0xA0, 0x98, 0x86, 0xE9, 0x30,
    0x85, 0xDD, 0x1F, 0x28, 0x11, 0xB2, 0xCA, 0x9A, 0x4E, 0xE5, 0x1D, 0xB1, 0x2D, 0x52, 0x01, 0x14,
};
constexpr uint8_t kTableDummy[256] = {
    0xF4, 0x68, 0xFA, 0xB2, 0x93, 0xF2, 0xDE, 0x31, 0x8F, 0x38, 0x21, 0xD2, 0x13, 0xB6, 0x9A, 0x82,
    0x46, 0x62, 0xDB, 0x8D, 0x23, 0x56, 0x5D, 0x07, 0xC9, 0x09, 0xFF, 0x91, 0xAD, 0x6C, 0x3A, 0xEF,
    0xD7, 0xD5, 0x94, 0x6E, 0x2B, 0xEA, 0xEB, 0x5A, 0xE4, 0x70, 0x97, 0xF7, 0x14, 0xE8, 0x49, 0x60,
    0xA7, 0x1A, 0x1E, 0x2F, 0x06, 0x27, 0x01, 0x79, 0x7D, 0x25, 0xCD, 0xA8, 0x30, 0xDA, 0x8B, 0xF6,
    0x19, 0xB8, 0x8C, 0x98, 0xC4, 0x3E, 0x2A, 0x1D, 0x2D, 0x61, 0x20, 0xE3, 0x12, 0x24, 0x0A, 0xB9,
    0x6D, 0xA6, 0xF0, 0x55, 0x32, 0x92, 0x7A, 0x4E, 0x1F, 0x73, 0x00, 0xD4, 0xF5, 0x83, 0x05, 0x4B,
    0xD0, 0xD8, 0xE0, 0x88, 0xBB, 0xE9, 0xA0, 0xCF, 0x7F, 0x9F, 0x35, 0xB0, 0x53, 0xF8, 0x81, 0x58,
    0x69, 0x9C, 0x74, 0x63, 0x10, 0xBC, 0x26, 0x3C, 0x0C, 0xA3, 0xDF, 0xE5, 0x42, 0xB1, 0x4A, 0x54,
    0x0F, 0xC6, 0x65, 0xBE, 0x7C, 0xA1, 0x67, 0x4D, 0x77, 0x9E, 0xCC, 0xF1, 0x44, 0x03, 0x6F, 0xCE,
    0xF3, 0xC0, 0x7E, 0x0E, 0x86, 0x29, 0x15, 0x6B, 0x7B, 0xD3, 0xBF, 0x64, 0xDD, 0x43, 0x47, 0x39,
    0x2E, 0xA4, 0x08, 0xAE, 0x18, 0x51, 0xED, 0xCA, 0x16, 0x76, 0xE6, 0x90, 0x3B, 0xD6, 0xC8, 0x28,
    0xAA, 0x3D, 0x1B, 0x1C, 0xEC, 0x8A, 0x78, 0x34, 0x5E, 0x5C, 0x89, 0xB4, 0xDC, 0x33, 0x52, 0xFD,
    0x4F, 0xC1, 0x37, 0xC2, 0xE1, 0x3F, 0x41, 0x04, 0xB3, 0x57, 0x9B, 0x48, 0xFC, 0x02, 0xC5, 0xAB,
    0x96, 0xB5, 0x85, 0xAF, 0xB7, 0x59, 0x71, 0x72, 0x50, 0x99, 0x2C, 0x5B, 0xD9, 0x75, 0x0D, 0x5F,
    0x84, 0xBD, 0x36, 0x6A, 0xA9, 0x80, 0x87, 0x95, 0x40, 0xE2, 0x4C, 0xEE, 0xCB, 0xC7, 0xA2, 0xFE,
    0xA5, 0x45, 0xAC, 0xE7, 0xFB, 0xC3, 0xBA, 0x8E, 0x66, 0x0B, 0x17, 0x11, 0xD1, 0xF9, 0x22, 0x9D,
};
constexpr uint8_t kTableEasy[256] = {
    0xD4, 0x04, 0xCD, 0x20, 0x08, 0x75, 0xC7, 0x3A, 0x76, 0x25, 0x70, 0x8A, 0x28, 0x88, 0xF6, 0xEB,
    0x3C, 0x0F, 0x4F, 0x2D, 0x98, 0x7D, 0x56, 0x1A, 0x3F, 0x1F, 0x33, 0xE5, 0x30, 0x26, 0x92, 0x06,
    0xC1, 0xC4, 0x11, 0xAA, 0x8F, 0xD9, 0xBE, 0xE7, 0x5C, 0x2B, 0xE3, 0xFE, 0x32, 0xBD, 0xEF, 0xF1,
    0xF3, 0x0D, 0xC3, 0xEA, 0x94, 0x67, 0x85, 0xDD, 0x59, 0x6D, 0xA6, 0xBA, 0xED, 0xAC, 0xC6, 0x21,
    0x52, 0x78, 0x4E, 0x9B, 0x0C, 0x9D, 0xDF, 0x14, 0x89, 0x60, 0x54, 0x5D, 0x80, 0x2F, 0x4D, 0x6F,
    0xD5, 0x99, 0x0E, 0x8C, 0x74, 0x64, 0x5B, 0x65, 0x81, 0xF9, 0xE1, 0xCB, 0x9C, 0x61, 0xE4, 0x8D,
    0x57, 0x38, 0x79, 0x07, 0x0A, 0xDE, 0xCC, 0x23, 0x95, 0x51, 0x02, 0x31, 0x48, 0x09, 0xDB, 0x10,
    0xB2, 0xF0, 0x63, 0x86, 0x16, 0x47, 0x77, 0x29, 0xB9, 0x97, 0xFA, 0x1E, 0xA3, 0xA2, 0x46, 0x37,
    0x6B, 0x87, 0x03, 0xD2, 0x82, 0x9F, 0xC5, 0x12, 0xD3, 0xEC, 0x34, 0x3E, 0x2E, 0x13, 0x41, 0x43,
    0x5A, 0x7A, 0xBF, 0xC2, 0xCA, 0x6E, 0x39, 0xDC, 0x7C, 0xDA, 0xD0, 0x45, 0x49, 0x05, 0x4B, 0xFF,
    0x84, 0x72, 0xB8, 0xB3, 0xB6, 0x2A, 0x69, 0xCE, 0x3B, 0xEE, 0xA0, 0xA1, 0x7F, 0xA7, 0x17, 0x3D,
    0x7E, 0xC9, 0xCF, 0xE0, 0xB4, 0xF8, 0x35, 0x8E, 0x36, 0xD6, 0xAD, 0x58, 0x5F, 0x44, 0x96, 0xD8,
    0xB5, 0xE9, 0xA9, 0xB1, 0xB0, 0x0B, 0xA5, 0x9A, 0xB7, 0xA4, 0x62, 0x6C, 0x24, 0x90, 0xA8, 0x73,
    0x71, 0x00, 0x8B, 0x66, 0x2C, 0x7B, 0x91, 0xF4, 0x42, 0x9E, 0xBB, 0xFC, 0x1B, 0xE6, 0x93, 0x83,
    0x4C, 0x40, 0x27, 0x22, 0xD1, 0xE2, 0xAF, 0x15, 0x5E, 0x53, 0xC0, 0x68, 0xF7, 0x4A, 0xAE, 0xE8,
    0xFB, 0x6A, 0x1C, 0x50, 0xFD, 0x1D, 0xF5, 0xD7, 0xBC, 0x55, 0x18, 0x19, 0xAB, 0xC8, 0x01, 0xF2,
};
// clang-format on

const char* const kNames[3][2] = {{"USB Interface #", "USB GamePadlink #"},
                                  {"USB Dummy Interface #", "USB Dummy GamePadlink #"},
                                  {"USB easy Interface #", "USB easyPadlink #"}};

// Every opened interface until it is closed: Create (searching thread) and Close (searching or polling
// thread) change it, so it has a lock of its own.
std::mutex g_OpenMutex;
// The pointers do not own their interfaces. Close takes an entry out before the object goes, so
// IsOpenProduct does not meet a dead one.
qzlist<win32usbinput*, 8> g_OpenInterfaces;

// Null means the system environment. Only the address is kept, so whoever sets it keeps the object
// alive until it is replaced.
std::atomic<win32usbinput_environment*> g_CurrentEnvironment = nullptr;
std::atomic<bool> g_PermissionHintLogged = false;

template <typename... Args> void win32usbinput_Log(const qzstring_view& format, const Args&... args)
{
    qzsysdebug::Debug(false, kUsbModule, format, args...);
}

template <typename... Args> void win32usbinput_LogError(const qzstring_view& format, const Args&... args)
{
    qzsysdebug::Debug(true, kUsbModule, format, args...);
}

// The caller holds g_OpenMutex. The instance plays no part: one open interface of a product blocks
// a second one, even when two are plugged in.
bool IsOpenProduct(uint16_t vendor, uint16_t product)
{
    for (const win32usbinput* device : g_OpenInterfaces)
    {
        if (device->GetVendorId() == vendor && device->GetProductId() == product)
        {
            return true;
        }
    }
    return false;
}

// Byte 0 is the fixed lead byte, which scrambling leaves plain, and byte 1 is the command code
// that QueueCommand and the interface go by. MakeCommand(bytes, 0x70) gives 02 70 followed by six
// zeros.
void MakeCommand(uint8_t (&bytes)[8], uint8_t code, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b4 = 0, uint8_t b5 = 0,
                 uint8_t b6 = 0, uint8_t b7 = 0)
{
    const uint8_t all[8] = {0x02, code, b2, b3, b4, b5, b6, b7};
    std::memcpy(bytes, all, 8);
}

// Four 12-bit values packed in bytes 2 to 7, on the 16-bit scale.
void UnpackTwelveBit(const uint8_t (&r)[8], int32_t (&values)[4])
{
    // Bytes 2 to 5 hold the high eight bits, and the nibbles of bytes 6 and 7 the low four. With
    // r[2] = 0x80 and r[6] = 0x1F the first value is 0x801, shifted to 0x8010 = 32784, and the F
    // goes to the second value. The largest result is 0xFFF0 = 65520, not 65535.
    values[0] = ((r[2] << 4) + (r[6] >> 4)) << 4;
    values[1] = ((r[3] << 4) + (r[6] & 0x0F)) << 4;
    values[2] = ((r[4] << 4) + (r[7] >> 4)) << 4;
    values[3] = ((r[5] << 4) + (r[7] & 0x0F)) << 4;
}

// The number is used as given: axes are named from "0", while Create passes instance + 1, so that
// device names count from 1.
qzstring_u8 ChannelName(int32_t channel)
{
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%d", channel);
    return qzstring_u8::ConstructFromCString(text);
}
} // namespace

double win32usbinput_environment::GetTime()
{
    return qzsystimer::GetTime();
}

void win32usbinput_environment::Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

win32usbinput_environment& win32usbinput_environment::GetCurrent()
{
    // Built at the first call, even when another environment is set, and kept until the program
    // ends.
    static win32usbinput_environment system(qzplatform_hid::GetSystem());
    win32usbinput_environment* current = g_CurrentEnvironment.load();
    return current != nullptr ? *current : system;
}

void win32usbinput_environment::SetCurrent(win32usbinput_environment* environment)
{
    g_CurrentEnvironment.store(environment);
}

win32usbinput::win32usbinput(win32usbinput_environment& environment)
    : qzsysinputdevice(0, 1, "dummy_name")
    , m_Environment(environment)
{
    m_Reader.name = qzstring("thread_usbdevice");
}

win32usbinput::~win32usbinput()
{
    Close();
}

// Each kind lies 0x10 above the one before, and the game controller one above the radio: kind 2
// with a game controller gives 0xE007 + 0x20 + 1 = 0xE028. Zero stands for an unknown kind, which
// Create refuses before it looks for hardware.
uint16_t win32usbinput::GetProductId(int32_t interfaceKind, bool gameController)
{
    if (interfaceKind < 0 || interfaceKind > 2)
    {
        return 0;
    }
    return uint16_t(0xE007 + 0x10 * interfaceKind + (gameController ? 1 : 0));
}

const uint8_t* win32usbinput::GetTable(int32_t interfaceKind)
{
    switch (interfaceKind)
    {
    case 0:
        return kTableNormal;
    case 1:
        return kTableDummy;
    case 2:
        return kTableEasy;
    default:
        return nullptr;
    }
}

// Chains bytes 1 to 7 in two passes, so that a change in one plain byte spreads to others. The
// first pass runs forward into s and ends in s[7]; the second starts from s[7] and runs forward
// again. Byte 0 is neither read nor changed.
void win32usbinput::ScrambleCommand(const uint8_t* t, uint8_t (&bytes)[8])
{
    uint8_t s[8] = {};
    s[1] = t[bytes[1]];
    for (int32_t k = 2; k <= 6; ++k)
    {
        s[k] = uint8_t(s[k - 1] ^ t[bytes[k]]);
    }
    // Byte 7 closes the first chain and seeds the second, so it has to be finished before byte 1
    // is written.
    s[7] = t[uint8_t(t[bytes[7]] ^ s[6])];
    bytes[7] = s[7];
    bytes[1] = uint8_t(s[7] ^ t[s[1]]);
    for (int32_t k = 2; k <= 6; ++k)
    {
        bytes[k] = uint8_t(bytes[k - 1] ^ t[s[k]]);
    }
}

// Undoes the two chains of ScrambleCommand as they come out when made with the inverse of table t.
// The same table therefore serves both directions here, and the interface's side needs the inverse
// one. Running a command through both functions with one table does not in general give it back.
void win32usbinput::DescrambleReport(const uint8_t* t, uint8_t (&bytes)[8])
{
    uint8_t x[8] = {};
    // Every x is taken from the scrambled bytes before any of them is overwritten, because each
    // step needs a byte and its scrambled neighbour. Byte 1 has byte 7 as its neighbour, since the
    // second chain starts there.
    x[1] = t[uint8_t(bytes[1] ^ bytes[7])];
    for (int32_t k = 2; k <= 6; ++k)
    {
        x[k] = t[uint8_t(bytes[k - 1] ^ bytes[k])];
    }
    x[7] = t[bytes[7]];
    bytes[1] = t[x[1]];
    for (int32_t k = 2; k <= 7; ++k)
    {
        bytes[k] = t[uint8_t(x[k - 1] ^ x[k])];
    }
}

// Gives an open, registered interface made with qzmemory_Create, which the caller owns, or null
// for an unknown kind, a negative instance, a product already open or a device that cannot be
// opened. It blocks for up to about two seconds while it waits for the serial number.
win32usbinput* win32usbinput::Create(int32_t interfaceKind, bool gameController, int32_t instance,
                                     const usb_settings& values, win32usbinput_environment* environment)
{
    win32usbinput_environment& env = environment != nullptr ? *environment : win32usbinput_environment::GetCurrent();
    const uint16_t productId = GetProductId(interfaceKind, gameController);
    if (productId == 0 || instance < 0)
    {
        return nullptr;
    }
    {
        // The lock covers just the list check, not the enumeration and opening that follow, so a
        // slow device does not hold up a Close on another thread.
        std::lock_guard<std::mutex> lock(g_OpenMutex);
        if (IsOpenProduct(kVendor, productId))
        {
            return nullptr;
        }
    }
    win32usbinput* device = qzmemory_Create<win32usbinput>(env);
    if (device == nullptr)
    {
        return nullptr;
    }
    device->m_ProductId = productId;
    device->m_Table = GetTable(interfaceKind);
    if (!device->OpenHid(instance))
    {
        qzmemory_Destroy(device);
        return nullptr;
    }
    {
        // Another Create of this product may have got in since the check; the first one keeps it.
        std::lock_guard<std::mutex> lock(g_OpenMutex);
        if (IsOpenProduct(kVendor, productId))
        {
            qzmemory_Destroy(device->m_Hid);
            device->m_Hid = nullptr;
            device->m_ProductId = 0;
            qzmemory_Destroy(device);
            return nullptr;
        }
        // IsOpenProduct compares vendor and product, so both must be set by the time the entry is
        // in the list.
        device->m_VendorId = kVendor;
        g_OpenInterfaces.PushBack(device);
    }
    device->m_GameController = gameController ? 1 : 0;
    win32usbinput_Log("searching usb interface (%d,%d)=", interfaceKind, instance);
    if (gameController)
    {
        win32usbinput_Log("(joyinterface) ");
    }
    else
    {
        win32usbinput_Log("(radiointerface) ");
    }

    // These must be set before the thread starts and before the first command: ReaderThread leaves
    // its loop at once when m_Active is false, and QueueCommand drops what it is given.
    device->m_Reader.stop = false;
    device->m_Active = true;
    device->m_Threaded = env.UsesReaderThread();
    device->m_LastKeepAlive = env.GetTime();
    if (device->m_Threaded)
    {
        device->m_Reader.thread = std::thread([device] { device->ReaderThread(); });
    }

    device->m_Info.kind = gameController ? qzsysinputdevice_info::kUsbGameController : qzsysinputdevice_info::kUsbRadio;
    device->m_Info.name = qzstring_u8::ConstructFromCString(kNames[interfaceKind][gameController ? 1 : 0]);
    device->m_Info.name.Append(ChannelName(instance + 1));
    // Holds until a radio answers command 0x70 with its own count; a game controller keeps this
    // one.
    device->m_ChannelCount = kChannels;

    // The interface wants the pulse or pad-link range before it measures, then reports what it is.
    uint8_t bytes[8] = {};
    MakeCommand(bytes, 0x40, 0x04, 0x00, 0x40, 0x65);
    device->QueueCommand(bytes);
    const int32_t minimum = gameController ? values.padlink_min : values.pulse_min;
    const int32_t maximum = gameController ? values.padlink_max : values.pulse_max;
    const uint8_t multiplier = uint8_t(gameController ? values.padlink_mul : values.pulse_mul);
    // The limits travel low byte first: a minimum of 1000 = 0x03E8 is sent as E8 03. Anything
    // above 16 bits is cut off, and the multiplier keeps its low eight bits.
    MakeCommand(bytes, 0x20, uint8_t(minimum), uint8_t(minimum >> 8), uint8_t(maximum), uint8_t(maximum >> 8),
                multiplier);
    device->QueueCommand(bytes);
    if (!gameController)
    {
        MakeCommand(bytes, 0x21, 1, 1, 0, uint8_t(values.pulse_len), multiplier);
        device->QueueCommand(bytes);
        MakeCommand(bytes, 0x70);
        device->QueueCommand(bytes);
    }
    // Asks for entries 0 and 1 of the device information. DecodeReport files the answers by index,
    // and entry 1 is the serial number awaited below.
    MakeCommand(bytes, 0x50, 0);
    device->QueueCommand(bytes);
    MakeCommand(bytes, 0x50, 1);
    device->QueueCommand(bytes);

    device->WaitForSerial();
    // When no serial arrived in time this is kNoSerial, and the interface is returned all the
    // same.
    device->m_Info.id = device->m_DeviceInformation[1];
    // The log's own conversions have no hexadecimal.
    char serial[9] = {};
    // A 32-bit value has at most eight hexadecimal digits, which with the terminator just fill the
    // nine bytes.
    std::snprintf(serial, sizeof(serial), "%x", device->m_DeviceInformation[1]);
    win32usbinput_Log("%s\n", serial);
    return device;
}

bool win32usbinput::OpenHid(int32_t instance)
{
    qzplatform_hid& transport = m_Environment.GetTransport();
    qzlist<qzplatform_hid_info> found;
    transport.Enumerate(kVendor, m_ProductId, found);
    // The enumeration is asked for this vendor and product; a transport that lists more is not trusted.
    int32_t count = 0;
    for (const qzplatform_hid_info& info : found)
    {
        if (info.vendor != kVendor || info.product != m_ProductId)
        {
            continue;
        }
        // Counts matching entries only: instance 1 passes over the first match and tries the
        // second. If that one does not open, no other is tried.
        if (count++ != instance)
        {
            continue;
        }
        qzplatform_hid::open_status status = qzplatform_hid::open_status::missing;
        m_Hid = transport.Open(info.path, status);
        // The exchange comes last, so the flag is used up by a real refusal and the hint is logged
        // once per run, however often the search is repeated.
        if (status == qzplatform_hid::open_status::permission_denied && !g_PermissionHintLogged.exchange(true))
        {
            win32usbinput_LogError("(cannot open %s: permission denied; a udev rule for vendor 127f with "
                                   "TAG+=\"uaccess\" lets the logged-in user open it)\n",
                                   info.path);
        }
        return m_Hid != nullptr;
    }
    return false;
}

void win32usbinput::ReaderThread()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ReportCount = 0;
        m_WritePosition = 0;
    }
    while (m_Active && !m_Reader.stop)
    {
        if (!PumpReader())
        {
            break;
        }
    }
}

// One turn of the reader: one read, then whatever commands are waiting. False means that the
// interface is closed or has gone silent, and ends the reader thread. Commands go out after the
// read returns, so one may wait about 0.1 s on a quiet line.
bool win32usbinput::PumpReader()
{
    if (m_Hid == nullptr || !m_Active)
    {
        return false;
    }
    const double start = m_Environment.GetTime();
    // Room for the longest full-speed report, so that a long one shows as such instead of being cut to 8.
    uint8_t incoming[64] = {};
    const int32_t got = m_Hid->Read(incoming, sizeof(incoming), kReadTimeoutMs);
    if (got > 0)
    {
        // Any received data starts the count again, so only forty silent waits in a row end the
        // interface.
        m_Timeouts = 0;
        // Only whole reports carry a meaning; a short or long one still shows the interface is there.
        if (got == 8)
        {
            uint8_t report[8];
            std::memcpy(report, incoming, 8);
            // Reports that begin with 1 carry the button bits and arrive plain; descrambling them
            // would garble the bits. The test works before descrambling because byte 0 is never
            // scrambled.
            if (report[0] != 1)
            {
                DescrambleReport(m_Table, report);
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            std::memcpy(m_Ring + m_WritePosition, report, 8);
            m_WritePosition = (m_WritePosition + 8) % kRingBytes;
            // Goes on counting past the ring's capacity when Update is late; Update cuts it back
            // to what the ring still holds.
            ++m_ReportCount;
        }
    }
    else
    {
        // An error returns at once; waiting out the rest keeps an unplugged interface to the same 4 s.
        const double waited = m_Environment.GetTime() - start;
        if (waited < kReadWait)
        {
            m_Environment.Sleep(kReadWait - waited);
        }
        if (++m_Timeouts >= kSilentWaits)
        {
            // The reader only lowers the flag. Close waits for the reader thread to end, so it is
            // left to the next Update on the polling side.
            m_Active = false;
            win32usbinput_LogError("usbcable timeout\n");
            return false;
        }
    }

    qzlist<win32usbinput_command, 8> sending;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Pending.IsEmpty())
        {
            return true;
        }
        // Taking the whole queue at once lets the writes run without the lock, so QueueCommand and
        // Update do not wait for the USB transfer.
        sending.Swap(m_Pending);
    }
    for (const win32usbinput_command& command : sending)
    {
        if (m_Hid->Write(command.bytes, sizeof(command.bytes)) != int32_t(sizeof(command.bytes)))
        {
            win32usbinput_LogError("usbcable send failed\n");
            // The rest of this batch is given up and not queued again; commands queued meanwhile
            // go out in the next turn.
            break;
        }
    }
    return true;
}

// Returns 1 when the command is queued, and 0 when the interface is inactive or a game controller
// is given 0x21, a command Create sends to radios alone. The code is tested on the plain bytes,
// before scrambling hides it. The caller's bytes stay unchanged.
int32_t win32usbinput::QueueCommand(const uint8_t (&bytes)[8])
{
    if (!m_Active || (m_GameController != 0 && bytes[1] == 0x21))
    {
        return 0;
    }
    win32usbinput_command command;
    std::memcpy(command.bytes, bytes, 8);
    ScrambleCommand(m_Table, command.bytes);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.PushBack(command);
    return 1;
}

void win32usbinput::WaitForSerial()
{
    // Cannot wipe out an answer that came in early: reports wait in the ring until Update decodes
    // them, and that first happens in the loop below.
    m_DeviceInformation[1] = kNoSerial;
    qzsysinputdevice_info scratch;
    scratch.kind = m_Info.kind;
    scratch.id = m_Info.id;
    scratch.name = m_Info.name;
    const double start = m_Environment.GetTime();
    do
    {
        // Without a reader thread nothing else reads or sends, so each pass does one turn itself.
        if (!m_Threaded)
        {
            PumpReader();
        }
        m_Environment.Sleep(kSerialPoll);
        Update(scratch);
    } while (m_DeviceInformation[1] == kNoSerial && m_Environment.GetTime() - start < kSerialWait);
}

// Returns the number of reports decoded, 0 when none came, or −1 once when the interface has gone
// and is closed here. Later calls give 0, because m_Hid is null and the ring is empty by then.
// With no new report, info is left as it was.
int32_t win32usbinput::Update(qzsysinputdevice_info& info)
{
    if (!m_Active && m_Hid != nullptr)
    {
        Close();
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ReportCount <= 0)
        {
            return 0;
        }
    }
    const double now = m_Environment.GetTime();
    // The absolute difference also lets a clock that was set back trigger the command, instead of
    // holding it up until the old time is reached again. The answer to 0x70 refreshes the channel
    // count as well.
    if (std::fabs(now - m_LastKeepAlive) > kKeepAlivePeriod)
    {
        m_LastKeepAlive = now;
        if (m_Info.kind == qzsysinputdevice_info::kUsbRadio)
        {
            uint8_t bytes[8] = {};
            MakeCommand(bytes, 0x70);
            QueueCommand(bytes);
        }
    }

    // The newest reports, oldest first; those the ring overwrote are lost.
    uint8_t reports[kRingBytes];
    int32_t n = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        n = std::min(m_ReportCount, kRingReports);
        // The ring may wrap, so the copy is made in two parts. With the write position at 16 and n
        // = 3, first is 8 bytes before the end: head = 8 takes one report there, and the other two
        // come from the start.
        const int32_t first = (m_WritePosition - n * 8 + kRingBytes) % kRingBytes;
        const int32_t head = std::min(n * 8, kRingBytes - first);
        std::memcpy(reports, m_Ring + first, size_t(head));
        std::memcpy(reports + head, m_Ring, size_t(n * 8 - head));
        m_ReportCount = 0;
    }
    // Decoding works on the copy, outside the lock, so the reader can store new reports meanwhile.
    // Going oldest first leaves each channel at its latest value.
    for (int32_t i = 0; i < n; ++i)
    {
        uint8_t report[8];
        std::memcpy(report, reports + i * 8, 8);
        DecodeReport(report);
    }

    // A radio reports its count in one byte, up to 255, so it is limited to the channels that
    // exist.
    const int32_t published = std::clamp(m_ChannelCount, 0, kChannels);
    // The axes are made anew only when their number changes; otherwise just their values are
    // replaced.
    if (int32_t(m_Info.axes.GetCount()) != published)
    {
        m_Info.axes.Clear();
        for (int32_t i = 0; i < published; ++i)
        {
            const qzstring_u8 name = ChannelName(i);
            m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(name.GetData(), name.GetData(), 0));
        }
    }
    for (int32_t i = 0; i < published; ++i)
    {
        // Puts the centre at 1.0: 0 gives 0.0, 32768 gives 1.0 and 65535 just under 2.0.
        m_Info.axes[i].value = double(m_Channels[i]) / 32768.0;
    }
    // Buttons stay empty because a game controller's button bits are published as channels.
    m_Info.buttons.Clear();
    if (&info != &m_Info)
    {
        info.axes = m_Info.axes;
        info.buttons = m_Info.buttons;
    }
    return n;
}

// Turns one plain report into channel values on a 0 to 65535 scale, or into device information or
// a channel count. A report sets only the channels it carries and the others keep their values, so
// a full set can take several reports. Unknown codes are ignored.
void win32usbinput::DecodeReport(const uint8_t (&report)[8])
{
    const bool radio = m_GameController == 0;
    if (report[0] == 1)
    {
        if (radio)
        {
            return;
        }
        const uint8_t bits = report[7];
        for (int32_t i = 0; i < 6; ++i)
        {
            // Bits 0 to 5 become channels 6 to 11, fully on or off. Bits 1 and 2 also make up the
            // switch below: 0x04 sets channel 8 to 65535 and channel 5 to 0.
            m_Channels[6 + i] = (bits & (1 << i)) != 0 ? 65535 : 0;
        }
        // A three-position switch: bit 1 one end, bit 2 the other, neither the middle.
        m_Channels[5] = (bits & 0x02) != 0 ? 65535 : ((bits & 0x04) != 0 ? 0 : 32768);
        return;
    }
    int32_t values[4] = {};
    switch (report[1])
    {
    case 0x02:
        for (int32_t i = 0; i < 3; ++i)
        {
            // Three full 16-bit values, low byte first: 0x34 0x12 reads as 0x1234 = 4660.
            m_Channels[i] = report[2 + 2 * i] | (report[3 + 2 * i] << 8);
        }
        break;
    case 0x04:
        UnpackTwelveBit(report, values);
        std::copy(values, values + 4, m_Channels);
        break;
    case 0x05:
        UnpackTwelveBit(report, values);
        m_Channels[4] = values[0];
        // On a game controller channels 5 to 11 come from the button bits, so the values after the
        // first are left out here, and report 0x06 is skipped altogether.
        if (radio)
        {
            std::copy(values + 1, values + 4, m_Channels + 5);
        }
        break;
    case 0x06:
        if (radio)
        {
            UnpackTwelveBit(report, values);
            std::copy(values, values + 4, m_Channels + 8);
        }
        break;
    case 0x50:
        // The index comes from the device, so it is checked before it is used to write; entries
        // from 16 up are dropped.
        if (report[2] < 16)
        {
            m_DeviceInformation[report[2]] =
                uint32_t(report[4]) | uint32_t(report[5]) << 8 | uint32_t(report[6]) << 16 | uint32_t(report[7]) << 24;
        }
        break;
    case 0x70:
        m_ChannelCount = radio ? report[2] : kChannels;
        break;
    default:
        break;
    }
}

// A byte offset into the ring, always a multiple of 8. The lock is needed because the reader moves
// it.
int32_t win32usbinput::GetWritePosition()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_WritePosition;
}

// May run twice, as when the destructor follows an Update that closed: the list entry is then gone
// and m_Hid is null. It must not run on the reader thread, which it waits for.
void win32usbinput::Close()
{
    {
        std::lock_guard<std::mutex> lock(g_OpenMutex);
        for (uint64_t i = 0; i < g_OpenInterfaces.GetCount(); ++i)
        {
            if (g_OpenInterfaces[i] == this)
            {
                g_OpenInterfaces.RemoveAt(i);
                break;
            }
        }
    }
    m_Active = false;
    m_GameController = 0;
    if (m_Hid != nullptr)
    {
        // Comes before the join because the reader may be sitting in Read.
        m_Hid->Interrupt();
    }
    // The reader uses m_Hid and m_Table until it ends, so both are let go only after the join.
    m_Reader.StopAndJoin();
    qzmemory_Destroy(m_Hid);
    m_Hid = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ReportCount = 0;
        m_WritePosition = 0;
    }
    m_Table = nullptr;
}
