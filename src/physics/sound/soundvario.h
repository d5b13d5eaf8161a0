#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/model/qzsound.h"

// The variometer: four looping unpositioned tones (climb, sink, neutral, strong-sink warning), one chosen and
// pitched by the vertical speed each frame while the others fade out. Plays only while the pilot's variometer is
// on. Owned by its model; render thread.
class soundvario : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundvario, qzsound, "soundvario");

    static constexpr int kTones = 4; // ascent, descent, hold, warning

    ~soundvario() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;
    void Stop() override;

    bool IsVario() const override { return true; }

    void SetVarioVolume(double volume) override { m_G = volume; }

    // The tone for the vertical speed (m/s) and its pitch factor before clamping.
    void Select(double v, int& tone, double& pitch) const;

    double GetLoudness(int tone) const { return m_Loudness[tone]; }

    double GetVarioVolume() const { return m_G; }

private:
    const qzstring_u8& File(int tone) const;

    qzmessagepumpid m_VarioID;
    qzstring_u8 m_SoundAscent;
    qzstring_u8 m_SoundDescent;
    qzstring_u8 m_SoundHold;
    qzstring_u8 m_SoundWarning;
    double m_AscentThreshold = 0.0;    // m/s
    double m_DescentThreshold = 0.0;   // m/s
    double m_WarningThreshold = -10.0; // m/s
    double m_AscentRange = 10.0;       // m/s of climb that doubles the climb tone's pitch
    double m_DescentRange = 10.0;      // m/s

    double m_G = 0.75; // the user's variometer volume
    double m_V = 0.0;  // m/s
    qzsoundinstance* m_Instances[kTones] = {};
    double m_Loudness[kTones] = {};
};
