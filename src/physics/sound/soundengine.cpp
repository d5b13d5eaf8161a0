/*
 * Turns messages into three recordings that loop together and follow the engine's speed.
 * HandleMessage stores the latest values without touching the sound; Update then limits speed and
 * volume command, reads each layer's curve and passes the result to Loop3D. LoadSamples has to
 * fill all three instances first, or Update returns before playing. The layer index 0 to 2 ties
 * together a file, a curve, a reference speed, a volume factor and an instance.
 */
#include "physics/sound/soundengine.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRadPerSecondToRpm = 9.549296585513721; // 60 / 2π
constexpr double kIdleLoudness = 0.2;                    // heard at a fifth of the curve without a command
} // namespace

void soundengine::DeclareMembers(qztype& type)
{
    constexpr uint32_t kMessage = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &soundengine::m_PositionID, kMessage));
    type.AddMember(qzmember_Declare("VelocityID", &soundengine::m_VelocityID, kMessage));
    type.AddMember(qzmember_Declare("RPMID", &soundengine::m_RPMID, kMessage));
    type.AddMember(qzmember_Declare("VolumeID", &soundengine::m_VolumeID, kMessage));
    type.AddMember(qzmember_Declare("Sound0", &soundengine::m_Sound0));
    type.AddMember(qzmember_Declare("Sound1", &soundengine::m_Sound1));
    type.AddMember(qzmember_Declare("Sound2", &soundengine::m_Sound2));
    type.AddMember(qzmember_Declare("SoundAttenuation0", &soundengine::m_SoundAttenuation0));
    type.AddMember(qzmember_Declare("SoundAttenuation1", &soundengine::m_SoundAttenuation1));
    type.AddMember(qzmember_Declare("SoundAttenuation2", &soundengine::m_SoundAttenuation2));
    type.AddMember(qzmember_Declare("SoundVolumeFactor0", &soundengine::m_SoundVolumeFactor0));
    type.AddMember(qzmember_Declare("SoundVolumeFactor1", &soundengine::m_SoundVolumeFactor1));
    type.AddMember(qzmember_Declare("SoundVolumeFactor2", &soundengine::m_SoundVolumeFactor2));
    type.AddMember(qzmember_Declare("Sound0RPM", &soundengine::m_Sound0RPM));
    type.AddMember(qzmember_Declare("Sound1RPM", &soundengine::m_Sound1RPM));
    type.AddMember(qzmember_Declare("Sound2RPM", &soundengine::m_Sound2RPM));
    type.AddMember(qzmember_Declare("RPMScaling", &soundengine::m_RPMScaling));
    type.AddMember(qzmember_Declare("Volume0", &soundengine::m_Volume0));
    type.AddMember(qzmember_Declare("Volume1", &soundengine::m_Volume1));
    type.AddMember(qzmember_Declare("Volume2", &soundengine::m_Volume2));
}

QZ_REGISTER_TYPE(soundengine);

qztype& soundengine::GetObjectType() const
{
    return qztype::Get<soundengine>();
}

soundengine::~soundengine()
{
    for (qzsoundinstance*& instance : m_Instances)
    {
        DeleteInstance(instance);
    }
}

// An index other than 0 or 1 selects the third layer; the two curve accessors follow the same
// rule, so one index picks matching data.
const qzstring_u8& soundengine::File(int layer) const
{
    return layer == 0 ? m_Sound0 : (layer == 1 ? m_Sound1 : m_Sound2);
}

double* soundengine::Curve(int layer)
{
    return layer == 0 ? m_Volume0 : (layer == 1 ? m_Volume1 : m_Volume2);
}

const double* soundengine::GetCurve(int layer) const
{
    return layer == 0 ? m_Volume0 : (layer == 1 ? m_Volume1 : m_Volume2);
}

bool soundengine::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    // A payload shorter than its values is passed over like a value that is not finite; the id is still ours.
    if (id == 0)
    {
        // An id member that is still 0 would otherwise match here and swallow the message.
        return false;
    }
    if (id == m_PositionID.id)
    {
        qzvector3d position;
        if (ReadVector(payload, size, position) && AllFinite(position))
        {
            m_Position = position;
        }
        return true;
    }
    if (id == m_RPMID.id)
    {
        double speed = 0.0;
        if (ReadValue(payload, size, speed))
        {
            // Unlike position and volume, which keep their last value, a speed that is not finite
            // counts as 0. With a scaling of 1, 104.72 rad/s becomes about 1000 rpm.
            m_RPM = (std::isfinite(speed) ? speed : 0.0) * kRadPerSecondToRpm * m_RPMScaling;
        }
        return true;
    }
    if (id == m_VolumeID.id)
    {
        double volume = 0.0;
        if (ReadValue(payload, size, volume) && std::isfinite(volume))
        {
            m_Volume = volume;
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

void soundengine::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    for (int k = 0; k < kLayers; ++k)
    {
        // The old instance is released before its slot is refilled, so loading again does not
        // overwrite a pointer still in use.
        DeleteInstance(m_Instances[k]);
        LoadFile(File(k), modelFolder, soundFolder, m_Instances[k]);
        // The first 15 points are made usable; the 16th is left as written.
        double* curve = Curve(k);
        for (int j = 0; j < kPoints - 1; ++j)
        {
            double& rpm = curve[2 * j];
            double& loudness = curve[2 * j + 1];
            rpm = rpm < 0.0 ? 0.0 : rpm;
            // NaN is tested first because std::clamp would hand it back unchanged.
            loudness = std::isnan(loudness) ? 0.0 : std::clamp(loudness, 0.0, 1.0);
        }
    }
}

// Takes the first segment whose two speeds enclose rpm and interpolates linearly in it. Between
// the points (1000, 0.2) and (3000, 0.6), 2000 rpm gives 0.2 + 0.5 * 0.4 = 0.4. The search starts
// with s on the last segment, so the loop does not test that one.
double soundengine::LookUp(const double* curve, double rpm)
{
    int s = kPoints - 2;
    for (int j = 0; j < kPoints - 2; ++j)
    {
        if (curve[2 * j] <= rpm && rpm <= curve[2 * j + 2])
        {
            s = j;
            break;
        }
    }
    const double x0 = curve[2 * s];
    const double x1 = curve[2 * s + 2];
    const double y0 = curve[2 * s + 1];
    const double y1 = curve[2 * s + 3];
    // Points at most 0.001 rpm apart act as a step and give the lower point's loudness, which
    // avoids dividing by a width near zero.
    return x1 - x0 > 0.001 ? y0 + (rpm - x0) / (x1 - x0) * (y1 - y0) : y0;
}

void soundengine::Update()
{
    m_RPM = m_RPM > 0.0 ? m_RPM : 0.0; // NaN too
    // HandleMessage accepts any finite command, so the range 0 to 1 is enforced here, before the
    // blend uses it.
    m_Volume = std::isnan(m_Volume) ? 0.0 : std::clamp(m_Volume, 0.0, 1.0);
    // Every layer or none: a missing recording would leave a hole in the blend.
    if (m_Instances[0] == nullptr || m_Instances[1] == nullptr || m_Instances[2] == nullptr)
    {
        return;
    }
    // Maps the command 0 to 1 onto 0.2 to 1, so a closed throttle stays audible: a command of 0.5
    // gives 0.2 + 0.8 * 0.5 = 0.6.
    const double g = kIdleLoudness + (1.0 - kIdleLoudness) * m_Volume;
    const double factors[kLayers] = {m_SoundVolumeFactor0, m_SoundVolumeFactor1, m_SoundVolumeFactor2};
    const double layerRpm[kLayers] = {m_Sound0RPM, m_Sound1RPM, m_Sound2RPM};
    for (int k = 0; k < kLayers; ++k)
    {
        const double loudness = g * factors[k] * LookUp(GetCurve(k), m_RPM);
        // The pitch is the ratio to the layer's reference speed: at 3000 rpm the default layers
        // play at 1.5, 0.75 and 0.375 times their recorded pitch.
        Loop3D(m_Instances[k], m_Position, m_Velocity, m_RPM / layerRpm[k], loudness);
    }
}

void soundengine::Stop()
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr)
    {
        return;
    }
    // The instances stay in their slots, so a later Update can loop them again without reloading.
    for (qzsoundinstance* instance : m_Instances)
    {
        if (instance != nullptr)
        {
            voices->Stop(instance);
        }
    }
}
