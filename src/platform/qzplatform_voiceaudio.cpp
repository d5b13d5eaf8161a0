/*
 * Moves voice frames of a fixed sample count between float samples and OpenAL's 16-bit mono
 * devices. Capture and playback are opened separately, and either can work without the other.
 * Playback has its own device and context, made current only on the calling thread and only during
 * a call, so the process-wide context is left alone. ReadCapture and WritePlayback neither wait
 * for the device nor queue partial frames, and both convert through the one m_Scratch buffer, so
 * they must not run at the same time.
 */
#include "platform/qzplatform_voiceaudio.h"

#include "platform/qzplatform_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

struct qzplatform_voiceaudio_state
{
    ALCdevice* capture = nullptr;
    ALCdevice* playback = nullptr;
    ALCcontext* context = nullptr;
    // An extension function, looked up by name at run time; it stays null until OpenPlayback finds
    // it.
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    ALuint source = 0;
    ALuint buffers[qzplatform_voiceaudio::kPlaybackBuffers] = {};
    // The buffers not queued on the source. kPlaybackBuffers minus its size is therefore the
    // number queued.
    std::vector<ALuint> free;
};

namespace
{
// Makes the voice context current on this thread only, for the length of one call.
class VoiceAudioThreadContext
{
public:
    // The destructor sets no context rather than the former one, so these scopes must not be
    // nested: the end of an inner one would leave the rest of the outer one without a context.
    explicit VoiceAudioThreadContext(qzplatform_voiceaudio_state& state)
        : m_State(state)
    {
        if (m_State.setThreadContext != nullptr && m_State.context != nullptr)
        {
            m_State.setThreadContext(m_State.context);
        }
    }

    ~VoiceAudioThreadContext()
    {
        if (m_State.setThreadContext != nullptr)
        {
            m_State.setThreadContext(nullptr);
        }
    }

    VoiceAudioThreadContext(const VoiceAudioThreadContext&) = delete;
    VoiceAudioThreadContext& operator=(const VoiceAudioThreadContext&) = delete;

private:
    qzplatform_voiceaudio_state& m_State;
};

// Takes the pending error of the device. Without one it gives -1, so a failure is never returned
// as 0, which means success to the callers.
int32_t VoiceAudioError(ALCdevice* device)
{
    const ALCenum error = alcGetError(device);
    return error != ALC_NO_ERROR ? int32_t(error) : -1;
}
} // namespace

qzplatform_voiceaudio::qzplatform_voiceaudio(uint32_t rate, uint32_t frameSamples)
    : m_State(new qzplatform_voiceaudio_state)
    , m_Rate(rate)
    , m_FrameSamples(frameSamples)
    , m_Scratch(frameSamples)
{
}

qzplatform_voiceaudio::~qzplatform_voiceaudio()
{
    qzplatform_voiceaudio_state& state = *m_State;
    if (state.capture != nullptr)
    {
        alcCaptureStop(state.capture);
        alcCaptureCloseDevice(state.capture);
    }
    if (state.context != nullptr)
    {
        {
            // The inner block ends this scope before alcDestroyContext, since a context must not
            // be destroyed while it is current on a thread.
            VoiceAudioThreadContext current(state);
            if (state.source != 0)
            {
                alSourceStop(state.source);
                // OpenAL refuses to delete a buffer that is still attached to a source, so the
                // source is stopped and emptied before the buffers go.
                alSourcei(state.source, AL_BUFFER, 0);
                alDeleteSources(1, &state.source);
            }
            alDeleteBuffers(ALsizei(kPlaybackBuffers), state.buffers);
        }
        alcDestroyContext(state.context);
    }
    if (state.playback != nullptr)
    {
        alcCloseDevice(state.playback);
    }
    delete m_State;
}

int32_t qzplatform_voiceaudio::OpenCapture()
{
    qzplatform_voiceaudio_state& state = *m_State;
    if (state.capture != nullptr)
    {
        return 0;
    }
    qzplatform_audio_QuietLibraryLogs();
    // Room for ten frames: the voice thread takes one each 20 ms, so capture never overruns between takes.
    state.capture = alcCaptureOpenDevice(nullptr, ALCuint(m_Rate), AL_FORMAT_MONO16, ALCsizei(m_FrameSamples * 10));
    qzplatform_audio_SettleLibraryMessages(state.capture != nullptr);
    if (state.capture == nullptr)
    {
        return VoiceAudioError(nullptr);
    }
    alcCaptureStart(state.capture);
    return 0;
}

int32_t qzplatform_voiceaudio::OpenPlayback()
{
    qzplatform_voiceaudio_state& state = *m_State;
    if (state.context != nullptr)
    {
        return 0;
    }
    qzplatform_audio_QuietLibraryLogs();
    // Without this extension a context can only be made current for the whole process, so playback
    // is refused.
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_FALSE)
    {
        return -1;
    }
    state.setThreadContext =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    state.playback = alcOpenDevice(nullptr);
    qzplatform_audio_SettleLibraryMessages(state.playback != nullptr);
    if (state.playback == nullptr || state.setThreadContext == nullptr)
    {
        return VoiceAudioError(nullptr);
    }
    state.context = alcCreateContext(state.playback, nullptr);
    if (state.context == nullptr)
    {
        const int32_t error = VoiceAudioError(state.playback);
        alcCloseDevice(state.playback);
        state.playback = nullptr;
        return error;
    }
    VoiceAudioThreadContext current(state);
    alGenSources(1, &state.source);
    alGenBuffers(ALsizei(kPlaybackBuffers), state.buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        return -1;
    }
    // A relative source at its default position sits on the listener, so the voice is neither
    // panned nor weakened by distance.
    alSourcei(state.source, AL_SOURCE_RELATIVE, AL_TRUE);
    state.free.assign(state.buffers, state.buffers + kPlaybackBuffers);
    return 0;
}

bool qzplatform_voiceaudio::HasCapture() const
{
    return m_State->capture != nullptr;
}

bool qzplatform_voiceaudio::HasPlayback() const
{
    return m_State->source != 0;
}

bool qzplatform_voiceaudio::ReadCapture(float* frame)
{
    qzplatform_voiceaudio_state& state = *m_State;
    if (state.capture == nullptr)
    {
        return false;
    }
    ALCint available = 0;
    alcGetIntegerv(state.capture, ALC_CAPTURE_SAMPLES, 1, &available);
    // Only whole frames are taken; fewer samples stay in the device and count towards the next
    // call.
    if (available < ALCint(m_FrameSamples))
    {
        return false;
    }
    alcCaptureSamples(state.capture, m_Scratch.data(), ALCsizei(m_FrameSamples));
    for (uint32_t i = 0; i < m_FrameSamples; ++i)
    {
        // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1.
        frame[i] = float(m_Scratch[i]) / 32768.0f;
    }
    return true;
}

bool qzplatform_voiceaudio::WritePlayback(const float* frame)
{
    qzplatform_voiceaudio_state& state = *m_State;
    if (state.source == 0)
    {
        return false;
    }
    VoiceAudioThreadContext current(state);
    ALint processed = 0;
    alGetSourcei(state.source, AL_BUFFERS_PROCESSED, &processed);
    // Buffers that have been played come back to the free list here and nowhere else, so each
    // write makes room for itself first.
    while (processed-- > 0)
    {
        ALuint done = 0;
        alSourceUnqueueBuffers(state.source, 1, &done);
        state.free.push_back(done);
    }
    // All buffers are still queued: the frame is dropped, not waited for.
    if (state.free.empty())
    {
        return false;
    }
    for (uint32_t i = 0; i < m_FrameSamples; ++i)
    {
        // A NaN would pass through the clamp and has no defined integer value, so samples that are
        // not finite become silence. In range, 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
        // 16384.
        const float sample = std::isfinite(frame[i]) ? std::clamp(frame[i], -1.0f, 1.0f) : 0.0f;
        m_Scratch[i] = int16_t(std::lround(sample * 32767.0f));
    }
    const ALuint buffer = state.free.back();
    state.free.pop_back();
    // OpenAL copies the samples, so m_Scratch is free again after this call.
    alBufferData(buffer, AL_FORMAT_MONO16, m_Scratch.data(), ALsizei(m_FrameSamples * sizeof(int16_t)),
                 ALsizei(m_Rate));
    alSourceQueueBuffers(state.source, 1, &buffer);
    ALint playing = 0;
    alGetSourcei(state.source, AL_SOURCE_STATE, &playing);
    // Playing begins only once kStartBuffers frames are queued, as a cushion against late frames.
    // A source that runs dry stops by itself, so the same test builds the cushion again before it
    // restarts.
    if (playing != AL_PLAYING && kPlaybackBuffers - state.free.size() >= kStartBuffers)
    {
        alSourcePlay(state.source);
    }
    return true;
}
