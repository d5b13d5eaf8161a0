/*
 * Copies the states of a component list into two flat arrays, one of doubles and one of bytes, and
 * back again. The constructor adds up the sizes; Capture and Restore then both go through Walk,
 * which keeps a running offset for each array. No component's place is stored: it follows from
 * list order and state counts alone. A failed walk has already handled the blocks before the
 * misfit, so false means a partial copy.
 */
#include "physics/model/qzuniverse_state.h"

#include "core/sys/qzsysdebug.h"
#include "physics/model/qzuniverse.h"

#include <algorithm>

namespace
{
// A list that no longer matches its snapshot would write past the arrays; the walk stops there instead.
bool Fits(uint64_t offset, int32_t size, uint64_t capacity, const qzuniverse& component)
{
    // An exact fit passes: offset 5 with size 3 fills a capacity of 8, while offset 6 would need 9
    // and fails. Callers pass only positive sizes, so the cast cannot wrap.
    if (offset + static_cast<uint64_t>(size) <= capacity)
    {
        return true;
    }
    qzsysdebug::Debug(true, "qzuniverse_state", "(snapshot does not fit component '%s' (%u+%d of %u))\n",
                      component.GetName(), static_cast<uint32_t>(offset), size, static_cast<uint32_t>(capacity));
    return false;
}

// Visits every component with states in list order, handing each its offset into the value and the byte
// arrays; Capture and Restore differ only in what they do there.
template <typename ValueVisit, typename ByteVisit>
bool Walk(const qzlist<qzuniverse*>& components, uint64_t valueCapacity, uint64_t byteCapacity, ValueVisit visitValues,
          ByteVisit visitBytes)
{
    // The offsets advance independently. After a component with 2 values and no bytes, the next
    // one starts at value 2 but still at byte 0.
    uint64_t valueOffset = 0;
    uint64_t byteOffset = 0;
    for (qzuniverse* component : components)
    {
        // The constructor skips null entries in the same way; if only one of the two did, sizes
        // and offsets would disagree.
        if (component == nullptr)
        {
            continue;
        }
        const int32_t n = component->GetContinuousStateCount();
        if (n > 0)
        {
            if (!Fits(valueOffset, n, valueCapacity, *component))
            {
                return false;
            }
            visitValues(*component, valueOffset);
            valueOffset += static_cast<uint64_t>(n);
        }
        const int32_t b = component->GetDiscreteStateSize();
        if (b > 0)
        {
            if (!Fits(byteOffset, b, byteCapacity, *component))
            {
                return false;
            }
            visitBytes(*component, byteOffset);
            byteOffset += static_cast<uint64_t>(b);
        }
    }
    return true;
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
        // A negative count adds nothing, matching the tests for n > 0 and b > 0 in Walk. Without
        // the max, the cast would turn it into a huge size.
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

void qzuniverse_state::Renew(qzuniverse_state*& state, const qzlist<qzuniverse*>& components)
{
    // The old snapshot goes first, so its captured states are lost even if Create then fails; the
    // reference ends up null in that case, not dangling.
    Delete(state);
    state = Create(components);
}

bool qzuniverse_state::Capture(double t, const qzlist<qzuniverse*>& components)
{
    // Set before the walk, so the time changes even when Capture returns false.
    time = t;
    return Walk(
        components, values.count, bytes.count,
        [this](qzuniverse& component, uint64_t offset) { component.GetStates(values.data + offset); },
        [this](qzuniverse& component, uint64_t offset) { component.SaveDiscreteState(bytes.data + offset); });
}

// Within one component SetStates runs before RestoreDiscreteState, and both are done before the
// next component starts.
bool qzuniverse_state::Restore(const qzlist<qzuniverse*>& components) const
{
    return Walk(
        components, values.count, bytes.count,
        [this](qzuniverse& component, uint64_t offset) { component.SetStates(0.0, values.data + offset); },
        [this](qzuniverse& component, uint64_t offset) { component.RestoreDiscreteState(bytes.data + offset); });
}
