#pragma once
#include "file/qzmusic_player.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class qzplatform_audio;
class qzplatform_audiostream;
class qzstring_view;

// Background music: one song file at a time, decoded on a streaming thread into a streaming voice of its own
// sound engine (opened at the first song, kept for the next ones). Without an output device a song still loads
// and its time runs, silently. Positions are in 100-ns units. Owned by the music list, which calls it under its
// own lock (compute and render thread).
class qzsysmusic : public qzmusic_player
{
public:
    // Makes and opens an engine; null when no device opens.
    using engine_factory = std::function<std::shared_ptr<qzplatform_audio>()>;

    qzsysmusic(); // the default output device
    explicit qzsysmusic(engine_factory factory);
    qzsysmusic(const qzsysmusic&) = delete;
    qzsysmusic& operator=(const qzsysmusic&) = delete;
    ~qzsysmusic() override; // releases

    // Releases first, then opens and prepares path (UTF-16, handed on whole as UTF-8); a failure logs the
    // error line "'<path>' = " and the result's line, and leaves no file.
    void PlayFile(const qzstring& path) override;
    void Release() override;
    bool HasFile() const override;

    void Stop() override; // stands where it is
    void Rewind() override;
    void Pause() override;
    void Run() override;
    void SetVolume(int32_t hundredthsOfDecibel) override; // gain 10^(v/2000); -10000 and below silent
    bool GetPositions(int64_t& current, int64_t& stop) override;

    static void LogText(const qzstring_view& text); // one text under "qzsysmusic"

private:
    std::shared_ptr<qzplatform_audio> OpenEngine();

    engine_factory m_Factory;
    std::shared_ptr<qzplatform_audio> m_Engine;
    std::unique_ptr<qzplatform_audiostream> m_Stream;
    std::string m_Path; // UTF-8, for the log
    bool m_HasFile = false;
    bool m_EndLogged = false;
    double m_Gain = 1.0;
    // Without a device: the song's length and the time it has run, kept by the clock.
    int64_t m_SilentLength = 0; // 100-ns units
    int64_t m_SilentPlayed = 0; // 100-ns units before the current run
    bool m_SilentRunning = false;
    std::chrono::steady_clock::time_point m_SilentSince;
};
