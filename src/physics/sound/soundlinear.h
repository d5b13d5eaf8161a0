#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/model/qzsound.h"

// A looping positioned sound whose pitch and loudness follow one model output linearly between InputMin and
// InputMax, its loudness also scaled by a loudness command. Owned by its model; render thread.
class soundlinear : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundlinear, qzsound, "soundlinear");

    ~soundlinear() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;
    void Stop() override;

    // Pitch factor and loudness for the driving value x and loudness command m.
    void Evaluate(double x, double m, double& pitch, double& loudness) const;

private:
    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_VelocityID;
    qzmessagepumpid m_InputID;
    qzmessagepumpid m_VolumeID;
    double m_InputMin = 0.0;
    double m_InputMax = 1.0;
    double m_VolumeMin = 0.0;
    double m_VolumeMax = 1.0;
    double m_FrequencyMin = 0.5;
    double m_FrequencyMax = 2.0;
    qzstring_u8 m_SoundFile;
    double m_SoundAttenuation = 1.0; // kept for the editor; changes nothing
    double m_SoundVolumeFactor = 1.0;
    double m_VolumeOffset = 0.0;
    double m_VolumeModulation = 1.0;

    double m_X = 0.0;
    double m_M = 1.0;
    qzvector3d m_Position; // m
    qzvector3d m_Velocity; // m/s, smoothed over the messages
    qzsoundinstance* m_Instance = nullptr;
};
