#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block that publishes the vector Input as the model message "<Name>.Output" once a frame. Owned by
// its model; compute thread, messages on the simulator's thread.
class output_vec3 : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(output_vec3, qzuniverse, "output_vec3");

    static qztype& GetType() { return qztype::Get<output_vec3>(); }

    void RegisterMessages(qzmodel& model) override;
    void WriteMessages(qzmessagepump& pump) override; // dropped when the pump is full

    int32_t GetMessageID() const { return m_MessageID; }

private:
    int32_t m_MessageID = 0;
    qzgetinput<qzvector3d> m_Input;
};
