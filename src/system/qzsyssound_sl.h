#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "system/qzsyssound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class qzplatform_audio;
class qzsounddata;

// The engine data of a running system: the engine, the registry of live instances and the cache of loaded
// sounds, each list under its own mutex held only around list accesses.
struct qzsyssound_sl_data
{
    std::shared_ptr<qzplatform_audio> engine;
    std::mutex registry_mutex;
    qzlist<qzsoundinstance*, 8> registry; // not owned
    std::mutex cache_mutex;
    qzlist<std::weak_ptr<qzsounddata>, 4> cache;
};

// Doppler factor, gain and pan of a source as the system hands them to the engine.
struct qzsyssound_sl_result
{
    double speed = 1.0;
    double gain = 1.0;
    double pan = 0.0;
};

// The sound system on the platform's audio engine. Gain by distance and direction, pan and Doppler pitch
// are computed here and handed to the engine as plain voice values. Made, initialised, updated once a frame
// and deleted by the front end (render thread); the simulator and the loaders call in from their threads.
class qzsyssound_sl : public qzsyssound
{
public:
    // Makes and opens the engine; null with code set when no device opens.
    using engine_factory = qzfunction<std::shared_ptr<qzplatform_audio>(int32_t& code)>;

    qzsyssound_sl(); // the default output device
    explicit qzsyssound_sl(engine_factory factory);
    ~qzsyssound_sl() override;

    void ReleaseSound(qzsoundinstance* instance) override;
    bool Init() override;
    void Shutdown() override;

    bool IsEnabled() override { return m_Enabled; }

    void SetListenerOrigin(const qzvector3d& origin) override { m_ListenerOrigin = origin; }

    void SetListener(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& forward,
                     const qzvector3d& up) override;
    bool IsPlaying(qzsoundinstance* instance) override;
    void PlayDirectional(qzsoundinstance* instance, bool loop, const qzsoundemitter& emitter, double speed,
                         double volume) override;
    void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                double speed, double volume) override;
    void UpdateDirectional(qzsoundinstance* instance, const qzsoundemitter& emitter, double speed,
                           double volume) override;
    void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double speed,
                  double volume) override;
    void Play(qzsoundinstance* instance, bool loop, double speed, double volume) override;
    void Update() override;
    void Update2D(qzsoundinstance* instance, double speed, double volume) override;
    void Stop(qzsoundinstance* instance) override;
    void SetMasterVolume(double volume) override;

    double GetMasterVolume() override { return m_MasterVolume; }

    void Enable() override { m_Enabled = true; }

    void Disable() override;
    bool LoadSound(qzsoundinstance*& holder, const qzstring_u8& name, const qzstring_path& fallbackFolder,
                   const qzstring_path& folder, bool log) override;

    // Point source: speed is the Doppler factor (0..2), gain falls inversely with distance beyond 32.26 m.
    static qzsyssound_sl_result ComputePoint3D(const qzvector3d& source, const qzvector3d& sourceVelocity,
                                               const qzvector3d& listener, const qzvector3d& listenerVelocity);
    // Directional source: adds pan from the listener's right (forward × up), the emitter's distance law and cone.
    static qzsyssound_sl_result ComputeEmitter3D(const qzsoundemitter& emitter, const qzvector3d& listener,
                                                 const qzvector3d& forward, const qzvector3d& up,
                                                 const qzvector3d& listenerVelocity);

    // The engine, for tests that render through it; null before Init.
    std::shared_ptr<qzplatform_audio> GetEngine() const;
    uint64_t GetRegisteredCount();
    uint64_t GetCachedCount();

private:
    void Log(const char* text);
    // Starts a voice when the instance has none; false when the engine gave none.
    bool StartVoice(qzsoundinstance& instance, double volume, double pan);
    void Play3DWith(qzsoundinstance* instance, bool loop, const qzsyssound_sl_result& result, bool setPan, double speed,
                    double volume);
    void Update3DWith(qzsoundinstance* instance, const qzsyssound_sl_result& result, bool setPan, double speed,
                      double volume);
    qzplatform_audio* Engine() const;

    std::atomic<double> m_MasterVolume = 1.0; // 0..1
    std::atomic<bool> m_Enabled = false;
    qzvector3d m_ListenerOrigin;   // m
    qzvector3d m_ListenerPosition; // m, absolute
    qzvector3d m_ListenerVelocity; // m/s
    qzvector3d m_ListenerForward{1.0, 0.0, 0.0};
    qzvector3d m_ListenerUp;
    qzsyssound_sl_data* m_Data = nullptr; // owned; null until Init
    engine_factory m_Factory;
};
