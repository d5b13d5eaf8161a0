#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzuniverse;

// Snapshot of the continuous states and discrete state bytes of one component list, in list order.
// Sized for that list when constructed; capture and restore walk the same list again, so a list that
// gained or lost components, or whose state counts changed, needs a new snapshot. Owned by whoever made
// it (the model keeps its initial ones). Used only while the list's physics step is not running.
class qzuniverse_state
{
public:
    // Sums the state counts and sizes of the list; both arrays zero-filled; time -1e10 (never captured).
    explicit qzuniverse_state(const qzlist<qzuniverse*>& components);

    // Counted construction; null when memory ran out.
    static qzuniverse_state* Create(const qzlist<qzuniverse*>& components);
    // Frees the snapshot and its two arrays; null does nothing.
    static void Delete(qzuniverse_state* state);
    // Deletes what the reference holds and stores a new snapshot sized for the list (null when memory ran out).
    static void Renew(qzuniverse_state*& state, const qzlist<qzuniverse*>& components);

    // Stores the time, then GetStates and SaveDiscreteState of every component with states, each at the
    // running offset of its own array. False, with a log line and the walk stopped, when the list no longer
    // fits the snapshot (nothing is written past the arrays).
    bool Capture(double t, const qzlist<qzuniverse*>& components);
    // The same walk with SetStates (always at time 0) and RestoreDiscreteState; the stored time is unused.
    bool Restore(const qzlist<qzuniverse*>& components) const;

    static constexpr double kNeverCaptured = -1e10;

    double time = kNeverCaptured; // s, of the last capture
    qzlist<double> values;        // continuous states, each component's consecutive
    qzlist<uint8_t> bytes;        // discrete state bytes
};
