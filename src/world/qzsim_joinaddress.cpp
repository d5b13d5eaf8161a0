#include "world/qzsim_joinaddress.h"

#include "core/strings/qzstring.h"
#include "core/strings/qztextform.h"

#include <atomic>
#include <limits>

namespace
{
std::atomic<uint32_t> s_Numbers[4] = {0, 0, 0, 0};
std::atomic<int32_t> s_Port = 0;

// A decimal number at the start of the text as a 32-bit value: a minus sign wraps it modulo 2^32, anything
// else beyond 32 bits saturates.
uint32_t ReadNumber(const qzstring& text)
{
    uint64_t position = 0;
    const uint64_t value = qzstring_ParseUInt64(text, position);
    constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
    if (value <= kMax32)
    {
        return uint32_t(value);
    }
    // strtoull negates a signed number in 64 bits; a small negated number keeps its low 32 bits.
    if (value >= std::numeric_limits<uint64_t>::max() - kMax32)
    {
        return uint32_t(value);
    }
    return uint32_t(kMax32);
}

int64_t FindLastDot(const qzstring& text)
{
    for (uint64_t i = text.GetLength(); i > 0; --i)
    {
        if (text.GetData()[i - 1] == u'.')
        {
            return int64_t(i - 1);
        }
    }
    return -1;
}
} // namespace

namespace qzsim
{
void SetJoinAddress(const qzstring& address, int32_t port)
{
    s_Port.store(port, std::memory_order_relaxed);
    qzstring remaining(address); // our own copy: the caller's text may be the dialog's, which changes
    for (int index = 3; index >= 1; --index)
    {
        const int64_t dot = FindLastDot(remaining);
        if (dot < 0)
        {
            // Without a dot the text stays, so the next number is read from it again.
            s_Numbers[index].store(ReadNumber(remaining), std::memory_order_relaxed);
            continue;
        }
        s_Numbers[index].store(ReadNumber(remaining.SubstringFrom(uint64_t(dot) + 1)), std::memory_order_relaxed);
        if (dot > 0)
        {
            remaining.GetSubstring(0, uint64_t(dot) - 1, remaining);
        }
        else
        {
            remaining = qzstring(); // a dot at the very start leaves nothing
        }
    }
    s_Numbers[0].store(ReadNumber(remaining), std::memory_order_relaxed);
}

uint32_t GetJoinAddressNumber(int index)
{
    return index >= 0 && index < 4 ? s_Numbers[index].load(std::memory_order_relaxed) : 0u;
}

int32_t GetJoinPort()
{
    return s_Port.load(std::memory_order_relaxed);
}
} // namespace qzsim
