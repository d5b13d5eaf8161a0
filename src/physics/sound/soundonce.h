#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/model/qzsound.h"

// A one-shot positioned sound played whenever a trigger message arrives; a trigger while it still plays is
// dropped, and a started sound plays to its end. Owned by its model; render thread.
class soundonce : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundonce, qzsound, "soundonce");

    ~soundonce() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;

private:
    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_VelocityID; // kept for the editor; the sound starts without Doppler shift
    qzmessagepumpid m_TriggerID;
    qzmessagepumpid m_VolumeID;
    qzstring_u8 m_SoundFile;
    double m_SoundAttenuation = 1.0; // kept for the editor; changes nothing
    double m_SoundVolumeFactor = 1.0;
    double m_Volume = 1.0;

    double m_M = 1.0;
    qzvector3d m_Position; // m
    int32_t m_Trigger = 0;
    qzsoundinstance* m_Instance = nullptr;
};
