/*
 * Connects an integrator, which sees one flat state vector, to a list of components that each use
 * the slice starting at their state offset. The overloads taking void pointers unwrap the list and
 * forward to the typed ones. qzuniverse_AssignStateOffsets has to run first, and again after the
 * list or a state count changes, because the other functions index the vector by the offsets it
 * stores.
 */
#include "physics/qzuniverse_callbacks.h"

#include "physics/qzuniverse.h"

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
    // Separate passes, because Compute may read or push values through links to other components:
    // all states are in place before the first Compute, and all Computes are done before a
    // derivative is read.
    for (qzuniverse* component : components)
    {
        component->SetStates(t, y + component->GetStateOffset());
    }
    for (qzuniverse* component : components)
    {
        component->Compute(t);
    }
    for (qzuniverse* component : components)
    {
        const int32_t offset = component->GetStateOffset();
        component->GetDerivatives(t, y + offset, dy + offset);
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
        component->SetStates(t, y + component->GetStateOffset());
    }
    for (qzuniverse* component : components)
    {
        // The slice is writable, so a component can adjust its own states in the vector itself.
        component->StepAccepted(y + component->GetStateOffset());
    }
    return 0;
}

int32_t qzuniverse_AssignStateOffsets(const qzlist<qzuniverse*>& components)
{
    // State counts of 13, 0 and 2 give offsets 0, 13 and 13 and a vector length of 15.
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
    for (qzuniverse* component : components)
    {
        if (component->GetContinuousStateCount() > 0)
        {
            component->GetStates(y + component->GetStateOffset());
        }
    }
}
