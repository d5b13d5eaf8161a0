/*
 * Stores and puts back the state of a component list: continuous states packed into one array of
 * doubles, discrete states into one byte array, both in list order. The constructor sizes the
 * arrays, Capture fills them and Restore hands them back. All three skip null entries and
 * non-positive sizes alike, which keeps their running offsets in step. No component identity is
 * stored, so Capture and Restore need the same list in the same order as at construction.
 */
#include "physics/qzuniverse_state.h"

#include "core/qzsysdebug.h"
#include "physics/qzuniverse.h"

#include <algorithm>

namespace
{
// A list that no longer matches its snapshot would write past the arrays; the walk stops there instead.
bool Fits(uint64_t offset, int32_t size, uint64_t capacity, const qzuniverse& component)
{
    // Callers pass only positive sizes; a negative one would wrap in the cast. Offset 10 with size
    // 4 needs 14 places, so a capacity of 13 is refused.
    if (offset + static_cast<uint64_t>(size) <= capacity)
    {
        return true;
    }
    qzsysdebug::Debug(true, "qzuniverse_state", "(snapshot does not fit component '%s' (%u+%d of %u))\n",
                      component.GetName(), static_cast<uint32_t>(offset), size, static_cast<uint32_t>(capacity));
    return false;
}
} // namespace

qzuniverse_state::qzuniverse_state(const qzlist<qzuniverse*>& components)
{
    uint64_t valueCount = 0;
    uint64_t byteCount = 0;
    for (const qzuniverse* component : components)
    {
        if (component == nullptr)
        {
            continue;
        }
        // Clamped before the cast, since a negative count would turn into a huge unsigned one.
        valueCount += static_cast<uint64_t>(std::max(component->GetContinuousStateCount(), 0));
        byteCount += static_cast<uint64_t>(std::max(component->GetDiscreteStateSize(), 0));
    }
    values.AssignFill(valueCount, 0.0);
    bytes.AssignFill(byteCount, 0);
}

qzuniverse_state* qzuniverse_state::Create(const qzlist<qzuniverse*>& components)
{
    return qzmemory_Create<qzuniverse_state>(components);
}

void qzuniverse_state::Delete(qzuniverse_state* state)
{
    qzmemory_Destroy(state);
}

// On false the snapshot is only partly overwritten: the time and the components before the misfit
// are new, the rest is old.
bool qzuniverse_state::Capture(double t, const qzlist<qzuniverse*>& components)
{
    time = t;
    uint64_t valueOffset = 0;
    uint64_t byteOffset = 0;
    for (qzuniverse* component : components)
    {
        if (component == nullptr)
        {
            continue;
        }
        const int32_t n = component->GetContinuousStateCount();
        if (n > 0)
        {
            if (!Fits(valueOffset, n, values.count, *component))
            {
                return false;
            }
            component->GetStates(values.data + valueOffset);
            valueOffset += static_cast<uint64_t>(n);
        }
        const int32_t b = component->GetDiscreteStateSize();
        if (b > 0)
        {
            if (!Fits(byteOffset, b, bytes.count, *component))
            {
                return false;
            }
            component->SaveDiscreteState(bytes.data + byteOffset);
            byteOffset += static_cast<uint64_t>(b);
        }
    }
    return true;
}

// Nothing is rolled back on false: components ahead of the misfit already have their restored
// state.
bool qzuniverse_state::Restore(const qzlist<qzuniverse*>& components) const
{
    uint64_t valueOffset = 0;
    uint64_t byteOffset = 0;
    for (qzuniverse* component : components)
    {
        if (component == nullptr)
        {
            continue;
        }
        const int32_t n = component->GetContinuousStateCount();
        if (n > 0)
        {
            if (!Fits(valueOffset, n, values.count, *component))
            {
                return false;
            }
            // Continuous states go in before the same component's discrete bytes; the time handed
            // over is 0.0, not the captured one.
            component->SetStates(0.0, values.data + valueOffset);
            valueOffset += static_cast<uint64_t>(n);
        }
        const int32_t b = component->GetDiscreteStateSize();
        if (b > 0)
        {
            if (!Fits(byteOffset, b, bytes.count, *component))
            {
                return false;
            }
            component->RestoreDiscreteState(bytes.data + byteOffset);
            byteOffset += static_cast<uint64_t>(b);
        }
    }
    return true;
}
