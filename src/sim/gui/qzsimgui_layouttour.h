#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Under the test switch's layout mode: opens every in-flight window in turn (each settings tab and set-up wizard
// step on its own), waits until no window fades any more, so that the window log has judged the opened one whole,
// saves a screenshot of it (the program's own, into the user folder), closes it and at the end asks the program to
// quit. Each stop is logged as "test layout tour step=<name>" before it opens. Render thread.
class qzsimgui_layouttour
{
public:
    // Frames are counted, never timed: a slow machine gets as many. A fade takes a few frames at a low rate.
    static constexpr int32_t kMaxFramesPerStop = 200;
    static constexpr int32_t kSettleFrames = 3; // frames without a fade, for the layout to settle

    struct stop
    {
        std::string name;
        std::function<void()> open;
        std::function<void()> close;
        std::function<bool()> shown; // whether the stop's window shows; null for a stop without one
    };

    // The program's windows, built from the GUI's slots and hooks.
    static std::vector<stop> ProgramStops();

    explicit qzsimgui_layouttour(std::vector<stop> stops);

    // Once per frame after the window log; returns true on the frame the tour ends.
    bool Step();

    bool IsDone() const { return m_Next > m_Stops.size(); }

private:
    std::vector<stop> m_Stops;
    size_t m_Next = 0;         // the stop to open next; Stops.size() + 1 once ended
    int32_t m_Frames = 0;      // frames since the current stop opened
    int32_t m_StillFrames = 0; // frames in a row in which no shown window's opacity changed
    std::vector<float> m_Opacities;
    bool m_Shot = false;      // the current stop's screenshot was asked for
    int32_t m_ShotFrames = 0; // frames since
    bool m_Open = false;
};
