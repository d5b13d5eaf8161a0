/*
 * Streams decoded 16-bit song data through a small ring of OpenAL buffers queued on one source. A
 * pump step takes back the buffers that have played, refills them from the decoder and restarts
 * the source if it should be playing; the worker thread runs that step on a timer, and Play, Seek
 * and GetPositions run it directly. m_Mutex guards the decoder, the queue and the frame counters,
 * and is taken before the engine's own lock, which WithContext holds. Methods ending in Locked
 * expect m_Mutex to be held already.
 */
#include "platform/qzplatform_audiostream.h"

#include "platform/qzplatform_audio.h"
#include "platform/qzplatform_songdecoder.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// Often enough that four buffers of 0.19 s never run dry, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kStreamPumpInterval(20);
} // namespace

qzplatform_audiostream::qzplatform_audiostream(std::shared_ptr<qzplatform_audio> engine,
                                               std::unique_ptr<qzplatform_songdecoder> decoder)
    : m_Engine(std::move(engine))
    , m_Decoder(std::move(decoder))
{
    if (m_Engine == nullptr || m_Decoder == nullptr || !m_Decoder->IsOpen())
    {
        // m_Source stays 0 and no thread starts, so IsReady reports false and later calls leave
        // the source alone.
        return;
    }
    m_Rate = m_Decoder->GetRate();
    m_Channels = m_Decoder->GetChannels();
    m_Format = m_Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    m_Length = m_Decoder->GetFrames();
    m_Scratch.resize(size_t(kBufferFrames) * m_Channels);
    m_Engine->WithContext(
        [this]
        {
            // OpenAL keeps an error until it is read, so an old one is cleared here; otherwise the
            // check below could blame alGenSources for it.
            alGetError();
            ALuint source = 0;
            alGenSources(1, &source);
            if (alGetError() != AL_NO_ERROR)
            {
                return;
            }
            ALuint buffers[kBuffers] = {};
            alGenBuffers(ALsizei(kBuffers), buffers);
            if (alGetError() != AL_NO_ERROR)
            {
                // m_Source is assigned only once both source and buffers exist, so this half-made
                // source must be deleted here: the destructor would not know of it.
                alDeleteSources(1, &source);
                return;
            }
            // Music sits on the listener, unattenuated: a mono song is heard in the middle.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            m_Source = source;
            for (uint32_t i = 0; i < kBuffers; ++i)
            {
                m_Buffers[i] = buffers[i];
            }
        });
    // Also true when the engine is closed, since WithContext then never runs the body.
    if (m_Source == 0)
    {
        return;
    }
    for (uint32_t i = 0; i < kBuffers; ++i)
    {
        m_Free.push_back(i);
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The queue is filled before the thread exists, so the first Play has data at once.
        FillLocked();
    }
    // Started last, because Run uses the members set up above.
    m_Thread = std::thread(&qzplatform_audiostream::Run, this);
}

qzplatform_audiostream::~qzplatform_audiostream()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
    {
        // The thread must be gone before the source is deleted, as a pump in progress still uses
        // it; after the join m_Mutex is no longer needed.
        m_Thread.join();
    }
    if (m_Source != 0)
    {
        m_Engine->WithContext(
            [this]
            {
                ALuint source = m_Source;
                alSourceStop(source);
                // OpenAL refuses to delete a buffer that is still attached to a source, so the
                // queue is detached first.
                alSourcei(source, AL_BUFFER, 0);
                alDeleteSources(1, &source);
                ALuint buffers[kBuffers] = {};
                for (uint32_t i = 0; i < kBuffers; ++i)
                {
                    buffers[i] = m_Buffers[i];
                }
                alDeleteBuffers(ALsizei(kBuffers), buffers);
            });
    }
}

void qzplatform_audiostream::Run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_WakeMutex);
            // True means m_Stop was set, false means the interval passed and a pump is due. The
            // notify cuts the wait short, so destruction need not sit it out.
            if (m_Wake.wait_for(lock, kStreamPumpInterval, [this] { return m_Stop; }))
            {
                return;
            }
        }
        // Runs with m_WakeMutex released, so the destructor can set m_Stop while a long decode is
        // under way.
        Pump();
    }
}

void qzplatform_audiostream::Pump()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PumpLocked();
}

void qzplatform_audiostream::PumpLocked()
{
    if (m_Source == 0)
    {
        return;
    }
    m_Engine->WithContext(
        [this]
        {
            ALint processed = 0;
            // Played buffers must leave the queue before any restart, since a stopped source
            // starts again from the head of its queue and would repeat them.
            alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
            for (; processed > 0; --processed)
            {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_Source, 1, &buffer);
                for (uint32_t i = 0; i < kBuffers; ++i)
                {
                    if (m_Buffers[i] == buffer)
                    {
                        // The base moves by the frames this buffer really held, as the song's last
                        // buffer may be shorter than kBufferFrames.
                        m_Base += m_BufferFrames[i];
                        m_BufferFrames[i] = 0;
                        m_Free.push_back(i);
                    }
                }
            }
        });
    // Called outside the body above because it enters WithContext itself, which a body must not
    // do. It also runs while paused, keeping the queue full.
    FillLocked();
    if (!m_Playing)
    {
        return;
    }
    // A source that ran dry while the thread was held up stops by itself; it goes on once it has buffers again.
    m_Engine->WithContext(
        [this]
        {
            ALint state = AL_STOPPED;
            ALint queued = 0;
            alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
            alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
            // Covers a new, paused or dry source alike; with nothing queued there is nothing to
            // start.
            if (state != AL_PLAYING && queued > 0)
            {
                alSourcePlay(m_Source);
            }
        });
}

void qzplatform_audiostream::FillLocked()
{
    while (!m_Free.empty() && !m_DecoderDone)
    {
        int64_t frames = 0;
        while (frames < int64_t(kBufferFrames))
        {
            // The decoder may return less than asked, so reading goes on until the buffer is full.
            // After 3000 frames of stereo the next read writes at sample 6000 and asks for 5192
            // frames.
            const int64_t got =
                m_Decoder->Read(m_Scratch.data() + size_t(frames) * m_Channels, int64_t(kBufferFrames) - frames);
            if (got <= 0)
            {
                m_DecoderDone = true;
                break;
            }
            frames += got;
        }
        m_Decoded += frames;
        if (m_DecoderDone)
        {
            // The song ends where decoding ended, whatever the file declared.
            m_EndedEarly = m_Decoded < m_Length;
            m_Length = m_Decoded;
        }
        else if (m_Decoded > m_Length)
        {
            m_Length = m_Decoded;
        }
        // Decoding ended exactly on a buffer boundary, so there is no empty buffer to queue.
        if (frames == 0)
        {
            break;
        }
        const uint32_t slot = m_Free.back();
        bool queued = false;
        m_Engine->WithContext(
            [&]
            {
                alGetError();
                // The size is in bytes: a full stereo buffer is 8192 * 2 * 2 = 32768.
                alBufferData(m_Buffers[slot], ALenum(m_Format), m_Scratch.data(),
                             ALsizei(frames * int64_t(m_Channels) * int64_t(sizeof(int16_t))), ALsizei(m_Rate));
                alSourceQueueBuffers(m_Source, 1, &m_Buffers[slot]);
                queued = alGetError() == AL_NO_ERROR;
            });
        if (!queued)
        {
            // The engine is gone or refuses the data: the song ends here rather than spin.
            m_DecoderDone = true;
            // The refused frames will never be heard, so the length falls back to the last frame
            // queued. The slot is still in m_Free, as it is popped only on success.
            m_Decoded -= frames;
            m_Length = m_Decoded;
            break;
        }
        m_Free.pop_back();
        m_BufferFrames[slot] = frames;
    }
}

void qzplatform_audiostream::Play()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Playing = true;
    PumpLocked();
}

void qzplatform_audiostream::Pause()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cleared under the lock, or the next pump would start the source again.
    m_Playing = false;
    if (m_Source != 0)
    {
        m_Engine->WithContext(
            [this]
            {
                ALint state = AL_STOPPED;
                alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
                if (state == AL_PLAYING)
                {
                    alSourcePause(m_Source);
                }
            });
    }
}

void qzplatform_audiostream::Seek(int64_t frame)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Source == 0)
    {
        return;
    }
    m_Engine->WithContext(
        [this]
        {
            alSourceStop(m_Source);
            // Detaching drops the whole queue at once, which OpenAL allows only on a source that
            // is not playing; that is why every slot can be marked free below.
            alSourcei(m_Source, AL_BUFFER, 0);
        });
    m_Free.clear();
    for (uint32_t i = 0; i < kBuffers; ++i)
    {
        m_BufferFrames[i] = 0;
        m_Free.push_back(i);
    }
    const int64_t to = std::clamp<int64_t>(frame, 0, m_Decoder->GetFrames());
    const bool moved = m_Decoder->Seek(to);
    // If the decoder refuses the seek, counting goes on from the frame it had reached.
    m_Base = moved ? to : m_Decoded;
    m_Decoded = m_Base;
    m_DecoderDone = false;
    m_EndedEarly = false;
    // An earlier end may have shortened m_Length, so the declared length is restored, but never
    // below the current position.
    m_Length = std::max(m_Decoder->GetFrames(), m_Decoded);
    PumpLocked();
}

void qzplatform_audiostream::SetGain(double gain)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Source == 0)
    {
        return;
    }
    // NaN would pass through clamp unchanged, so anything not finite becomes silence; 1.5 becomes
    // 1.
    const float value = std::isfinite(gain) ? float(std::clamp(gain, 0.0, 1.0)) : 0.0f;
    m_Engine->WithContext([&] { alSourcef(m_Source, AL_GAIN, value); });
}

void qzplatform_audiostream::GetPositions(int64_t& current, int64_t& length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PumpLocked();
    int64_t offset = 0;
    if (m_Source != 0)
    {
        m_Engine->WithContext(
            [&]
            {
                ALint state = AL_STOPPED;
                ALint sample = 0;
                alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
                alGetSourcei(m_Source, AL_SAMPLE_OFFSET, &sample);
                // The offset counts from the head of the queue, which is where m_Base stands: with
                // two full buffers taken back and an offset of 100, the position is 16384 + 100 =
                // 16484.
                offset = state == AL_PLAYING || state == AL_PAUSED ? int64_t(sample) : 0;
            });
    }
    length = m_Length;
    current = std::min(m_Base + offset, m_Length);
    // Everything decoded has played: the end, even when the source reported no offset for its last buffer.
    if (m_DecoderDone && m_Free.size() == kBuffers)
    {
        current = m_Length;
    }
}

bool qzplatform_audiostream::HasEndedEarly(std::string& failure)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The text is handed over whatever the return value is.
    failure = m_Decoder != nullptr ? m_Decoder->GetFailure() : std::string();
    return m_EndedEarly;
}
