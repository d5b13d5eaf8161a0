#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>

class qzstring;
class qzstring_path;
class qzstring_u8;
class qzstring_view;
struct qzvector2d;
struct qzvector2f;
struct qzvector3d;
struct qzvector3f;
struct qzvector4d;
struct qzvector4f;

// The typed argument record of one log call, built on the caller's stack. Entries follow the
// conversions of the format in order; an unfilled entry is kind 0 with value 0 and prints "0".
// Address kinds point at the caller's objects, which are read before the log call returns.
struct qzsysdebug_parameters
{
    // clang-format off
    enum Kind : uint8_t
    {
        kInt64 = 0,      // value: the integer
        kUInt64 = 1,     // value: the integer
        kFloat = 2,      // address
        kDouble = 3,     // address
        kUInt8 = 4,      // value: the low byte
        kVector2d = 5,   // address of 2 doubles
        kVector3d = 6,   // address of 3 doubles
        kVector4d = 7,   // address of 4 doubles
        kVector2f = 8,   // address of 2 floats
        kVector3f = 9,   // address of 3 floats
        kVector4f = 10,  // address of 4 floats
        kView = 11,      // address of a qzstring_view
        kString = 12,    // address of a qzstring; units above 255 print "?"
        kBytes = 13,     // address of a qzstring_u8
        kChars = 14,     // address of the first character; length = count
        kPath = 15,      // address of a qzstring_path; the low byte of each unit
        kCString = 16,   // address of a zero-terminated text, or of length characters when length > 0
    };

    // clang-format on

    static constexpr uint32_t kMaxEntries = 12;

    struct entry
    {
        uint64_t value = 0; // the value (kinds 0, 1, 4) or the address of the value
        int32_t length = 0; // characters for kinds 14 and 16
        uint8_t kind = kInt64;
    };

    // Fills one entry per argument, in order. Address kinds point at the arguments themselves, so
    // the record is used within the expression that made it (as the one-line Debug form does).
    template <typename... Args> static qzsysdebug_parameters Make(const Args&... args)
    {
        static_assert(sizeof...(Args) <= kMaxEntries, "a log call takes at most 12 arguments");
        qzsysdebug_parameters parameters;
        (parameters.Add(args), ...);
        return parameters;
    }

    template <typename T> void Add(const T& value)
    {
        if constexpr (std::is_enum_v<T>)
        {
            Add(static_cast<std::underlying_type_t<T>>(value));
        }
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            Set(kUInt8, value);
        }
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        {
            Set(kInt64, uint64_t(int64_t(value)));
        }
        else if constexpr (std::is_integral_v<T>)
        {
            Set(kUInt64, uint64_t(value));
        }
        else
        {
            static_assert(std::is_integral_v<T>, "no log kind for this argument type");
        }
    }

    void Add(const float& value) { SetAddress(kFloat, &value); }

    void Add(const double& value) { SetAddress(kDouble, &value); }

    void Add(const qzvector2d& value) { SetAddress(kVector2d, &value); }

    void Add(const qzvector3d& value) { SetAddress(kVector3d, &value); }

    void Add(const qzvector4d& value) { SetAddress(kVector4d, &value); }

    void Add(const qzvector2f& value) { SetAddress(kVector2f, &value); }

    void Add(const qzvector3f& value) { SetAddress(kVector3f, &value); }

    void Add(const qzvector4f& value) { SetAddress(kVector4f, &value); }

    void Add(const qzstring_view& value) { SetAddress(kView, &value); }

    void Add(const qzstring& value) { SetAddress(kString, &value); }

    void Add(const qzstring_u8& value) { SetAddress(kBytes, &value); }

    void Add(const qzstring_path& value) { SetAddress(kPath, &value); }

    void Add(const char* value) { SetAddress(kCString, value); }

    void Add(char* value) { SetAddress(kCString, value); }

    void Add(const std::string_view& value) { SetAddress(kChars, value.data(), int32_t(value.size())); }

    uint32_t count = 0; // informative only; expansion does not read it
    entry entries[kMaxEntries] = {};

private:
    void Set(uint8_t kind, uint64_t value)
    {
        if (count < kMaxEntries)
        {
            entries[count] = {value, 0, kind};
            ++count;
        }
    }

    void SetAddress(uint8_t kind, const void* address, int32_t length = 0)
    {
        if (count < kMaxEntries)
        {
            entries[count] = {uint64_t(reinterpret_cast<uintptr_t>(address)), length, kind};
            ++count;
        }
    }
};
