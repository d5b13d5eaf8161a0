#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzsound.h"

// A looping sound whose loudness and pitch come from sound inputs: unpositioned in the internal view, positioned
// in the external views, each only when enabled. Owned by its model; render thread.
class soundloop : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundloop, qzsound, "soundloop");

    ~soundloop() override;

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;
    void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder) override;
    void Update() override;
    void Stop() override;

private:
    qzmessagepumpid m_PositionID;
    qzmessagepumpid m_VelocityID;
    qzgetinput<double> m_InputVolume;
    qzgetinput<double> m_InputPitch;
    qzstring_u8 m_SoundFile;
    bool m_Internal = true;
    bool m_External = true;

    qzvector3d m_Position; // m
    qzvector3d m_Velocity; // m/s
    qzsoundinstance* m_Instance = nullptr;
    bool m_Positioned = false; // the kind of voice last started
};
