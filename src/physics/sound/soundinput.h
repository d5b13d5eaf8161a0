#pragma once
#include "core/threads/qzmessagepumpid.h"
#include "physics/model/qzsound.h"

// A sound signal block that holds the last value of one model message for the sound inputs linked to its Output.
// Owned by its model; render thread.
class soundinput : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundinput, qzsound, "soundinput");

    qztype& GetObjectType() const override;
    bool HandleMessage(uint32_t id, const void* payload, uint32_t size) override;

    double GetOutput() const { return m_Value; }

private:
    qzmessagepumpid m_InputID;
    double m_Value = 0.0;
};
