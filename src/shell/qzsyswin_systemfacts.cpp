#include "shell/qzsyswin_systemfacts.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "platform/qzplatform_system.h"

#include <mutex>

namespace
{
constexpr uint64_t kEdidMax = 1024;
constexpr uint64_t kTextMax = 65536;

std::mutex& DescriptionMutex()
{
    static std::mutex mutex;
    return mutex;
}

qzsyswin_osdescription& Description()
{
    static qzsyswin_osdescription description;
    return description;
}

qzstring_u8 Concat(const qzstring_u8& a, const char* b)
{
    qzstring_u8 result = a;
    result.Append(qzstring_u8::ConstructFromCString(b));
    return result;
}

qzstring_u8 ToBytes(const qzstring_path& path)
{
    qzstring_u8 result;
    for (uint64_t i = 0; i < path.GetLength(); ++i)
    {
        const char16_t unit = path.GetData()[i];
        const char c = unit < 128 ? static_cast<char>(unit) : '?';
        result.AppendChars(1, &c);
    }
    return result;
}

bool IsConnected(const qzstring_u8& output)
{
    qzlist<uint8_t> status;
    if (!qzplatform_system::ReadFileToEnd(Concat(output, "/status"), status, 64))
    {
        return false;
    }
    static const char kConnected[] = "connected";
    const uint64_t length = sizeof(kConnected) - 1;
    if (status.GetCount() < length)
    {
        return false;
    }
    for (uint64_t i = 0; i < length; ++i)
    {
        if (status[i] != static_cast<uint8_t>(kConnected[i]))
        {
            return false;
        }
    }
    return status.GetCount() == length || status[length] == '\n';
}

// Undoes the shell-style quoting os-release allows: "..." with backslash escapes, or '...'.
qzstring_u8 Unquote(const char* value, uint64_t length)
{
    qzstring_u8 result;
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0])
    {
        const bool doubleQuoted = value[0] == '"';
        for (uint64_t i = 1; i + 1 < length; ++i)
        {
            if (doubleQuoted && value[i] == '\\' && i + 2 < length)
            {
                ++i;
            }
            result.AppendChars(1, &value[i]);
        }
        return result;
    }
    result.AppendChars(length, value);
    return result;
}
} // namespace

namespace qzsyswin
{
bool ReadEdidImageSize(const qzlist<uint8_t>& edid, int32_t& width, int32_t& height)
{
    if (edid.GetCount() < 128)
    {
        return false;
    }
    uint8_t sum = 0;
    for (uint64_t i = 0; i < 128; ++i)
    {
        sum = static_cast<uint8_t>(sum + edid[i]);
    }
    if (sum != 0)
    {
        return false;
    }
    width = ((edid[68] & 0xF0) * 16) + edid[66];
    height = ((edid[68] & 0x0F) * 256) + edid[67];
    return true;
}

void GetMonitorPhysicalSize(double (&size)[2], const qzstring_u8& root)
{
    size[0] = 0.0;
    size[1] = 0.0;
    const qzstring_u8 drm = Concat(root, "sys/class/drm/");
    qzlist<qzstring_path> outputs;
    qzsysfile_ListFolders(outputs, qzstring_path::ConstructFromBytes(Concat(drm, "card*-*")));
    bool known = false;
    int32_t width = 0;
    int32_t height = 0;
    for (const qzstring_path& name : outputs)
    {
        qzstring_u8 output = drm;
        output.Append(ToBytes(name));
        if (!IsConnected(output))
        {
            continue;
        }
        qzlist<uint8_t> edid;
        known = qzplatform_system::ReadFileToEnd(Concat(output, "/edid"), edid, kEdidMax) &&
                ReadEdidImageSize(edid, width, height);
    }
    if (!known)
    {
        return;
    }
    if (width < 200 || width > 3000 || height < 100 || height > 3000)
    {
        qzsysdebug::Debug(false, "qzsyswin", "bogus monitor size = %u %u\n", width, height);
        return;
    }
    qzsysdebug::Debug(false, "qzsyswin", "monitor size = %u %u\n", width, height);
    size[0] = width;
    size[1] = height;
}

qzstring_u8 ParseOsReleaseName(const qzlist<uint8_t>& text)
{
    static const char kKey[] = "PRETTY_NAME=";
    const uint64_t keyLength = sizeof(kKey) - 1;
    const char* data = reinterpret_cast<const char*>(text.data);
    uint64_t start = 0;
    while (start < text.GetCount())
    {
        uint64_t end = start;
        while (end < text.GetCount() && data[end] != '\n')
        {
            ++end;
        }
        uint64_t lineEnd = end;
        if (lineEnd > start && data[lineEnd - 1] == '\r')
        {
            --lineEnd;
        }
        bool matches = lineEnd - start >= keyLength;
        for (uint64_t i = 0; matches && i < keyLength; ++i)
        {
            matches = data[start + i] == kKey[i];
        }
        if (matches)
        {
            return Unquote(data + start + keyLength, lineEnd - start - keyLength);
        }
        start = end + 1;
    }
    return qzstring_u8();
}

void ParseRelease(const qzstring_u8& release, int32_t (&numbers)[3])
{
    numbers[0] = numbers[1] = numbers[2] = 0;
    uint64_t i = 0;
    for (int n = 0; n < 3; ++n)
    {
        if (i >= release.GetLength() || release.GetData()[i] < '0' || release.GetData()[i] > '9')
        {
            return;
        }
        int64_t value = 0;
        for (; i < release.GetLength() && release.GetData()[i] >= '0' && release.GetData()[i] <= '9'; ++i)
        {
            value = value < 100000 ? value * 10 + (release.GetData()[i] - '0') : value;
        }
        numbers[n] = static_cast<int32_t>(value);
        if (i >= release.GetLength() || release.GetData()[i] != '.')
        {
            return;
        }
        ++i;
    }
}

void DetectOperatingSystem(const qzstring_u8& root)
{
    qzstring_u8 name;
    const char* const files[] = {"etc/os-release", "usr/lib/os-release"};
    for (const char* file : files)
    {
        qzlist<uint8_t> text;
        if (qzplatform_system::ReadFileToEnd(Concat(root, file), text, kTextMax))
        {
            name = ParseOsReleaseName(text);
            break;
        }
    }
    if (name.GetLength() == 0)
    {
        name = "Linux";
    }
    int32_t numbers[3] = {};
    ParseRelease(qzplatform_system::GetKernelRelease(), numbers);
    {
        std::lock_guard<std::mutex> lock(DescriptionMutex());
        Description().name = name;
        Description().major = numbers[0];
        Description().minor = numbers[1];
    }
    qzsysdebug::Debug(false, "qzsyswin", "operating system (%u.%u)= %s\n", numbers[0], numbers[1], name);
}

qzsyswin_osdescription GetOperatingSystem()
{
    std::lock_guard<std::mutex> lock(DescriptionMutex());
    return Description();
}

bool IsVersionAtLeast(int32_t major, int32_t minor, int32_t servicePack)
{
    int32_t numbers[3] = {};
    ParseRelease(qzplatform_system::GetKernelRelease(), numbers);
    const int32_t wanted[3] = {major, minor, servicePack};
    for (int i = 0; i < 3; ++i)
    {
        if (numbers[i] != wanted[i])
        {
            return numbers[i] > wanted[i];
        }
    }
    return true;
}

int32_t InitCom()
{
    return 1;
}

bool QueryRealWindowsVersion(int32_t&, int32_t&, qzstring_u8&)
{
    return false;
}
} // namespace qzsyswin

bool qzsyswin_CheckCompatibilityMode()
{
    const qzsyswin_osdescription reported = qzsyswin::GetOperatingSystem();
    int32_t realMajor = -1;
    int32_t realMinor = -1;
    qzstring_u8 text = "none";
    // The real version is never known here, so no comparison can find a misreported one.
    qzsyswin::QueryRealWindowsVersion(realMajor, realMinor, text);
    qzsysdebug::Debug(false, "qzsyswin",
                      "checking if running in windows compatibility mode:  (reported=%u.%u)  (real=%u.%u '%s')\n",
                      static_cast<uint32_t>(reported.major), static_cast<uint32_t>(reported.minor),
                      static_cast<uint32_t>(realMajor), static_cast<uint32_t>(realMinor), text);
    return false;
}
