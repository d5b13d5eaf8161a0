#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/model/qzsound.h"

// An engine heard as three looping recordings (low, middle, high speed) blended by engine speed: each layer's
// pitch follows the speed, its loudness a 16-point curve over it. Fed by the model's position, velocity, speed
// and throttle messages. Owned by its model; render thread.
class soundengine : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundengine, qzsound, "soundengine");

    static constexpr int kLayers = 3;
    static constexpr int kPoints = 16;

    soundengine() = default;
    ~soundengine() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;
    void Stop() override;

    // Loudness of a curve of 16 (rpm, loudness) points at the speed (rpm).
    static double LookUp(const double* curve, double rpm);

    double GetRPM() const { return m_RPM; }

    double GetVolume() const { return m_Volume; }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetVelocity() const { return m_Velocity; }

    const double* GetCurve(int layer) const;

private:
    const qzstring_u8& File(int layer) const;
    double* Curve(int layer);

    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_VelocityID;
    qzmessagepumpid m_RPMID;
    qzmessagepumpid m_VolumeID;
    qzstring_u8 m_Sound0;
    qzstring_u8 m_Sound1;
    qzstring_u8 m_Sound2;
    double m_SoundAttenuation0 = 1.0; // kept for the editor; change nothing
    double m_SoundAttenuation1 = 1.0;
    double m_SoundAttenuation2 = 1.0;
    double m_SoundVolumeFactor0 = 1.0;
    double m_SoundVolumeFactor1 = 1.0;
    double m_SoundVolumeFactor2 = 1.0;
    double m_Sound0RPM = 2000.0; // rpm at which the layer plays at its recorded pitch
    double m_Sound1RPM = 4000.0;
    double m_Sound2RPM = 8000.0;
    double m_RPMScaling = 1.0;
    double m_Volume0[kPoints * 2] = {}; // (rpm, loudness) pairs
    double m_Volume1[kPoints * 2] = {};
    double m_Volume2[kPoints * 2] = {};

    qzvector3d m_Position; // m, world
    qzvector3d m_Velocity; // m/s, smoothed over the messages
    double m_RPM = 0.0;
    double m_Volume = 0.0; // loudness command 0 to 1
    qzsoundinstance* m_Instances[kLayers] = {};
};
