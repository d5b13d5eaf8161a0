#pragma once
#include <cstdint>

class qzstring;

// Where the contests' and trainers' console messages go: the simulator's console window, or a sink that tests
// install to keep a transcript. Render thread only.
class qz_extras_console
{
public:
    struct sink
    {
        void (*show)(void* context, const qzstring& text, const float colour[4], double seconds,
                     int32_t pilot) = nullptr;
        void (*clear)(void* context) = nullptr;
        void* context = nullptr;
    };

    // Shows the text for the given seconds (contest messages last 6 s), prefixed "Player n: " while two pilots fly.
    static void Show(const qzstring& text, const float colour[4], double seconds, int32_t pilot);
    static void Clear();

    // A sink with both functions set replaces the console; any other restores it.
    static void SetSink(const sink& replacement);
};
