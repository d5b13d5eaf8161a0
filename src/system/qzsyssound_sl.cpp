/*
 * Implements the sound system on top of the platform's audio engine, computing gain, pan and speed
 * itself and setting them on each voice. Init must succeed before LoadSound, which shares sample
 * data through a cache of weak pointers and lists each new instance in a registry. The Play calls
 * start a voice or adjust the running one, the Update calls only adjust, and both check the
 * instance, the enabled flag and the engine first. 3D values come from the static Compute
 * functions, fed with the listener last given to SetListener. Cache and registry have a mutex
 * each, and the two are not held together.
 */
#include "system/qzsyssound_sl.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "platform/qzplatform_audio.h"
#include "system/qzsounddata.h"
#include "system/qzsoundeffect_data.h"
#include "system/qzsoundhandle.h"
#include "system/qzsoundinstance.h"

#include <cmath>
#include <utility>

namespace
{
constexpr qzstring_view kSoundModule = "qzsyssound_sl";
// 1 / 349.29 m/s: a source closing at that speed plays twice as fast.
constexpr double kDopplerScale = 0.002862950556843883;
// Full level up to 32.26 m, then inverse distance.
constexpr double kFullLevelDistance = 32.25806451612903;

// A value that is not a number gives 0.
double Clamp01(double x)
{
    // The comparison fails for a value that is not a number; fmin alone would turn it into 1.0,
    // full volume.
    return x >= 0.0 ? std::fmin(x, 1.0) : 0.0;
}

// Limited to [low, high]; not a number gives fallback.
double Limit(double x, double low, double high, double fallback)
{
    // Tested first because fmax would replace such a value with low and the fallback would be
    // lost.
    if (std::isnan(x))
    {
        return fallback;
    }
    return std::fmin(std::fmax(x, low), high);
}

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Sub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Goes from 0 to 1 with flat ends: t = 0.5 gives 0.5 and t = 0.25 gives 2.5 * 0.0625 = 0.15625.
// Values outside 0 to 1 are limited first, so callers may pass any t.
double SmoothStep(double t)
{
    t = Limit(t, 0.0, 1.0, 0.0);
    return (3.0 - 2.0 * t) * t * t;
}

// Direction and distance from the listener to the source; a source at (or not finitely away from) the
// listener has no direction.
struct toward
{
    qzvector3d unit;
    double distance = 0.0;
    bool located = false;
};

toward Toward(const qzvector3d& source, const qzvector3d& listener)
{
    const qzvector3d d = Sub(source, listener);
    toward result;
    result.distance = std::sqrt(Dot(d, d));
    result.located = result.distance > 0.0 && std::isfinite(result.distance);
    // Without this test a source at the listener would divide by zero.
    if (result.located)
    {
        result.unit = {d.x / result.distance, d.y / result.distance, d.z / result.distance};
    }
    return result;
}

// t.unit points from listener to source, so a positive product means the two are moving apart and
// lowers the speed: 34.929 m/s apart gives 0.9, 349.29 m/s together gives 2.0, the upper limit. A
// result that is not a number gives the normal speed 1.0.
double Doppler(const toward& t, const qzvector3d& sourceVelocity, const qzvector3d& listenerVelocity)
{
    return Limit(1.0 - Dot(t.unit, Sub(sourceVelocity, listenerVelocity)) * kDopplerScale, 0.0, 2.0, 1.0);
}

float ToFloat(double value)
{
    return float(value);
}

// The result of Open goes out through code, so Init can tell a missing device from a real error.
std::shared_ptr<qzplatform_audio> OpenDefaultEngine(int32_t& code)
{
    std::shared_ptr<qzplatform_audio> engine = std::make_shared<qzplatform_audio>();
    code = engine->Open();
    return code == 0 ? engine : nullptr;
}

// folder + name with the name's extension (if any) replaced by ".tsb".
qzstring_path MakeSoundPath(const qzstring_path& folder, const qzstring_u8& name)
{
    qzstring_path path = folder.ConcatBytes(name);
    // Marks where the file name starts, so a dot in a folder name is not taken for an extension.
    uint64_t fileStart = 0;
    for (uint64_t i = 0; i < path.GetLength(); ++i)
    {
        if (path[i] == u'/' || path[i] == u'\\')
        {
            fileStart = i + 1;
        }
    }
    // Searches from the end, so only the last extension goes: "a.b.wav" becomes "a.b.tsb".
    // Stopping before the name's first character keeps a leading dot: ".wav" becomes ".wav.tsb".
    for (uint64_t i = path.GetLength(); i > fileStart + 1; --i)
    {
        if (path[i - 1] == u'.')
        {
            path.Resize(i - 1);
            break;
        }
    }
    path.AppendChars(4, ".tsb");
    return path;
}
} // namespace

qzsyssound_sl::qzsyssound_sl()
    : m_Factory(&OpenDefaultEngine)
{
}

qzsyssound_sl::qzsyssound_sl(engine_factory factory)
    : m_Factory(std::move(factory))
{
}

// The engine is closed first, while the data that holds it still exists.
qzsyssound_sl::~qzsyssound_sl()
{
    Shutdown();
    qzmemory_Destroy(m_Data);
}

void qzsyssound_sl::Log(const char* text)
{
    qzsysdebug::Debug(false, kSoundModule, "%s", text);
}

// Null before Init, after a failed Init and after Shutdown, so public calls test it before using a
// voice.
qzplatform_audio* qzsyssound_sl::Engine() const
{
    return m_Data != nullptr ? m_Data->engine.get() : nullptr;
}

std::shared_ptr<qzplatform_audio> qzsyssound_sl::GetEngine() const
{
    return m_Data != nullptr ? m_Data->engine : nullptr;
}

// Starts afresh each time: data from an earlier Init is destroyed, and with it the old registry
// and cache. On failure m_Data stays null, which makes loading, releasing and counting return at
// once.
bool qzsyssound_sl::Init()
{
    Log("init begin...\n");
    qzmemory_Destroy(m_Data);
    m_Data = qzmemory_Create<qzsyssound_sl_data>();
    // Stays -1 when the data could not be created or there is no factory, so the error line has a
    // code in those cases too.
    int32_t code = -1;
    if (m_Data != nullptr && m_Factory)
    {
        m_Data->engine = m_Factory(code);
    }
    if (m_Data == nullptr || !m_Data->engine)
    {
        // A machine without sound hardware is no fault: one plain line, and the program runs silent.
        if (code == qzplatform_audio::kNoDevice)
        {
            qzsysdebug::Debug(false, kSoundModule, "no sound output device: sound off\n");
        }
        else
        {
            qzsysdebug::Debug(true, kSoundModule, "(error initializing. code=%d)\n", code);
        }
        qzmemory_Destroy(m_Data);
        m_Data = nullptr;
        return false;
    }
    qzplatform_audio& engine = *m_Data->engine;
    const qzstring_u8 backend = engine.GetBackendName();
    qzsysdebug::Debug(false, kSoundModule, "done.  backend='%s'  channels=%u  sampler=%u  buffer_size=%u\n", backend,
                      engine.GetChannels(), engine.GetSampleRate(), engine.GetUpdateSize());
    return true;
}

// Only the engine goes; m_Data with registry and cache stays, so sounds can still be released
// afterwards. A second call finds no engine and returns, which lets the destructor call it in any
// case.
void qzsyssound_sl::Shutdown()
{
    if (m_Data == nullptr || !m_Data->engine)
    {
        return;
    }
    Log("shutdown begin...");
    // Closed explicitly because GetEngine hands out shared copies, and resetting this pointer
    // alone would not end an engine that someone else still holds.
    m_Data->engine->Close();
    m_Data->engine.reset();
    Log("done\n");
}

// The listener is stored even without an engine, because the 3D functions compute from these
// members and not from the engine's copy.
void qzsyssound_sl::SetListener(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& forward,
                                const qzvector3d& up)
{
    m_ListenerPosition = position;
    m_ListenerVelocity = velocity;
    m_ListenerForward = forward;
    m_ListenerUp = up;
    if (qzplatform_audio* engine = Engine())
    {
        // Subtracted in double before the change to float: at 10000000 m a float only resolves
        // whole metres, while the small difference keeps its fractions.
        const qzvector3d relative = Sub(position, m_ListenerOrigin);
        const float p[3] = {ToFloat(relative.x), ToFloat(relative.y), ToFloat(relative.z)};
        const float f[3] = {ToFloat(forward.x), ToFloat(forward.y), ToFloat(forward.z)};
        const float u[3] = {ToFloat(up.x), ToFloat(up.y), ToFloat(up.z)};
        const float v[3] = {ToFloat(velocity.x), ToFloat(velocity.y), ToFloat(velocity.z)};
        engine->SetListener(p, f, u, v);
    }
}

// More than a query: when the voice has ended, or the engine is gone, it clears the handle's voice
// and the playing flag. Code that needs the voice number must allow for it being -1 after this
// call.
bool qzsyssound_sl::IsPlaying(qzsoundinstance* instance)
{
    if (instance == nullptr || instance->m_Handle == nullptr || instance->m_Handle->GetVoice() == -1)
    {
        return false;
    }
    qzplatform_audio* engine = Engine();
    if (!instance->m_Playing || engine == nullptr || !engine->IsVoiceValid(instance->m_Handle->GetVoice()))
    {
        instance->m_Handle->SetVoice(-1);
        instance->m_Playing = false;
    }
    return instance->m_Playing;
}

// Makes sure the instance has a voice. A valid one is kept, so playing a running sound again does
// not restart it, and volume and pan count only for a new voice; callers therefore set the values
// again afterwards. Needs a handle and an engine, which the callers have checked.
bool qzsyssound_sl::StartVoice(qzsoundinstance& instance, double volume, double pan)
{
    const int32_t current = instance.m_Handle->GetVoice();
    if (current != -1 && Engine()->IsVoiceValid(current))
    {
        return true;
    }
    // A voice that ended on its own is replaced, so a finished one-shot plays again.
    instance.m_Handle->SetVoice(-1);
    const std::shared_ptr<qzsounddata>& data = instance.m_Handle->GetData();
    // A handle without data gives 0, which the next test treats like a voice the engine could not
    // start.
    const int32_t voice = data ? Engine()->Play(data->GetSource(), volume, pan) : 0;
    if (voice < 1)
    {
        return false;
    }
    instance.m_Handle->SetVoice(voice);
    return true;
}

void qzsyssound_sl::Play(qzsoundinstance* instance, bool loop, double speed, double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    // The volume is limited before the master volume is applied: 0.5 at a master volume of 0.8
    // gives 0.4, and 3.0 counts as 1.0.
    const double v = Clamp01(volume) * m_MasterVolume;
    if (!StartVoice(*instance, v, 0.0))
    {
        return;
    }
    // Set only once a voice exists, since IsPlaying trusts this flag together with the voice.
    instance->m_Playing = true;
    instance->m_Loop = loop ? 1 : 0;
    instance->m_Is3D = false;
    qzplatform_audio& engine = *Engine();
    const int32_t voice = instance->m_Handle->GetVoice();
    engine.SetLooping(voice, loop);
    engine.SetVolume(voice, v);
    engine.SetSpeed(voice, speed);
}

// Common part of Play3D and PlayDirectional, which have checked instance, handle and engine. The
// final gain is the product of distance gain, master volume and limited volume, so 0.5, 0.8 and
// 1.0 give 0.4.
void qzsyssound_sl::Play3DWith(qzsoundinstance* instance, bool loop, const qzsyssound_sl_result& result, bool setPan,
                               double speed, double volume)
{
    const double v = result.gain * m_MasterVolume * Clamp01(volume);
    // A voice started by Play is ended first, so the 3D sound gets a new one instead of taking
    // over the plain one.
    if (!instance->m_Is3D)
    {
        Stop(instance);
    }
    if (!StartVoice(*instance, v, result.pan))
    {
        return;
    }
    instance->m_Playing = true;
    instance->m_Loop = loop ? 1 : 0;
    instance->m_Is3D = true;
    qzplatform_audio& engine = *Engine();
    const int32_t voice = instance->m_Handle->GetVoice();
    engine.SetLooping(voice, loop);
    engine.SetVolume(voice, v);
    // The caller's speed is multiplied by the Doppler factor: 1.5 with a factor of 0.9 plays at
    // 1.35.
    engine.SetSpeed(voice, result.speed * speed);
    // Point sources skip this, as ComputePoint3D works out no pan.
    if (setPan)
    {
        engine.SetPan(voice, result.pan);
    }
}

void qzsyssound_sl::Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                           double speed, double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    Play3DWith(instance, loop, ComputePoint3D(position, velocity, m_ListenerPosition, m_ListenerVelocity), false, speed,
               volume);
}

void qzsyssound_sl::PlayDirectional(qzsoundinstance* instance, bool loop, const qzsoundemitter& emitter, double speed,
                                    double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    Play3DWith(instance, loop,
               ComputeEmitter3D(emitter, m_ListenerPosition, m_ListenerForward, m_ListenerUp, m_ListenerVelocity), true,
               speed, volume);
}

// Adjusts a running 3D sound and does not start one. An instance that is not playing in 3D is
// logged as an error, while a voice that has just ended on its own returns quietly. That return
// has cleared the voice, so a further update without a new play is logged.
void qzsyssound_sl::Update3DWith(qzsoundinstance* instance, const qzsyssound_sl_result& result, bool setPan,
                                 double speed, double volume)
{
    // Read before IsPlaying, which may reset it; once IsPlaying says true, this number is still
    // the valid voice.
    const int32_t voice = instance->m_Handle->GetVoice();
    if (!instance->m_Is3D || !instance->m_Playing || voice == -1)
    {
        qzsysdebug::Debug(false, kSoundModule, "update 3d error '%s':  sound_handle=%u  gvol=%.2f\n", instance->m_Key,
                          uint32_t(voice), m_MasterVolume.load());
        return;
    }
    if (!IsPlaying(instance))
    {
        return;
    }
    qzplatform_audio& engine = *Engine();
    engine.SetVolume(voice, result.gain * m_MasterVolume * Clamp01(volume));
    engine.SetSpeed(voice, result.speed * speed);
    if (setPan)
    {
        engine.SetPan(voice, result.pan);
    }
}

void qzsyssound_sl::Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity,
                             double speed, double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    Update3DWith(instance, ComputePoint3D(position, velocity, m_ListenerPosition, m_ListenerVelocity), false, speed,
                 volume);
}

void qzsyssound_sl::UpdateDirectional(qzsoundinstance* instance, const qzsoundemitter& emitter, double speed,
                                      double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    // The listener's forward and up vectors are needed here for the pan, unlike for point sources.
    Update3DWith(instance,
                 ComputeEmitter3D(emitter, m_ListenerPosition, m_ListenerForward, m_ListenerUp, m_ListenerVelocity),
                 true, speed, volume);
}

void qzsyssound_sl::Update2D(qzsoundinstance* instance, double speed, double volume)
{
    if (instance == nullptr || instance->m_Handle == nullptr || !m_Enabled || Engine() == nullptr)
    {
        return;
    }
    const int32_t voice = instance->m_Handle->GetVoice();
    // Plain updates do not apply to 3D sounds: they would overwrite the distance gain and Doppler
    // speed with the bare values.
    if (voice == -1 || instance->m_Is3D)
    {
        qzsysdebug::Debug(false, kSoundModule, "sound update error '%s':  gvol=%.2f  is_3d=%u\n", instance->m_Key,
                          m_MasterVolume.load(), uint32_t(instance->m_Is3D ? 1 : 0));
        return;
    }
    if (IsPlaying(instance))
    {
        Engine()->SetVolume(voice, Clamp01(volume) * m_MasterVolume);
        Engine()->SetSpeed(voice, speed);
    }
}

void qzsyssound_sl::Update()
{
    // Voices carry their final gain, pan and speed already; the engine has no per-frame 3D pass.
}

void qzsyssound_sl::Stop(qzsoundinstance* instance)
{
    // Covers a null instance, a missing handle, an ended voice and a closed engine, so the lines
    // below can use the engine and the voice untested.
    if (!IsPlaying(instance))
    {
        return;
    }
    instance->m_Playing = false;
    Engine()->Stop(instance->m_Handle->GetVoice());
    instance->m_Handle->SetVoice(-1);
}

// Running voices keep their gain until the next play or update call, which multiplies the new
// value in.
void qzsyssound_sl::SetMasterVolume(double volume)
{
    m_MasterVolume = Clamp01(volume);
}

void qzsyssound_sl::Disable()
{
    // exchange gives the previous state, so only the call that really switches the sound off goes
    // on. The flag falls before the voices are stopped, so play calls that begin meanwhile return
    // at once.
    if (!m_Enabled.exchange(false) || m_Data == nullptr)
    {
        return;
    }
    // Held over the whole loop, so no instance is added or removed while it runs; Stop does not
    // take this mutex.
    std::lock_guard<std::mutex> lock(m_Data->registry_mutex);
    for (qzsoundinstance* instance : m_Data->registry)
    {
        Stop(instance);
    }
}

// Takes the instance out of everything the system keeps: its voice, the cache when it was the last
// user, and the registry. The instance itself is not deleted here.
void qzsyssound_sl::ReleaseSound(qzsoundinstance* instance)
{
    if (instance == nullptr || m_Data == nullptr)
    {
        return;
    }
    if (instance->m_Handle != nullptr)
    {
        const int32_t voice = instance->m_Handle->GetVoice();
        if (voice != -1)
        {
            if (qzplatform_audio* engine = Engine())
            {
                engine->Stop(voice);
            }
            instance->m_Handle->SetVoice(-1);
        }
        // Must stay a reference: a copy would be a further owner and upset the owner count tested
        // below.
        const std::shared_ptr<qzsounddata>& data = instance->m_Handle->GetData();
        std::lock_guard<std::mutex> lock(m_Data->cache_mutex);
        qzlist<std::weak_ptr<qzsounddata>, 4>& cache = m_Data->cache;
        // Counting down keeps the places still to be visited valid when an entry is removed.
        for (uint64_t i = cache.GetCount(); i > 0; --i)
        {
            // Entries of sounds already gone go too, so the cache does not grow with dead entries.
            const std::shared_ptr<qzsounddata> cached = cache[i - 1].lock();
            // Two owners are the handle and the local cached pointer, so no other instance uses
            // the sound. With a second instance the count is at least 3 and the entry stays.
            if (!cached || (cached == data && data.use_count() == 2))
            {
                cache.RemoveAtSwap(i - 1);
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_Data->registry_mutex);
    qzlist<qzsoundinstance*, 8>& registry = m_Data->registry;
    for (uint64_t i = registry.GetCount(); i > 0; --i)
    {
        if (registry[i - 1] == instance)
        {
            registry.RemoveAtSwap(i - 1);
        }
    }
}

// Finds the file, takes its data from the cache or loads it, and builds a new instance around it.
// The holder is touched only after every step that can fail, which is how it keeps its old sound
// on failure.
bool qzsyssound_sl::LoadSound(qzsoundinstance*& holder, const qzstring_u8& name, const qzstring_path& fallbackFolder,
                              const qzstring_path& folder, bool log)
{
    if (m_Data == nullptr)
    {
        return false;
    }
    qzstring_path path = MakeSoundPath(folder, name);
    if (qzsysfile_GetFileSize(path) < 0)
    {
        path = MakeSoundPath(fallbackFolder, name);
        if (qzsysfile_GetFileSize(path) <= 0)
        {
            qzsysdebug::Debug(true, kSoundModule, "(sound file '%s' not found)\n", path);
            return false;
        }
    }
    qzstring_path key = path;
    // The path without extension is the cache key, so "horn.wav" and "horn.ogg" from one folder
    // both become "horn" and share one sound.
    key.TrimEnd(4); // ".tsb"

    std::shared_ptr<qzsounddata> data;
    {
        std::lock_guard<std::mutex> lock(m_Data->cache_mutex);
        for (const std::weak_ptr<qzsounddata>& entry : m_Data->cache)
        {
            // The cache does not keep sounds alive; lock gives null for one whose last owner has
            // gone, and it is then loaded again.
            std::shared_ptr<qzsounddata> cached = entry.lock();
            if (cached && cached->GetKey() == key)
            {
                data = std::move(cached);
                break;
            }
        }
    }
    if (!data)
    {
        qzsoundeffect_data record;
        if (!qzsoundeffect_data::LoadFile(path, record))
        {
            qzsysdebug::Debug(true, kSoundModule, "(sound '%s' failed to load ('%s'))\n", path, record.format);
            return false;
        }
        // The sample width follows from the format name alone; a name outside these four is
        // refused before any data is made.
        uint32_t bits = 0;
        if (record.format == qzstring_u8("mono8") || record.format == qzstring_u8("stereo8"))
        {
            bits = 8;
        }
        else if (record.format == qzstring_u8("mono16") || record.format == qzstring_u8("stereo16"))
        {
            bits = 16;
        }
        else
        {
            qzsysdebug::Debug(true, kSoundModule, "(sound '%s' has unknown format ('%s'))\n", path, record.format);
            return false;
        }
        // Counted now for the log, because CreateSource below is given the bytes by move.
        const uint64_t byteCount = record.data.GetCount();
        data = std::make_shared<qzsounddata>(key, m_Data->engine);
        // The stereo formats only choose the sample width: every sound is one channel.
        if (!data->CreateSource(std::move(record.data), bits, record.frequency))
        {
            data.reset();
            qzsysdebug::Debug(true, kSoundModule, "(failed to init sound '%s')\n", path);
            return false;
        }
        data->SetFrequency(record.frequency);
        {
            std::lock_guard<std::mutex> lock(m_Data->cache_mutex);
            m_Data->cache.PushBack(data);
        }
        // Without a line break, as the count and "ok" follow at the end. A sound found in the
        // cache logs only that last part.
        if (log)
        {
            qzsysdebug::Debug(false, kSoundModule,
                              "loading sound '%s':  (format='%s')  (datasize=%u)  (frequency=%.2f)  ", key,
                              record.format, byteCount, double(record.frequency));
        }
    }

    qzsoundinstance* instance = qzmemory_Create<qzsoundinstance>(key);
    // The handle takes over the shared data and is what keeps it alive from here on, as the cache
    // holds just a weak pointer.
    qzsoundhandle* handle = instance != nullptr ? qzmemory_Create<qzsoundhandle>(std::move(data)) : nullptr;
    if (handle == nullptr)
    {
        qzmemory_Destroy(instance);
        return false;
    }
    // The old instance goes only now that the new one is complete. When the same sound is loaded
    // again, the old instance has kept its data alive up to the cache lookup, so the file need not
    // be read twice.
    if (holder != nullptr)
    {
        qzsoundinstance_Delete(holder, this);
        holder = nullptr;
    }
    instance->m_Handle = handle;
    holder = instance;
    uint64_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_Data->registry_mutex);
        m_Data->registry.PushBack(instance);
        count = m_Data->registry.GetCount();
    }
    if (log)
    {
        qzsysdebug::Debug(false, kSoundModule, "(%u) ok\n", count);
    }
    return true;
}

// A source without direction or cone: gain and Doppler speed only, no pan. The level halves with
// each doubling of distance: 64.516 m gives 0.5, while at 10 m the quotient of about 3.2 is
// limited to 1.
qzsyssound_sl_result qzsyssound_sl::ComputePoint3D(const qzvector3d& source, const qzvector3d& sourceVelocity,
                                                   const qzvector3d& listener, const qzvector3d& listenerVelocity)
{
    const toward t = Toward(source, listener);
    qzsyssound_sl_result result;
    if (t.distance == 0.0)
    {
        return result; // at the listener: no direction, full level
    }
    result.speed = Doppler(t, sourceVelocity, listenerVelocity);
    result.gain = Limit(kFullLevelDistance / t.distance, 0.0, 1.0, 0.0);
    return result;
}

// Combines a distance law, a cone and a pan for a source with a main axis. It uses only its
// arguments, so it can be called without an engine.
qzsyssound_sl_result qzsyssound_sl::ComputeEmitter3D(const qzsoundemitter& emitter, const qzvector3d& listener,
                                                     const qzvector3d& forward, const qzvector3d& up,
                                                     const qzvector3d& listenerVelocity)
{
    const toward t = Toward(emitter.position, listener);
    qzsyssound_sl_result result;
    if (t.distance == 0.0)
    {
        return result;
    }
    result.speed = Doppler(t, emitter.velocity, listenerVelocity);
    // For a forward of (0, 1, 0) and an up of (0, 0, 1) the cross product is (1, 0, 0), the
    // listener's right. A source straight to the right gets 0.8, one ahead or behind gets 0; with
    // unit vectors the pan stays within 0.8 either way.
    result.pan = Limit(0.8 * Dot(t.unit, Cross(forward, up)), -1.0, 1.0, 0.0);

    // Distance law; a non-positive reference distance means the source is not heard.
    const double m = emitter.reference_distance;
    double a = 0.0;
    if (m > 0.0)
    {
        // s is the distance in units of twice the reference distance. With m = 1 and k = 0, 2 m
        // gives s = 1 and a = 0.5, and 4 m gives 1 / 17. A positive k softens the fall: k = 100 at
        // 4 m gives 1 / (1 + 16 / 9) = 0.36.
        const double s = t.distance * 0.5 / m;
        a = Limit(1.0 / (1.0 + std::pow(s, 4.0) / (1.0 + emitter.distance_coefficient * 0.01 / m * std::pow(s, 3.0))),
                  0.0, 1.0, 0.0);
    }

    // Cone: a zero width is a step at the cone's edge.
    const double c = -Dot(t.unit, emitter.direction);
    const double w0 = emitter.cone_centre;
    const double wv = emitter.cone_width;
    double w = 0.0;
    if (wv == 0.0)
    {
        w = c >= w0 ? 1.0 : 0.0;
    }
    else if (wv > 0.0)
    {
        // The blend lies just outside the edge. With w0 = 0.5 and wv = 0.2, w is 0 up to c = 0.3,
        // 0.5 at c = 0.4 and 1 from c = 0.5 on.
        w = SmoothStep((c - (w0 - wv)) / wv);
    }
    else if (c >= w0)
    {
        // With a negative width w peaks at the edge and falls to both sides. For w0 = 0.5 and wv =
        // -0.2 it is 1 at c = 0.5, 0.5 at c = 0.6 and 0 from c = 0.7 on.
        w = 1.0 - SmoothStep((c - w0) / -wv);
    }
    else
    {
        // The other side of the same peak: c = 0.4 gives t = 0.5 and w = 0.5, and from c = 0.3
        // down w is 0. Both branches give 1 at the edge, so the level does not jump there.
        w = SmoothStep((c - w0 - wv) / -wv);
    }

    const double r = emitter.rear_level;
    // A positive r is the level where w is 0: r = 0.2 runs from 0.2 up to 1. Otherwise the cone is
    // the quiet part: r = -0.2 runs from 1 where w is 0 down to 0.2 where w is 1.
    const double level = r > 0.0 ? (1.0 - r) * w + r : 1.0 - (r + 1.0) * w;
    result.gain = a * level;
    // Odd emitter values can make the product infinite or not a number; silence is used instead of
    // handing that to the engine.
    if (!std::isfinite(result.gain))
    {
        result.gain = 0.0;
    }
    return result;
}

uint64_t qzsyssound_sl::GetRegisteredCount()
{
    if (m_Data == nullptr)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_Data->registry_mutex);
    return m_Data->registry.GetCount();
}

// Counts entries, not living sounds: one whose sound has gone is included until a ReleaseSound
// call with a handle sweeps it out.
uint64_t qzsyssound_sl::GetCachedCount()
{
    if (m_Data == nullptr)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_Data->cache_mutex);
    return m_Data->cache.GetCount();
}
