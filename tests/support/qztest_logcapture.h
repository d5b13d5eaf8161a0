#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

// The log text written since construction, module prefixes included. Tests only, constructed and
// destroyed on the test's thread.
//
// The log keeps a 64 KiB buffer that starts over when full, so an offset taken in a long test binary
// would go stale between two writes of one line. The outermost live capture therefore empties the
// buffer first, and a capture whose text was lost anyway fails the test instead of reading the wrong text.
class qztest_logcapture
{
public:
    qztest_logcapture()
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        if (Live()++ == 0)
        {
            qzsysdebug_GetBuffer().Clear();
        }
        m_Start = qzsysdebug_GetBuffer().GetLength();
        m_Restarts = qzsysdebug_GetBufferRestarts();
    }

    ~qztest_logcapture() { --Live(); }

    qztest_logcapture(const qztest_logcapture&) = delete;
    qztest_logcapture& operator=(const qztest_logcapture&) = delete;

    std::string GetText() const
    {
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        const qzstring_u8& buffer = qzsysdebug_GetBuffer();
        if (qzsysdebug_GetBufferRestarts() != m_Restarts || buffer.GetLength() < m_Start)
        {
            ADD_FAILURE() << "the log buffer started over during the capture; its text is lost";
            return std::string();
        }
        return std::string(buffer.GetData() + m_Start, buffer.GetData() + buffer.GetLength());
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
    static int& Live()
    {
        static int live = 0; // captures alive now
        return live;
    }

    uint64_t m_Start = 0;
    uint64_t m_Restarts = 0;
};
