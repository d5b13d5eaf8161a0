/*
 * Plays a sample once, at the last received position, after a trigger message has come in.
 * HandleMessage only stores what arrives; Update consumes the trigger and starts the voice.
 * Position and loudness are passed at the start alone, so later messages do not move or fade a
 * sound already playing.
 */
#include "physics/sound/soundonce.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

#include <cmath>

void soundonce::DeclareMembers(qztype& type)
{
    constexpr uint32_t kMessage = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &soundonce::m_PositionID, kMessage));
    type.AddMember(qzmember_Declare("VelocityID", &soundonce::m_VelocityID, kMessage));
    type.AddMember(qzmember_Declare("TriggerID", &soundonce::m_TriggerID, kMessage));
    type.AddMember(qzmember_Declare("VolumeID", &soundonce::m_VolumeID, kMessage));
    type.AddMember(qzmember_Declare("SoundFile", &soundonce::m_SoundFile));
    type.AddMember(qzmember_Declare("SoundAttenuation", &soundonce::m_SoundAttenuation));
    type.AddMember(qzmember_Declare("SoundVolumeFactor", &soundonce::m_SoundVolumeFactor));
    type.AddMember(qzmember_Declare("Volume", &soundonce::m_Volume));
}

QZ_REGISTER_TYPE(soundonce);

qztype& soundonce::GetObjectType() const
{
    return qztype::Get<soundonce>();
}

soundonce::~soundonce()
{
    DeleteInstance(m_Instance);
}

bool soundonce::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    // Refused before the comparisons, so that an ID member left at 0 matches nothing.
    if (id == 0)
    {
        return false;
    }
    if (id == m_PositionID.id)
    {
        qzvector3d position;
        // An unreadable or non-finite payload leaves the last good position in place, yet the
        // message still counts as handled.
        if (ReadVector(payload, size, position) && AllFinite(position))
        {
            m_Position = position;
        }
        return true;
    }
    if (id == m_TriggerID.id)
    {
        m_Trigger = 1; // any message of the id, whatever it carries
        return true;
    }
    if (id == m_VolumeID.id)
    {
        double value = 0.0;
        if (ReadValue(payload, size, value) && std::isfinite(value))
        {
            m_M = value;
        }
        return true;
    }
    return false;
}

void soundonce::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    DeleteInstance(m_Instance);
    LoadFile(m_SoundFile, modelFolder, soundFolder, m_Instance);
}

void soundonce::Update()
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr || m_Instance == nullptr || m_Trigger == 0)
    {
        return;
    }
    // Cleared before the playing test, so a trigger during playback is dropped, not queued. The
    // return above keeps it pending while voices or sample are absent.
    m_Trigger = 0;
    if (voices->IsPlaying(m_Instance))
    {
        return;
    }
    // The three loudness factors multiply: volume 0.8, factor 0.5 and command 0.5 give 0.2.
    voices->Play3D(m_Instance, false, m_Position, qzvector3d{}, 1.0, m_Volume * m_SoundVolumeFactor * m_M);
}
