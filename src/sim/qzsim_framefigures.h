#pragma once
#include <cstdint>

// The frame figures of the last whole second of the shell's clock: the frame rate and the mean durations of the
// frame step, the compute step and the frame's drawing. The frame step counts each frame with the durations of
// the frame before it (the compute step and the drawing end after the frame step has run). Owned by the frame;
// render thread.
class qzsim_framefigures
{
public:
    static constexpr double kInterval = 1.0; // s

    struct second
    {
        int32_t frames = 0;
        double frame_rate = 0.0;   // frames per second
        double frame_step = 0.0;   // s, mean
        double compute_step = 0.0; // s, mean
        double render = 0.0;       // s, mean
    };

    // A frame that began at clock (s). The first call only starts the count; a clock that went back starts it
    // again. True when this frame closed a second, whose figures GetLast then holds.
    bool AddFrame(double clock, double frameStep, double computeStep, double render);
    void Reset();

    // All zero until the first second has closed.
    const second& GetLast() const { return m_Last; }

    bool HasSecond() const { return m_Last.frames > 0; }

private:
    double m_Start = -1.0; // s of the shell's clock; negative: not started
    int32_t m_Frames = 0;
    double m_FrameStep = 0.0; // s, summed over the open second
    double m_ComputeStep = 0.0;
    double m_Render = 0.0;
    second m_Last;
};
