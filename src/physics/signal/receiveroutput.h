#pragma once
#include "physics/model/qzuniverse.h"

class plugable;

// Maps one receiver channel from −1..1 onto Range, clamped to it unless told otherwise; computed on every read.
// Owned by its model; read on whichever thread reads its consumer.
class receiveroutput : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(receiveroutput, qzuniverse, "receiveroutput");

    static qztype& GetType() { return qztype::Get<receiveroutput>(); }

    void Initialise() override; // logs an Input that names nothing

    // ((hi − lo)·v + lo + hi) / 2 for the channel value v; clamped, lo wins over hi, so lo > hi gives lo
    // for every value below lo. An unresolved Input reads 0: the centre of Range.
    double GetOutput() const;

    const plugable* GetInput() const { return m_Input; }

private:
    plugable* m_Input = nullptr;     // not owned; normally a receiver channel
    double m_Range[2] = {-1.0, 1.0}; // lo, hi
    bool m_ClampToRange = true;
};
