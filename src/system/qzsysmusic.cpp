/*
 * Plays one song file at a time and reports its position, with a clock standing in when no audio
 * device or stream can be had. PlayFile opens the decoder and hands it to a stream on a shared
 * engine; Run then starts it, and Pause, Rewind and Release act on it. A null m_Stream while
 * m_HasFile is set marks the silent mode, in which the m_Silent members carry the time. The class
 * takes no lock itself, so calls must not overlap.
 */
#include "system/qzsysmusic.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile_utf8.h"
#include "platform/qzplatform_audio.h"
#include "platform/qzplatform_audiostream.h"
#include "platform/qzplatform_songdecoder.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int64_t kMusicUnitsPerSecond = 10000000; // 100-ns units
constexpr int32_t kMusicSilence = -10000;          // hundredths of a decibel

// An engine that fails to open is dropped here, so callers get either an open engine or null.
std::shared_ptr<qzplatform_audio> OpenDefaultMusicEngine()
{
    auto engine = std::make_shared<qzplatform_audio>();
    return engine->Open() == 0 ? engine : nullptr;
}

// Each text ends the log line that PlayFile starts with the path, hence the line break in every
// one. Results without a text of their own share the last one.
qzstring_view MusicResultText(qzplatform_songdecoder::result result)
{
    switch (result)
    {
    case qzplatform_songdecoder::result::not_found:
        return "an object or name was not found\n";
    case qzplatform_songdecoder::result::unrecognised:
        return "media type of this file not recognized\n";
    case qzplatform_songdecoder::result::malformed:
        return "file format invalid\n";
    case qzplatform_songdecoder::result::unsupported:
        return "format is not supported\n";
    default:
        return "render file failed\n";
    }
}

// At 44100 frames a second, 66150 frames are 1 whole second (10000000) plus 22050 left over
// (5000000), together 15000000. A rate of 0 gives 0 instead of a division by zero.
int64_t MusicUnits(int64_t frames, uint32_t rate)
{
    if (rate == 0)
    {
        return 0;
    }
    // Whole seconds first, so that long songs do not overflow.
    return frames / rate * kMusicUnitsPerSecond + frames % rate * kMusicUnitsPerSecond / rate;
}
} // namespace

qzsysmusic::qzsysmusic()
    : m_Factory(&OpenDefaultMusicEngine)
{
}

qzsysmusic::qzsysmusic(engine_factory factory)
    : m_Factory(std::move(factory))
{
}

qzsysmusic::~qzsysmusic()
{
    Release();
}

void qzsysmusic::LogText(const qzstring_view& text)
{
    qzsysdebug::Debug(false, "qzsysmusic", text);
}

// A failed opening leaves m_Engine null, so the next song tries the factory again; once opened,
// the engine is reused.
std::shared_ptr<qzplatform_audio> qzsysmusic::OpenEngine()
{
    if (m_Engine == nullptr && m_Factory)
    {
        m_Engine = m_Factory();
    }
    return m_Engine;
}

void qzsysmusic::PlayFile(const qzstring& path)
{
    Release();
    m_Path.clear();
    qzstring_EncodeUtf8(path.GetData(), path.GetLength(), m_Path);
    auto decoder = std::make_unique<qzplatform_songdecoder>();
    const qzplatform_songdecoder::result opened = decoder->Open(m_Path);
    if (opened != qzplatform_songdecoder::result::ok)
    {
        qzsysdebug::Debug(true, "qzsysmusic", "'%s' = ", m_Path.c_str());
        LogText(MusicResultText(opened));
        return;
    }
    // Length and rate are read now because the decoder is moved into the stream below, and the
    // silent mode still needs them if that stream turns out not to be ready.
    const int64_t frames = decoder->GetFrames();
    const uint32_t rate = decoder->GetRate();
    m_HasFile = true;
    m_EndLogged = false;
    m_Gain = 1.0;
    std::shared_ptr<qzplatform_audio> engine = OpenEngine();
    if (engine != nullptr)
    {
        m_Stream = std::make_unique<qzplatform_audiostream>(engine, std::move(decoder));
        if (m_Stream->IsReady())
        {
            return;
        }
        // The null stream is what switches Run, Pause and GetPositions to the clock.
        m_Stream.reset();
    }
    // The song is loaded all the same and its time runs, so the music list goes on to the next one in time.
    qzsysdebug::Debug(true, "qzsysmusic", "'%s' = ", m_Path.c_str());
    LogText("audio was not rendered\n");
    m_SilentLength = MusicUnits(frames, rate);
    m_SilentPlayed = 0;
    m_SilentRunning = false;
}

// Leaves the engine open for the next song. Without a file there is nothing to undo, so repeated
// calls do no harm.
void qzsysmusic::Release()
{
    if (!m_HasFile)
    {
        return;
    }
    // The stream's thread ends before its voice and decoder go.
    m_Stream.reset();
    m_HasFile = false;
    m_SilentLength = 0;
    m_SilentPlayed = 0;
    m_SilentRunning = false;
}

bool qzsysmusic::HasFile() const
{
    return m_HasFile;
}

// Keeps the position, so a later Run goes on from there; starting over takes Rewind as well.
void qzsysmusic::Stop()
{
    Pause();
}

void qzsysmusic::Rewind()
{
    if (m_Stream != nullptr)
    {
        m_Stream->Seek(0);
        // A song played again may log its early end again.
        m_EndLogged = false;
    }
    m_SilentPlayed = 0;
    // A silent song that is running keeps running; without a new start time the clock would count
    // the time before the rewind again.
    m_SilentSince = std::chrono::steady_clock::now();
}

void qzsysmusic::Pause()
{
    if (m_Stream != nullptr)
    {
        m_Stream->Pause();
    }
    if (m_SilentRunning)
    {
        int64_t current = 0;
        int64_t stop = 0;
        // Must come before the flag is cleared, since GetPositions adds the current run only while
        // it is set. With 20000000 units played before and a run of 1.5 s, 35000000 are kept.
        GetPositions(current, stop);
        m_SilentPlayed = current;
        m_SilentRunning = false;
    }
}

void qzsysmusic::Run()
{
    if (m_Stream != nullptr)
    {
        m_Stream->Play();
    }
    else if (m_HasFile && !m_SilentRunning)
    {
        m_SilentRunning = true;
        m_SilentSince = std::chrono::steady_clock::now();
    }
}

void qzsysmusic::SetVolume(int32_t hundredthsOfDecibel)
{
    // 2000 is 20 decibels in hundredths: -2000 gives a gain of 0.1 and 0 gives 1.0. At the lower
    // limit the formula would still leave 0.00001, so silence is set outright.
    m_Gain = hundredthsOfDecibel <= kMusicSilence ? 0.0 : std::pow(10.0, double(hundredthsOfDecibel) / 2000.0);
    if (m_Stream != nullptr)
    {
        m_Stream->SetGain(m_Gain);
    }
}

// Both values are 0 and the result is false without a file. This call is also where an early end
// of decoding is noticed and logged.
bool qzsysmusic::GetPositions(int64_t& current, int64_t& stop)
{
    current = 0;
    stop = 0;
    if (!m_HasFile)
    {
        return false;
    }
    if (m_Stream == nullptr)
    {
        int64_t played = m_SilentPlayed;
        if (m_SilentRunning)
        {
            const auto ran = std::chrono::steady_clock::now() - m_SilentSince;
            played += std::chrono::duration_cast<std::chrono::nanoseconds>(ran).count() / 100;
        }
        stop = m_SilentLength;
        // The clock runs on past the end, so the position is held at the length; a caller can tell
        // the end by current reaching stop.
        current = std::min(played, m_SilentLength);
        return true;
    }
    int64_t frames = 0;
    int64_t length = 0;
    m_Stream->GetPositions(frames, length);
    const uint32_t rate = m_Stream->GetRate();
    current = MusicUnits(frames, rate);
    stop = MusicUnits(length, rate);
    std::string failure;
    if (!m_EndLogged && m_Stream->HasEndedEarly(failure))
    {
        // Set before logging, so repeated position queries write the line once until a rewind or a
        // new song.
        m_EndLogged = true;
        qzsysdebug::Debug(false, "qzsysmusic", "'%s' ends after %.3f s: decoding stopped (%s)\n", m_Path.c_str(),
                          double(stop) / double(kMusicUnitsPerSecond), failure.c_str());
    }
    return true;
}
