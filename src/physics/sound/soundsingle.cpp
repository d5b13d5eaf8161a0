/*
 * Watches a linked input and plays a sample once when its value passes the threshold in the chosen
 * direction. Each Update compares the value with the one from the Update before, so the result
 * depends on Update running regularly. m_Fired holds the block after a shot until the opposite
 * crossing is seen, while TakePose keeps the position and velocity that the next shot will use.
 */
#include "physics/sound/soundsingle.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

void soundsingle::DeclareMembers(qztype& type)
{
    constexpr uint32_t kMessage = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &soundsingle::m_PositionID, kMessage));
    type.AddMember(qzmember_Declare("VelocityID", &soundsingle::m_VelocityID, kMessage));
    type.AddMember(qzmember_Declare("InputVolume", &soundsingle::m_InputVolume, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("InputPitch", &soundsingle::m_InputPitch, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("SoundFile", &soundsingle::m_SoundFile));
    type.AddMember(qzmember_Declare("Internal", &soundsingle::m_Internal));
    type.AddMember(qzmember_Declare("External", &soundsingle::m_External));
    type.AddMember(qzmember_Declare("Threshold", &soundsingle::m_Threshold));
    type.AddMember(qzmember_Declare("Direction", &soundsingle::m_Direction));
}

QZ_REGISTER_TYPE(soundsingle);

qztype& soundsingle::GetObjectType() const
{
    return qztype::Get<soundsingle>();
}

soundsingle::~soundsingle()
{
    DeleteInstance(m_Instance);
}

bool soundsingle::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    return TakePose(id, payload, size, m_PositionID.id, m_VelocityID.id, m_Position, m_Velocity);
}

void soundsingle::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    DeleteInstance(m_Instance);
    LoadFile(m_SoundFile, modelFolder, soundFolder, m_Instance);
}

void soundsingle::Update()
{
    const double y = m_InputVolume.Get();
    // Taken out before m_Previous is overwritten, since the crossing tests need both samples.
    const double y0 = m_Previous;
    const double t = m_Threshold;
    // Crossings while the view is not enabled or nothing is loaded go unseen; the previous value follows anyway.
    m_Previous = y;
    const bool enabled = IsInternalView() ? m_Internal : m_External;
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (!enabled || m_Instance == nullptr)
    {
        return;
    }
    // A crossing needs two successive values strictly on either side of the threshold: at 0.5, a
    // step from 0.4 to 0.6 is upward and the reverse is downward.
    const bool upward = t > y0 && y > t;
    const bool downward = y0 > t && y < t;
    const bool wanted = m_Direction > 0 ? upward : downward;
    const bool opposite = m_Direction > 0 ? downward : upward;
    if (!m_Fired && wanted)
    {
        if (voices != nullptr)
        {
            voices->Play3D(m_Instance, false, m_Position, m_Velocity, 1.0, 1.0);
        }
        // Set even when there are no voices, so the crossing is spent and does not sound late.
        m_Fired = true;
    }
    else if (m_Fired && opposite)
    {
        // Rearming makes no sound; it only lets the next wanted crossing play.
        m_Fired = false;
    }
}
