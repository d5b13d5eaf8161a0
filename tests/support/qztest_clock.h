#pragma once
#include <cstdint>

// The time of a headless scripted flight: whole frames of a fixed length, so that every run sees the same times
// to the last bit. The test advances it once a frame. Tests only.
class qztest_clock
{
public:
    explicit qztest_clock(double frameTime = 1.0 / 60.0)
        : m_FrameTime(frameTime)
    {
    }

    void Advance() { ++m_Frame; }

    double GetFrameTime() const { return m_FrameTime; }

    int64_t GetFrame() const { return m_Frame; }

    // Frame count times frame length, not a running sum: no rounding drift.
    double GetTime() const { return double(m_Frame) * m_FrameTime; }

private:
    double m_FrameTime; // s
    int64_t m_Frame = 0;
};
