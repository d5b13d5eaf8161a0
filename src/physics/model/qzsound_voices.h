#pragma once
#include "core/numerics/qzvector3d.h"

class qzsoundinstance;

// The voices the model's sound objects play, on the sound system that lives above the simulation: the program
// installs one implementation at start; without one every call does nothing and nothing plays. Speeds are pitch
// factors, volumes loudness 0 to 1 before the system's own scaling. Render thread.
class qzsound_voices
{
public:
    virtual ~qzsound_voices() = default;

    // The installed implementation, or null; not owned. Installing replaces the previous one.
    static qzsound_voices* GetCurrent();
    static void SetCurrent(qzsound_voices* voices);

    virtual bool IsPlaying(qzsoundinstance* instance) = 0;
    // An unpositioned voice.
    virtual void Play(qzsoundinstance* instance, bool loop, double speed, double volume) = 0;
    // A positioned voice (m, m/s): the system attenuates it by distance and shifts it by the Doppler effect.
    virtual void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                        double speed, double volume) = 0;
    virtual void Update2D(qzsoundinstance* instance, double speed, double volume) = 0;
    virtual void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity,
                          double speed, double volume) = 0;
    virtual void Stop(qzsoundinstance* instance) = 0;
};
