#pragma once
#include "core/qzstring_u8.h"
#include "core/qzsysdebug.h"

#include <cstdint>
#include <mutex>
#include <string>

// The log text written since construction, module prefixes included. Tests only.
class qztest_logcapture
{
public:
    qztest_logcapture()
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        m_Start = qzsysdebug_GetBuffer().GetLength();
    }

    std::string GetText() const
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        const qzstring_u8& buffer = qzsysdebug_GetBuffer();
        const uint64_t start = buffer.GetLength() < m_Start ? 0 : m_Start; // the buffer restarted meanwhile
        return std::string(buffer.GetData() + start, buffer.GetData() + buffer.GetLength());
    }

    bool Contains(const std::string& text) const { return GetText().find(text) != std::string::npos; }

    int Count(const std::string& text) const
    {
        const std::string all = GetText();
        int count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        {
            ++count;
        }
        return count;
    }

private:
    uint64_t m_Start = 0;
};
