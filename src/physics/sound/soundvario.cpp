/*
 * Turns the vertical speed into sound by looping one of four tones and fading out the rest.
 * HandleMessage stores the speed, Select maps it to a tone number and a raw pitch, and Update
 * applies both once a frame. The tone number indexes the files, the instances and the loudness
 * values alike, so their order must stay the same. The fade is counted in calls of Update, not in
 * seconds.
 */
#include "physics/sound/soundvario.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzsound_voices.h"

#include <algorithm>

namespace
{
constexpr double kFade = 0.9;         // a deselected tone keeps this share of its loudness (times G) a frame
constexpr double kFadeStop = 0.01;    // and stops below this loudness
constexpr double kToneLoudness = 0.5; // of the selected tone at pitch 1, times G
constexpr double kPitchMinimum = 0.5;
constexpr double kPitchMaximum = 3.0;
} // namespace

void soundvario::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("VarioID", &soundvario::m_VarioID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("SoundAscent", &soundvario::m_SoundAscent));
    type.AddMember(qzmember_Declare("SoundDescent", &soundvario::m_SoundDescent));
    type.AddMember(qzmember_Declare("SoundHold", &soundvario::m_SoundHold));
    type.AddMember(qzmember_Declare("SoundWarning", &soundvario::m_SoundWarning));
    type.AddMember(qzmember_Declare("AscentThreshold", &soundvario::m_AscentThreshold));
    type.AddMember(qzmember_Declare("DescentThreshold", &soundvario::m_DescentThreshold));
    type.AddMember(qzmember_Declare("WarningThreshold", &soundvario::m_WarningThreshold));
    type.AddMember(qzmember_Declare("AscentRange", &soundvario::m_AscentRange));
    type.AddMember(qzmember_Declare("DescentRange", &soundvario::m_DescentRange));
}

QZ_REGISTER_TYPE(soundvario);

qztype& soundvario::GetObjectType() const
{
    return qztype::Get<soundvario>();
}

soundvario::~soundvario()
{
    // The voices are stopped before the instances they play are deleted. Inside a destructor this
    // call resolves to the Stop of this class.
    Stop();
    for (qzsoundinstance*& instance : m_Instances)
    {
        DeleteInstance(instance);
    }
}

// The array order defines the tone numbers that Select returns. The index is not checked, so it
// must lie in 0 to kTones - 1.
const qzstring_u8& soundvario::File(int tone) const
{
    const qzstring_u8* files[kTones] = {&m_SoundAscent, &m_SoundDescent, &m_SoundHold, &m_SoundWarning};
    return *files[tone];
}

bool soundvario::HandleMessage(uint32_t id, const void* payload, uint32_t size)
{
    if (id == 0 || id != m_VarioID.id)
    {
        return false;
    }
    // Taken as it comes: a value that is not a number selects the hold tone.
    ReadValue(payload, size, m_V);
    return true;
}

void soundvario::LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder)
{
    for (int k = 0; k < kTones; ++k)
    {
        m_Loudness[k] = 0.0;
        DeleteInstance(m_Instances[k]);
        // A tone without a file gets no instance and stays silent; for the warning tone, Select
        // then falls back to the descent tone.
        if (File(k).IsEmpty())
        {
            continue;
        }
        qzsysdebug::Debug(false, "qzsoundobject", "sound %d: '%s'\n", k, File(k));
        LoadFile(File(k), modelFolder, soundFolder, m_Instances[k]);
    }
}

// With thresholds 0 and ranges 10, a climb of 5 gives tone 0 at pitch 1.5 and a sink of 4 gives
// tone 1 at pitch 0.6. The warning is tested before the descent because its default threshold,
// -10, lies below the descent threshold, which would otherwise catch the value first. A value that
// is not a number fails each comparison and ends at the hold tone.
void soundvario::Select(double v, int& tone, double& pitch) const
{
    pitch = 1.0;
    if (v > m_AscentThreshold)
    {
        tone = 0;
        pitch = 1.0 + (v - m_AscentThreshold) / m_AscentRange;
    }
    else if (v < m_WarningThreshold && m_Instances[3] != nullptr)
    {
        tone = 3;
    }
    else if (v < m_DescentThreshold)
    {
        tone = 1;
        pitch = 1.0 + (v - m_DescentThreshold) / m_DescentRange;
    }
    else
    {
        tone = 2;
    }
}

void soundvario::Update()
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr)
    {
        return;
    }
    int selected = 2;
    double pitch = 1.0;
    Select(m_V, selected, pitch);
    for (int k = 0; k < kTones; ++k)
    {
        qzsoundinstance* instance = m_Instances[k];
        if (k == selected || instance == nullptr || !voices->IsPlaying(instance))
        {
            continue;
        }
        // The volume is applied again each frame, so it speeds up the fade: at 0.75 the factor is
        // 0.675, and a tone at 0.375 falls below kFadeStop on the tenth frame.
        m_Loudness[k] = m_G * m_Loudness[k] * kFade;
        if (m_Loudness[k] >= kFadeStop)
        {
            voices->Update2D(instance, 1.0, m_Loudness[k]);
        }
        else
        {
            voices->Stop(instance);
        }
    }
    qzsoundinstance* instance = m_Instances[selected];
    // Tested after the fade loop, so the other tones still die away when the selected one has no
    // sample.
    if (instance == nullptr)
    {
        return;
    }
    // Select does not limit the pitch; a sink of 12 without a warning sample gives -0.2, which
    // becomes 0.5 here and keeps the division below away from zero.
    pitch = std::clamp(pitch, kPitchMinimum, kPitchMaximum);
    // Higher tones are made quieter: at volume 0.75, pitch 1 gives 0.375 and pitch 2 gives 0.1875.
    m_Loudness[selected] = m_G * kToneLoudness / pitch;
    Loop2D(instance, pitch, m_Loudness[selected]);
}

void soundvario::Stop()
{
    // The loudness values may stay as they are, because Update sets a tone's value anew whenever
    // it is selected.
    for (qzsoundinstance* instance : m_Instances)
    {
        StopPlaying(instance);
    }
}
