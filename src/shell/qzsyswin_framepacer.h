#pragma once
#include <cstdint>
#include <limits>

// The render thread's frame timing: the frame time handed to the front end and the frame-rate limiter. Times are
// seconds since program start. The clock, the wait step and the sleep are functions so that tests can drive them.
// Render thread only.
class qzsyswin_framepacer
{
public:
    using clock = double (*)();
    using yield = void (*)();
    using sleep = void (*)(double seconds);

    static constexpr double kLongestFrame = 0.2;  // s; a longer stall is not flown through in one step
    static constexpr int32_t kLowestLimit = 30;   // frames per second; lower limits do not limit
    static constexpr double kSleepMargin = 0.001; // s; how late a sleep may wake on a loaded machine

    // rest null: the limiter only yields, keeping a core busy.
    qzsyswin_framepacer(clock now, yield wait, sleep rest = nullptr);

    // The time since the previous frame, clamped to 0 ... 0.2 s; 0 for the first frame.
    double TakeFrameTime(double now);
    // With a limit of 30 or more, waits until 1 / limit has passed since the end of the previous limited wait:
    // sleeps to within kSleepMargin of that time, then spins on the wait step; a lower limit returns at once.
    void Limit(int32_t framesPerSecond);

private:
    clock m_Now;
    yield m_Wait;
    sleep m_Sleep;
    double m_PreviousFrame = std::numeric_limits<double>::max(); // s
    double m_PreviousLimited = -1.0;                             // s
};
