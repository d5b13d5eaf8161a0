#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "extras/qz_extras_console.h"
#include "support/qztest_clock.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a scripted flight showed, played and scored, in order and stamped with the clock: the extras console's
// messages and clears (its sink while the transcript lives), the sounds a qztest_soundrecorder given this transcript
// played and stopped, and the scores the test notes. Dump gives a stable text, so two runs compare byte for byte.
// Tests only.
class qztest_transcript
{
public:
    struct entry
    {
        double time = 0.0; // s, the clock's
        std::string kind;  // "console", "clear", "play", "stop" or "score"
        std::string text;  // message, sound name or score
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        double seconds = 0.0; // how long a message shows
        int32_t pilot = 0;
        bool loop = false;
        double speed = 0.0;
        double volume = 0.0;
    };

    explicit qztest_transcript(const qztest_clock& clock)
        : m_Clock(clock)
    {
        qz_extras_console::SetSink({&OnShow, &OnClear, this});
    }

    ~qztest_transcript() { qz_extras_console::SetSink({}); }

    qztest_transcript(const qztest_transcript&) = delete;
    qztest_transcript& operator=(const qztest_transcript&) = delete;

    void Score(const std::string& text) { entries.push_back({m_Clock.GetTime(), "score", text}); }

    void Sound(const std::string& what, const std::string& name, bool loop, double speed, double volume)
    {
        entry e{m_Clock.GetTime(), what, name};
        e.loop = loop;
        e.speed = speed;
        e.volume = volume;
        entries.push_back(e);
    }

    // One line an entry.
    std::string Dump() const
    {
        std::string out;
        char line[160];
        for (const entry& e : entries)
        {
            if (e.kind == "console")
            {
                std::snprintf(line, sizeof(line), "%.4f console pilot=%d rgba=%.3f,%.3f,%.3f,%.3f seconds=%.2f", e.time,
                              int(e.pilot), double(e.colour[0]), double(e.colour[1]), double(e.colour[2]),
                              double(e.colour[3]), e.seconds);
            }
            else if (e.kind == "play")
            {
                std::snprintf(line, sizeof(line), "%.4f play loop=%d speed=%.3f volume=%.3f", e.time, int(e.loop),
                              e.speed, e.volume);
            }
            else
            {
                std::snprintf(line, sizeof(line), "%.4f %s", e.time, e.kind.c_str());
            }
            out += line;
            out += e.text.empty() ? "" : " " + e.text;
            out += '\n';
        }
        return out;
    }

    std::vector<entry> entries;

private:
    static void OnShow(void* context, const qzstring& text, const float colour[4], double seconds, int32_t pilot)
    {
        qztest_transcript& self = *static_cast<qztest_transcript*>(context);
        const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
        entry e{self.m_Clock.GetTime(), "console", std::string(bytes.GetData(), bytes.GetLength())};
        for (int i = 0; i < 4; ++i)
        {
            e.colour[i] = colour[i];
        }
        e.seconds = seconds;
        e.pilot = pilot;
        self.entries.push_back(e);
    }

    static void OnClear(void* context)
    {
        qztest_transcript& self = *static_cast<qztest_transcript*>(context);
        self.entries.push_back({self.m_Clock.GetTime(), "clear", std::string()});
    }

    const qztest_clock& m_Clock;
};
