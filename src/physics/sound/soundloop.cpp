/*
 * Plays one sample as an endless loop whose loudness and pitch are read from two linked inputs at
 * each Update. LoadSamples supplies the instance, HandleMessage keeps position and velocity
 * current through TakePose, and Update turns these into calls on the current voices. The view
 * decides the kind of voice, and m_Positioned remembers the kind last started, so that a change of
 * view forces a restart.
 */
#include "physics/sound/soundloop.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

void soundloop::DeclareMembers(qztype& type)
{
    constexpr uint32_t kMessage = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &soundloop::m_PositionID, kMessage));
    type.AddMember(qzmember_Declare("VelocityID", &soundloop::m_VelocityID, kMessage));
    type.AddMember(qzmember_Declare("InputVolume", &soundloop::m_InputVolume, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("InputPitch", &soundloop::m_InputPitch, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("SoundFile", &soundloop::m_SoundFile));
    type.AddMember(qzmember_Declare("Internal", &soundloop::m_Internal));
    type.AddMember(qzmember_Declare("External", &soundloop::m_External));
}

QZ_REGISTER_TYPE(soundloop);

qztype& soundloop::GetObjectType() const
{
    return qztype::Get<soundloop>();
}

soundloop::~soundloop()
{
    DeleteInstance(m_Instance);
}

bool soundloop::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    return TakePose(id, payload, size, m_PositionID.id, m_VelocityID.id, m_Position, m_Velocity);
}

void soundloop::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    // The instance held so far is deleted before the load is given the same pointer, so a repeated
    // load replaces the sample.
    DeleteInstance(m_Instance);
    LoadFile(m_SoundFile, modelFolder, soundFolder, m_Instance);
}

void soundloop::Update()
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr || m_Instance == nullptr)
    {
        return;
    }
    const double pitch = m_InputPitch.Get();
    const double loudness = m_InputVolume.Get();
    const bool positioned = !IsInternalView();
    const bool enabled = positioned ? m_External : m_Internal;
    const bool playing = voices->IsPlaying(m_Instance);
    // Moving into a view that is not enabled silences a loop that already sounds; the next Update
    // in an enabled view starts it from the branches below.
    if (!enabled)
    {
        if (playing)
        {
            voices->Stop(m_Instance);
        }
        return;
    }
    // A voice of the other kind, left from the other view, is started anew rather than updated as this kind.
    if (playing && positioned == m_Positioned)
    {
        if (positioned)
        {
            voices->Update3D(m_Instance, m_Position, m_Velocity, pitch, loudness);
        }
        else
        {
            voices->Update2D(m_Instance, pitch, loudness);
        }
        return;
    }
    if (playing)
    {
        voices->Stop(m_Instance);
    }
    // Written only when a voice is started, because the next Update compares it with the view to
    // choose between updating and restarting.
    m_Positioned = positioned;
    if (positioned)
    {
        voices->Play3D(m_Instance, true, m_Position, m_Velocity, pitch, loudness);
    }
    else
    {
        voices->Play(m_Instance, true, pitch, loudness);
    }
}

void soundloop::Stop()
{
    StopPlaying(m_Instance);
}
