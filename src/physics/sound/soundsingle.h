#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzsound.h"

// A one-shot positioned sound played when a watched sound input crosses a threshold in the configured direction
// (armed, then fired until the opposite crossing arms it again), in the views it is enabled for. Owned by its
// model; render thread.
class soundsingle : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundsingle, qzsound, "soundsingle");

    ~soundsingle() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;

    bool IsFired() const { return m_Fired; }

private:
    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_VelocityID;
    qzgetinput<double> m_InputVolume;
    qzgetinput<double> m_InputPitch; // kept for the editor; the sound plays at pitch 1
    qzstring_u8 m_SoundFile;
    bool m_Internal = true;
    bool m_External = true;
    double m_Threshold = 0.0;
    int32_t m_Direction = 0; // above 0: upward crossings; else downward

    qzvector3d m_Position; // m
    qzvector3d m_Velocity; // m/s
    double m_Previous = 0.0;
    bool m_Fired = false;
    qzsoundinstance* m_Instance = nullptr;
};
