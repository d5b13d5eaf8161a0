/*
 * Plays mono buffers through OpenAL on a fixed pool of sources, either on a real device or on a
 * loopback device that renders into the caller's memory. OpenDevice builds device, context and
 * sources; Play claims an idle slot and returns a handle, which FindVoice turns back into a slot
 * for later changes and refuses once the sound has ended. Because the current context is shared by
 * the process, g_Lock is held and Bind has to succeed before sources or buffers are touched.
 * ALSA's messages are queued separately and settled after a device open.
 */
#include "platform/qzplatform_audio.h"

#include "core/sys/qzsysdebug.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

// Record of one source, matched to it by index. Volume and speed keep the requested values, so the
// gain can be worked out again when either changes.
struct qzplatform_audio_voice
{
    uint32_t generation = 0; // bumped at every start, so older handles stop matching
    bool started = false;
    double volume = 0.0;
    double speed = 1.0;
};

// A default-constructed state is the closed one: Close and the late failures of OpenDevice assign
// a fresh one, so a null device or context means nothing is open.
struct qzplatform_audio_state
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    ALuint sources[qzplatform_audio::kVoiceCount] = {};
    qzplatform_audio_voice voices[qzplatform_audio::kVoiceCount];
    uint32_t nextSlot = 0; // round-robin start of the free-voice search
};

namespace
{
// ALSA's error handler type (alsa/error.h), called through the library OpenAL Soft itself loads.
using alsa_error_handler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                    ...);
using alsa_set_error_handler = int (*)(alsa_error_handler handler);

// ALSA's messages wait here until the device open that caused them has an outcome.
std::mutex g_LibraryLock;
// Guarded by g_LibraryLock rather than g_Lock: messages can arrive while OpenDevice holds g_Lock,
// and taking that again on the same thread would deadlock.
std::vector<std::string> g_LibraryLines;
constexpr size_t kMaxLibraryLines = 64;

__attribute__((format(printf, 5, 6))) void AlsaMessage(const char* file, int line, const char* function, int error,
                                                       const char* format, ...)
{
    (void)file;
    (void)line;
    // Longer messages are cut to 511 characters plus the terminator.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::string entry = std::string(function != nullptr ? function : "") + ": " + text;
    if (error != 0)
    {
        // The sign is dropped because ALSA returns negated errno values: -2 gives the text for
        // errno 2, "No such file or directory" on Linux.
        entry += " (" + std::string(std::strerror(error < 0 ? -error : error)) + ")";
    }
    std::lock_guard<std::mutex> lock(g_LibraryLock);
    // Once the queue is full, the earliest messages are kept and later ones dropped.
    if (g_LibraryLines.size() < kMaxLibraryLines)
    {
        g_LibraryLines.push_back(std::move(entry));
    }
}

// One lock for every engine: the current context is process-wide in OpenAL.
std::mutex g_Lock;

// Handles keep slot + 1 in the low 7 bits and the generation above, always positive.
constexpr uint32_t kSlotBits = 7;
// 24 generation bits above 7 slot bits fill 31 bits, so the sign bit of the handle stays clear.
constexpr uint32_t kGenerationMask = 0xFFFFFFu;

// Slot 2 with generation 5 gives 5 * 128 + 3 = 643. Storing slot + 1 keeps a handle from ever
// being 0, which Play returns for failure.
int32_t MakeHandle(uint32_t slot, uint32_t generation)
{
    return int32_t(((generation & kGenerationMask) << kSlotBits) | (slot + 1));
}

double Finite(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Our context is made current before each call; another engine (tests) may have taken it meanwhile.
bool Bind(const qzplatform_audio_state* state)
{
    // The caller must hold g_Lock, or another engine could switch the context between this check
    // and the calls that follow. On false there is no context to work with.
    if (state == nullptr || state->context == nullptr)
    {
        return false;
    }
    if (alcGetCurrentContext() != state->context)
    {
        alcMakeContextCurrent(state->context);
    }
    return true;
}

bool IsSourceActive(ALuint source)
{
    // Starts as stopped, so a query that fails leaves the source counted as idle. A paused source
    // counts as active and keeps its slot.
    ALint sourceState = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    return sourceState == AL_PLAYING || sourceState == AL_PAUSED;
}

void PlacePan(ALuint source, double pan)
{
    // A point on the unit circle in front of the listener: x is right.
    const double p = std::fmin(std::fmax(Finite(pan, 0.0), -1.0), 1.0);
    // The distance stays 1 for every pan, so only the direction changes: pan 0.6 gives x 0.6 and z
    // -0.8, pan 0 lies straight ahead.
    alSource3f(source, AL_POSITION, float(p), 0.0f, float(-std::sqrt(1.0 - p * p)));
}
} // namespace

qzplatform_audio::qzplatform_audio()
    : m_State(std::make_unique<qzplatform_audio_state>())
{
}

qzplatform_audio::~qzplatform_audio()
{
    Close();
}

int32_t qzplatform_audio::Open()
{
    return OpenDevice(false, 0);
}

int32_t qzplatform_audio::OpenLoopback(uint32_t rate)
{
    return OpenDevice(true, rate);
}

// Has to run before a device is opened, since both the log level and the ALSA handler must be in
// place when the libraries start to complain. The work is done once per process.
void qzplatform_audio_QuietLibraryLogs()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Errors only would still print "(EE)" lines for a machine without a device; the
                       // program logs what fails itself. A level the user set is kept.
                       setenv("ALSOFT_LOGLEVEL", "0", 0);
                       // Loaded as OpenAL Soft loads it, and kept: the handler must outlive every device.
                       void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
                       // Without ALSA there is nothing to redirect, and the once flag prevents
                       // another attempt.
                       if (alsa == nullptr)
                       {
                           return;
                       }
                       auto setHandler =
                           reinterpret_cast<alsa_set_error_handler>(dlsym(alsa, "snd_lib_error_set_handler"));
                       if (setHandler != nullptr)
                       {
                           setHandler(&AlsaMessage);
                       }
                   });
}

// The queue is emptied for either outcome, so messages from a failed open cannot turn up after a
// later successful one. Swapping the lines out keeps the lock short and lets the logging run
// without it.
void qzplatform_audio_SettleLibraryMessages(bool opened)
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(g_LibraryLock);
        lines.swap(g_LibraryLines);
    }
    if (!opened)
    {
        return;
    }
    for (const std::string& line : lines)
    {
        qzsysdebug::Debug(false, "alsa", "%s\n", line.c_str());
    }
}

int32_t qzplatform_audio::OpenDevice(bool loopback, uint32_t rate)
{
    qzplatform_audio_QuietLibraryLogs();
    // Close takes g_Lock itself, and the mutex is not recursive, so this must come before the
    // guard below.
    Close();
    std::lock_guard<std::mutex> lock(g_Lock);
    qzplatform_audio_state& state = *m_State;
    // Zero-filled so that the list ends itself: at most 14 entries are written (6 for loopback, 2
    // for HRTF, 6 common), and the next 0 is the terminator OpenAL expects.
    ALCint attributes[20] = {};
    int n = 0;
    if (loopback)
    {
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE)
        {
            return -1;
        }
        // Extension functions are looked up at run time; without both of them a loopback device
        // could not be opened or rendered.
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        state.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback == nullptr || state.render == nullptr)
        {
            return -1;
        }
        state.device = openLoopback(nullptr);
        attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[n++] = ALC_STEREO_SOFT;
        attributes[n++] = ALC_FORMAT_TYPE_SOFT;
        attributes[n++] = ALC_FLOAT_SOFT;
        attributes[n++] = ALC_FREQUENCY;
        attributes[n++] = ALCint(rate);
    }
    else
    {
        state.device = alcOpenDevice(nullptr);
        qzplatform_audio_SettleLibraryMessages(state.device != nullptr);
    }
    if (state.device == nullptr)
    {
        // With no device the error is read from the null device. A real open reports kNoDevice
        // whatever the error was, while loopback passes on the code.
        const ALCenum error = alcGetError(nullptr);
        if (!loopback)
        {
            return kNoDevice;
        }
        return error != ALC_NO_ERROR ? int32_t(error) : -1;
    }
    state.loopback = loopback;
    if (alcIsExtensionPresent(state.device, "ALC_SOFT_HRTF") != ALC_FALSE)
    {
        // Pan is a plain stereo position; a head model would colour it.
        attributes[n++] = ALC_HRTF_SOFT;
        attributes[n++] = ALC_FALSE;
    }
    attributes[n++] = ALC_MONO_SOURCES;
    attributes[n++] = ALCint(kVoiceCount);
    attributes[n++] = ALC_STEREO_SOURCES;
    attributes[n++] = ALCint(kStreamCount);
    // No effect sends: the mix never uses them, and each would cost every voice a mixing buffer.
    attributes[n++] = ALC_MAX_AUXILIARY_SENDS;
    attributes[n++] = 0;
    state.context = alcCreateContext(state.device, attributes);
    if (state.context == nullptr || alcMakeContextCurrent(state.context) == ALC_FALSE)
    {
        // Read before the device is closed, because the error belongs to it.
        const ALCenum error = alcGetError(state.device);
        if (state.context != nullptr)
        {
            alcDestroyContext(state.context);
        }
        alcCloseDevice(state.device);
        *m_State = qzplatform_audio_state();
        return error != ALC_NO_ERROR ? int32_t(error) : -1;
    }
    // Clears any older error, so the check after alGenSources reports that call alone.
    alGetError();
    // Gain, pan and pitch are computed by the caller; the engine only mixes.
    alDopplerFactor(0.0f);
    alGenSources(ALsizei(kVoiceCount), state.sources);
    if (alGetError() != AL_NO_ERROR)
    {
        // The context must stop being current before it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(state.context);
        alcCloseDevice(state.device);
        *m_State = qzplatform_audio_state();
        return -1;
    }
    for (ALuint source : state.sources)
    {
        // Relative to the listener and without rolloff, a voice is placed by its pan alone,
        // wherever SetListener puts the listener.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    return 0;
}

void qzplatform_audio::Close()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    qzplatform_audio_state& state = *m_State;
    if (state.device == nullptr)
    {
        return;
    }
    if (Bind(&state))
    {
        // Teardown runs from the inside out: sources need the current context, the context has to
        // be released before it is destroyed, and the device goes last. Resetting the state
        // afterwards makes a second Close return early.
        alSourceStopv(ALsizei(kVoiceCount), state.sources);
        alDeleteSources(ALsizei(kVoiceCount), state.sources);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(state.context);
    }
    alcCloseDevice(state.device);
    *m_State = qzplatform_audio_state();
}

bool qzplatform_audio::IsOpen() const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return m_State->context != nullptr;
}

qzstring_u8 qzplatform_audio::GetBackendName() const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (m_State->device == nullptr)
    {
        return qzstring_u8();
    }
    return qzstring_u8::ConstructFromCString(alcGetString(m_State->device, ALC_DEVICE_SPECIFIER));
}

uint32_t qzplatform_audio::GetChannels() const
{
    return m_State->device != nullptr ? 2u : 0u;
}

uint32_t qzplatform_audio::GetSampleRate() const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    ALCint rate = 0;
    if (m_State->device != nullptr)
    {
        alcGetIntegerv(m_State->device, ALC_FREQUENCY, 1, &rate);
    }
    // A closed engine, or a query that yields nothing, gives 0.
    return rate > 0 ? uint32_t(rate) : 0u;
}

uint32_t qzplatform_audio::GetUpdateSize() const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    ALCint rate = 0;
    ALCint refresh = 0;
    if (m_State->device != nullptr)
    {
        alcGetIntegerv(m_State->device, ALC_FREQUENCY, 1, &rate);
        alcGetIntegerv(m_State->device, ALC_REFRESH, 1, &refresh);
    }
    // Frames per mixer update, from the rate and the updates per second: 48000 Hz at 50 updates
    // gives 960. The test also avoids dividing by 0.
    return rate > 0 && refresh > 0 ? uint32_t(rate / refresh) : 0u;
}

// The body runs with g_Lock held, so it must not call methods of this class that take the lock;
// that would deadlock. It is not run at all when no context is open.
bool qzplatform_audio::WithContext(const qzfunction<void()>& body)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!Bind(m_State.get()))
    {
        return false;
    }
    body();
    return true;
}

bool qzplatform_audio::Render(float* interleaved, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    qzplatform_audio_state& state = *m_State;
    // A real device is refused, since it does its own mixing. No Bind is needed because the render
    // call names its device.
    if (!state.loopback || state.device == nullptr || state.render == nullptr || interleaved == nullptr)
    {
        return false;
    }
    // The device was opened as stereo float, so the caller's memory must hold 2 * frames values:
    // 256 frames need 512 floats.
    state.render(state.device, interleaved, ALCsizei(frames));
    return true;
}

uint32_t qzplatform_audio::CreateBuffer(const uint8_t* bytes, uint64_t byteCount, uint32_t bits, double rate)
{
    // Size and rate are checked before the narrowing to ALsizei below, and a 16-bit sample may not
    // be split, so an odd byte count is refused. Returning 0 means no buffer was made.
    if (bytes == nullptr || byteCount == 0 || (bits != 8 && bits != 16) || (bits == 16 && byteCount % 2 != 0) ||
        !std::isfinite(rate) || rate < 1.0 || rate > double(std::numeric_limits<ALsizei>::max()) ||
        byteCount > uint64_t(std::numeric_limits<ALsizei>::max()))
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!Bind(m_State.get()))
    {
        return 0;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        return 0;
    }
    alBufferData(buffer, bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, bytes, ALsizei(byteCount),
                 ALsizei(std::lround(rate)));
    if (alGetError() != AL_NO_ERROR)
    {
        // The name was already generated, so it has to be given back when the data is refused.
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void qzplatform_audio::DeleteBuffer(uint32_t buffer)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    qzplatform_audio_state& state = *m_State;
    if (buffer == 0 || !Bind(&state) || alIsBuffer(buffer) == AL_FALSE)
    {
        return;
    }
    // A buffer attached to a source cannot be deleted.
    for (uint32_t slot = 0; slot < kVoiceCount; ++slot)
    {
        // Every slot is examined, not just the sounding ones, because a source that has finished
        // still holds its buffer.
        ALint attached = 0;
        alGetSourcei(state.sources[slot], AL_BUFFER, &attached);
        if (ALuint(attached) == buffer)
        {
            // OpenAL refuses to change the buffer of a playing or paused source, so the stop comes
            // first.
            alSourceStop(state.sources[slot]);
            alSourcei(state.sources[slot], AL_BUFFER, 0);
            state.voices[slot].started = false;
        }
    }
    alDeleteBuffers(1, &buffer);
}

bool qzplatform_audio::GetBufferInfo(uint32_t buffer, buffer_info& info) const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (buffer == 0 || !Bind(m_State.get()) || alIsBuffer(buffer) == AL_FALSE)
    {
        return false;
    }
    ALint size = 0;
    ALint bits = 0;
    ALint channels = 0;
    ALint rate = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &rate);
    // Bytes for one sample in every channel: 16-bit mono has 2, so 4410 bytes make 2205 frames.
    const int64_t frameBytes = int64_t(bits / 8) * channels;
    info.frames = frameBytes > 0 ? uint32_t(size / frameBytes) : 0u;
    info.channels = uint32_t(channels);
    info.bits = uint32_t(bits);
    info.rate = uint32_t(rate);
    return true;
}

// Starts the buffer on an idle voice and returns its handle. No sounding voice is cut off: when
// all are busy, or the buffer is unknown, the result is 0.
int32_t qzplatform_audio::Play(uint32_t buffer, double volume, double pan)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    qzplatform_audio_state& state = *m_State;
    if (buffer == 0 || !Bind(&state) || alIsBuffer(buffer) == AL_FALSE)
    {
        return 0;
    }
    for (uint32_t i = 0; i < kVoiceCount; ++i)
    {
        // The search begins after the slot used last and wraps round, which spreads reuse over the
        // pool.
        const uint32_t slot = (state.nextSlot + i) % kVoiceCount;
        const ALuint source = state.sources[slot];
        if (IsSourceActive(source))
        {
            continue;
        }
        qzplatform_audio_voice& voice = state.voices[slot];
        // Changing the generation makes handles to the slot's previous sound fail in FindVoice.
        // Masking keeps the stored number equal to what the handle can carry.
        voice.generation = (voice.generation + 1) & kGenerationMask;
        voice.started = true;
        voice.volume = volume;
        voice.speed = 1.0;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        // Looping and pitch are reset because the slot's previous sound may have changed them.
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourcef(source, AL_PITCH, 1.0f);
        PlacePan(source, pan);
        // Reads the volume and speed stored above, so the record must be filled first; gain and
        // pan are set before the start so the sound does not begin with old values.
        ApplyGain(slot);
        alSourcePlay(source);
        state.nextSlot = (slot + 1) % kVoiceCount;
        return MakeHandle(slot, voice.generation);
    }
    return 0;
}

// Turns a handle into its slot, or -1 when it no longer names a sounding voice. The caller must
// hold g_Lock; on success this engine's context is current, so callers can use the source at once.
int32_t qzplatform_audio::FindVoice(int32_t voice) const
{
    const qzplatform_audio_state& state = *m_State;
    if (voice < 1 || !Bind(&state))
    {
        return -1;
    }
    // Undoes MakeHandle: 643 has low bits 3, so slot 2, and 643 >> 7 gives generation 5. Low bits
    // of 0 wrap to a huge slot number, which the range check below rejects.
    const uint32_t slot = (uint32_t(voice) & ((1u << kSlotBits) - 1)) - 1;
    const uint32_t generation = uint32_t(voice) >> kSlotBits;
    // The range check comes first because it protects the array accesses after it. The source is
    // asked too, since a sound that ends by itself leaves started set.
    if (slot >= kVoiceCount || !state.voices[slot].started || state.voices[slot].generation != generation ||
        !IsSourceActive(state.sources[slot]))
    {
        return -1;
    }
    return int32_t(slot);
}

void qzplatform_audio::ApplyGain(uint32_t slot)
{
    const qzplatform_audio_voice& voice = m_State->voices[slot];
    // The engine has no pitch 0: a stopped pitch is silence at the last speed.
    const bool audible = std::isfinite(voice.speed) && voice.speed > 0.0;
    // Negative or non-finite volumes become 0, so OpenAL is not handed an invalid gain.
    const double gain = audible ? std::fmax(Finite(voice.volume, 0.0), 0.0) : 0.0;
    alSourcef(m_State->sources[slot], AL_GAIN, float(gain));
}

void qzplatform_audio::Stop(int32_t voice)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const int32_t slot = FindVoice(voice);
    if (slot >= 0)
    {
        alSourceStop(m_State->sources[slot]);
        // The handle stops matching at once, without waiting for the slot to be reused.
        m_State->voices[slot].started = false;
    }
}

bool qzplatform_audio::IsVoiceValid(int32_t voice) const
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return FindVoice(voice) >= 0;
}

void qzplatform_audio::SetVolume(int32_t voice, double volume)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const int32_t slot = FindVoice(voice);
    if (slot >= 0)
    {
        // The requested volume is kept even while the speed silences the voice, so it returns with
        // the next positive speed.
        m_State->voices[slot].volume = volume;
        ApplyGain(uint32_t(slot));
    }
}

void qzplatform_audio::SetPan(int32_t voice, double pan)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const int32_t slot = FindVoice(voice);
    if (slot >= 0)
    {
        PlacePan(m_State->sources[slot], pan);
    }
}

// A speed of 0, below 0 or not finite mutes the voice but does not pause it: the source goes on at
// its last pitch, and a looping sound is heard again once a positive speed arrives.
void qzplatform_audio::SetSpeed(int32_t voice, double speed)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const int32_t slot = FindVoice(voice);
    if (slot < 0)
    {
        return;
    }
    m_State->voices[slot].speed = speed;
    if (std::isfinite(speed) && speed > 0.0)
    {
        alSourcef(m_State->sources[slot], AL_PITCH, float(speed));
    }
    // Needed for either kind of speed, as the change may mute the voice or bring its stored volume
    // back.
    ApplyGain(uint32_t(slot));
}

void qzplatform_audio::SetLooping(int32_t voice, bool loop)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const int32_t slot = FindVoice(voice);
    if (slot >= 0)
    {
        alSourcei(m_State->sources[slot], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

void qzplatform_audio::SetListener(const float (&position)[3], const float (&forward)[3], const float (&up)[3],
                                   const float (&velocity)[3])
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!Bind(m_State.get()))
    {
        return;
    }
    const auto finite = [](const float(&v)[3])
    { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); };
    // One bad component rejects the whole update, so position, velocity and orientation stay from
    // the same earlier call.
    if (!finite(position) || !finite(forward) || !finite(up) || !finite(velocity))
    {
        return;
    }
    // OpenAL takes the orientation as six values in one array, forward first and then up.
    const float orientation[6] = {forward[0], forward[1], forward[2], up[0], up[1], up[2]};
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    alListenerfv(AL_ORIENTATION, orientation);
    alGetError(); // a degenerate orientation is refused by the engine and changes nothing
}
