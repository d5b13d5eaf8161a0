/*
 * Plays one looping recording whose pitch and loudness vary linearly with an input value.
 * HandleMessage records the latest position, velocity, input and volume command, and Update passes
 * the last two through Evaluate and gives the result to Loop3D. Nothing is heard until LoadSamples
 * has produced an instance, which this class then owns.
 */
#include "physics/sound/soundlinear.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

#include <algorithm>
#include <cmath>

void soundlinear::DeclareMembers(qztype& type)
{
    constexpr uint32_t kMessage = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &soundlinear::m_PositionID, kMessage));
    type.AddMember(qzmember_Declare("VelocityID", &soundlinear::m_VelocityID, kMessage));
    type.AddMember(qzmember_Declare("InputID", &soundlinear::m_InputID, kMessage));
    type.AddMember(qzmember_Declare("VolumeID", &soundlinear::m_VolumeID, kMessage));
    type.AddMember(qzmember_Declare("InputMin", &soundlinear::m_InputMin));
    type.AddMember(qzmember_Declare("InputMax", &soundlinear::m_InputMax));
    type.AddMember(qzmember_Declare("VolumeMin", &soundlinear::m_VolumeMin));
    type.AddMember(qzmember_Declare("VolumeMax", &soundlinear::m_VolumeMax));
    type.AddMember(qzmember_Declare("FrequencyMin", &soundlinear::m_FrequencyMin));
    type.AddMember(qzmember_Declare("FrequencyMax", &soundlinear::m_FrequencyMax));
    type.AddMember(qzmember_Declare("SoundFile", &soundlinear::m_SoundFile));
    type.AddMember(qzmember_Declare("SoundAttenuation", &soundlinear::m_SoundAttenuation));
    type.AddMember(qzmember_Declare("SoundVolumeFactor", &soundlinear::m_SoundVolumeFactor));
    type.AddMember(qzmember_Declare("VolumeOffset", &soundlinear::m_VolumeOffset));
    type.AddMember(qzmember_Declare("VolumeModulation", &soundlinear::m_VolumeModulation));
}

QZ_REGISTER_TYPE(soundlinear);

qztype& soundlinear::GetObjectType() const
{
    return qztype::Get<soundlinear>();
}

soundlinear::~soundlinear()
{
    DeleteInstance(m_Instance);
}

bool soundlinear::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    if (id == 0)
    {
        // Refusing id 0 first keeps a member whose id is 0 from claiming messages.
        return false;
    }
    double value = 0.0;
    if (id == m_PositionID.id)
    {
        qzvector3d position;
        if (ReadVector(payload, size, position) && AllFinite(position))
        {
            m_Position = position;
        }
        return true;
    }
    if (id == m_InputID.id)
    {
        if (ReadValue(payload, size, value) && std::isfinite(value))
        {
            m_X = value;
        }
        return true;
    }
    if (id == m_VolumeID.id)
    {
        if (ReadValue(payload, size, value) && std::isfinite(value))
        {
            m_M = value;
        }
        return true;
    }
    if (id == m_VelocityID.id)
    {
        SmoothVelocity(payload, size, m_Velocity);
        return true;
    }
    return false;
}

void soundlinear::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    // Releasing the previous recording first lets the samples be loaded again without losing track
    // of it.
    DeleteInstance(m_Instance);
    LoadFile(m_SoundFile, modelFolder, soundFolder, m_Instance);
}

// Finds how far x lies between the input ends and applies that fraction t to both ranges. With
// inputs 0 to 100 and frequencies 0.5 to 1.5, x = 25 gives t = 0.25 and pitch 0.75. The ends may
// also run downwards: from 100 to 0, x = 25 gives t = 0.75. Beyond either end the result stays at
// that end's value.
void soundlinear::Evaluate(double x, double m, double& pitch, double& loudness) const
{
    // Equal ends split at their value: above it the maximum (t = +inf), at or below it the minimum (NaN or -inf).
    double t = (x - m_InputMin) / (m_InputMax - m_InputMin);
    // The NaN test has to come before std::clamp, which would pass NaN on into pitch and loudness.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    pitch = m_FrequencyMin + t * (m_FrequencyMax - m_FrequencyMin);
    // The command m scales the whole volume range: with modulation 1, offset 0, m = 0.5, a ranged
    // volume of 0.4 and factor 1, the loudness is 0.2. With modulation 0 the offset alone sets
    // that scale.
    loudness = (m_VolumeModulation * m + m_VolumeOffset) * (m_VolumeMin + t * (m_VolumeMax - m_VolumeMin)) *
               m_SoundVolumeFactor;
}

void soundlinear::Update()
{
    // The instance is null before loading, and there is then nothing to loop.
    if (m_Instance == nullptr)
    {
        return;
    }
    double pitch = 0.0;
    double loudness = 0.0;
    Evaluate(m_X, m_M, pitch, loudness);
    Loop3D(m_Instance, m_Position, m_Velocity, pitch, loudness);
}

void soundlinear::Stop()
{
    StopPlaying(m_Instance);
}
