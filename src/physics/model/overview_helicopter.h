#pragma once
#include "physics/model/overview.h"

class overview_helicopter;

// The record's getter builds the airplane record first, so that "overview" in a definition always makes the
// airplane summary, whichever file's initialiser runs first.
template <> qztype& qztype::Get<overview_helicopter>();

// The "Summary" of a helicopter: the same values without the wingspan, and CG as the model-frame x of the
// centre of gravity. Its record bears the name "overview" too and derives from qzuniverse only; the model
// builds it directly, never by name. Owned by the model during an edit; the simulator's thread.
class overview_helicopter : public overview
{
public:
    QZ_DECLARE_COMPONENT(overview_helicopter, qzuniverse, "overview");

    static qztype& GetType() { return qztype::Get<overview_helicopter>(); }
};
