#include "physics/model/qzuniverse_callbacks.h"

#include "physics/model/qzuniverse.h"

namespace
{
// The states the last StepAccepted gave a list's components. The integrator's next sub-step starts from exactly
// these (same list, same vector, same time, nothing run in between), so its evaluation need not set them again:
// SetStates is a function of t and y, and StepAccepted changes nothing it sets. GetStates forgets them, since the
// physics step fills y that way before each run and the components may have changed between runs. One per thread:
// lists stepped on different threads keep their own.
struct qzuniverse_heldstates
{
    const qzlist<qzuniverse*>* components = nullptr;
    const double* y = nullptr;
    double t = 0.0;
};

thread_local qzuniverse_heldstates g_Held;
} // namespace

void qzuniverse_ComputeDerivatives(double t, int32_t n, const double* y, double* dy, void* components, void*)
{
    if (components != nullptr)
    {
        qzuniverse_ComputeDerivatives(t, n, y, dy, *static_cast<const qzlist<qzuniverse*>*>(components));
    }
}

void qzuniverse_ComputeDerivatives(double t, int32_t, const double* y, double* dy,
                                   const qzlist<qzuniverse*>& components)
{
    const bool held = g_Held.components == &components && g_Held.y == y && g_Held.t == t;
    g_Held = {};
    // Most components leave most of the callbacks to the base, which does nothing: those are skipped.
    if (!held)
    {
        for (qzuniverse* component : components)
        {
            if (!component->HasNoSetStates())
            {
                component->SetStates(t, y + component->GetStateOffset());
            }
        }
    }
    for (qzuniverse* component : components)
    {
        if (!component->HasNoCompute())
        {
            component->Compute(t);
        }
    }
    for (qzuniverse* component : components)
    {
        if (!component->HasNoGetDerivatives())
        {
            const int32_t offset = component->GetStateOffset();
            component->GetDerivatives(t, y + offset, dy + offset);
        }
    }
}

int32_t qzuniverse_StepAccepted(double t, int32_t n, double* y, void* components, void*)
{
    if (components != nullptr)
    {
        qzuniverse_StepAccepted(t, n, y, *static_cast<const qzlist<qzuniverse*>*>(components));
    }
    return 0;
}

int32_t qzuniverse_StepAccepted(double t, int32_t, double* y, const qzlist<qzuniverse*>& components)
{
    for (qzuniverse* component : components)
    {
        if (!component->HasNoSetStates())
        {
            component->SetStates(t, y + component->GetStateOffset());
        }
    }
    for (qzuniverse* component : components)
    {
        if (!component->HasNoStepAccepted())
        {
            component->StepAccepted(y + component->GetStateOffset());
        }
    }
    g_Held = {&components, y, t};
    return 0;
}

int32_t qzuniverse_AssignStateOffsets(const qzlist<qzuniverse*>& components)
{
    int32_t offset = 0;
    for (qzuniverse* component : components)
    {
        component->SetStateOffset(offset);
        offset += component->GetContinuousStateCount();
    }
    return offset;
}

void qzuniverse_DescribeStates(const qzlist<qzuniverse*>& components, int32_t* kinds)
{
    for (qzuniverse* component : components)
    {
        if (component->GetContinuousStateCount() > 0)
        {
            component->DescribeStates(kinds + component->GetStateOffset());
        }
    }
}

void qzuniverse_GetStates(const qzlist<qzuniverse*>& components, double* y)
{
    g_Held = {};
    for (qzuniverse* component : components)
    {
        if (component->GetContinuousStateCount() > 0)
        {
            component->GetStates(y + component->GetStateOffset());
        }
    }
}
