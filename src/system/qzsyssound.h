#pragma once
#include "core/numerics/qzvector3d.h"

class qzsoundinstance;
class qzstring_path;
class qzstring_u8;

// The source of a directional sound: a point with a main axis, a distance law and a cone (SI units).
struct qzsoundemitter
{
    qzvector3d position;               // m
    qzvector3d velocity;               // m/s
    qzvector3d direction;              // unit main axis
    double reference_distance = 1.0;   // m
    double distance_coefficient = 0.0; // k of the distance law
    double cone_centre = 0.0;          // w0: cosine at the cone's edge
    double cone_width = 0.0;           // wv: width of the edge's blend (negative: inverted cone)
    double rear_level = 0.0;           // r
};

// The sound system as its users see it: loading sounds into instances, playing them plain or in 3D, the
// listener and the master volume. One system exists at a time, reached through GetCurrent; its owner sets
// it after Init succeeded and clears it before deleting it. Users make no call while it is null.
class qzsyssound
{
public:
    virtual void ReleaseSound(qzsoundinstance* instance) = 0;
    virtual ~qzsyssound() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetListenerOrigin(const qzvector3d& origin) = 0;
    virtual void SetListener(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& forward,
                             const qzvector3d& up) = 0;
    virtual bool IsPlaying(qzsoundinstance* instance) = 0;
    virtual void PlayDirectional(qzsoundinstance* instance, bool loop, const qzsoundemitter& emitter, double speed,
                                 double volume) = 0;
    virtual void Play3D(qzsoundinstance* instance, bool loop, const qzvector3d& position, const qzvector3d& velocity,
                        double speed, double volume) = 0;
    virtual void UpdateDirectional(qzsoundinstance* instance, const qzsoundemitter& emitter, double speed,
                                   double volume) = 0;
    virtual void Update3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity,
                          double speed, double volume) = 0;
    virtual void Play(qzsoundinstance* instance, bool loop, double speed, double volume) = 0;
    virtual void Update() = 0; // once a frame
    virtual void Update2D(qzsoundinstance* instance, double speed, double volume) = 0;
    virtual void Stop(qzsoundinstance* instance) = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual double GetMasterVolume() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    // Loads folder + name (else fallbackFolder + name), its extension replaced by "tsb", into a new instance in
    // holder, deleting the one it held. On failure the holder keeps what it held.
    virtual bool LoadSound(qzsoundinstance*& holder, const qzstring_u8& name, const qzstring_path& fallbackFolder,
                           const qzstring_path& folder, bool log) = 0;

    // Room for further services; none does anything yet, so implementations need not list them.
    virtual void Reserved1() {}

    virtual bool Reserved2() { return false; }

    virtual void Reserved3() {}

    virtual void Reserved4() {}

    virtual void Reserved5() {}

    virtual bool Reserved6() { return false; }

    virtual void Reserved7() {}

    virtual void Reserved8() {}

    virtual void Reserved9() {}

    // The one system in use; null before its owner sets it. Setting does not take ownership.
    static qzsyssound* GetCurrent();
    static void SetCurrent(qzsyssound* system);
};
