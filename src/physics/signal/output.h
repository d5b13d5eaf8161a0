#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Signal block that publishes Input as the model message "<Name>.Output" once a frame. Owned by its model;
// compute thread, messages on the simulator's thread.
class output : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(output, qzuniverse, "output");

    static qztype& GetType() { return qztype::Get<output>(); }

    void RegisterMessages(qzmodel& model) override;
    void WriteMessages(qzmessagepump& pump) override; // dropped when the pump is full

    int32_t GetMessageID() const { return m_MessageID; }

private:
    int32_t m_MessageID = 0;
    qzgetinput<double> m_Input;
};
