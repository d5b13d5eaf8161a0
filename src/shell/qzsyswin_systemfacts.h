#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// The operating system as the program labels it: the distribution's name and the kernel's first two numbers.
struct qzsyswin_osdescription
{
    qzstring_u8 name;
    int32_t major = 0;
    int32_t minor = 0;
};

// System facts the window thread gathers once at its start: the monitor's physical size, the operating
// system, and the checks that only mean something on other systems. Files are read under root (with its
// trailing "/"): "/" in the program, a fake tree in tests. Any thread; the description is kept under a lock.
namespace qzsyswin
{
// Width and height in millimetres from the EDID of the connected outputs (the last one in name order
// decides); 0 × 0 when unknown, unreadable or implausible ("bogus monitor size" logged).
void GetMonitorPhysicalSize(double (&size)[2], const qzstring_u8& root = "/");
// The image size of an EDID block's first detailed timing descriptor; false for fewer than 128 bytes or a
// wrong checksum.
bool ReadEdidImageSize(const qzlist<uint8_t>& edid, int32_t& width, int32_t& height);

// Fills the description from etc/os-release (PRETTY_NAME; "Linux" without one) and the kernel release, and
// logs it.
void DetectOperatingSystem(const qzstring_u8& root = "/");
qzsyswin_osdescription GetOperatingSystem();
// The value of PRETTY_NAME in os-release text, its quotes and escapes undone; empty when absent.
qzstring_u8 ParseOsReleaseName(const qzlist<uint8_t>& text);
// The first three numbers of a release text ("6.1.0-13-amd64" gives 6, 1, 0); missing ones are 0.
void ParseRelease(const qzstring_u8& release, int32_t (&numbers)[3]);

// The kernel's version (major, minor, patch level) is at least the one given.
bool IsVersionAtLeast(int32_t major, int32_t minor, int32_t servicePack);
// Nothing to set up here: 1.
int32_t InitCom();
// No other version to ask for: false, outputs untouched.
bool QueryRealWindowsVersion(int32_t& major, int32_t& minor, qzstring_u8& text);
} // namespace qzsyswin

// Logs the reported and the real version; no compatibility layer misreports the version here. Always false.
bool qzsyswin_CheckCompatibilityMode();
