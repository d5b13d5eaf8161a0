#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// The pilot's controller as the receiver reads it: the current value of a control function by its name
// hash. The controller set-up implements it; the receiver holds one without owning it. The controller
// updates its values once a frame on the simulator's thread before the physics step starts, so the compute
// thread reads them without a lock.
class qzcontrollerinterface
{
public:
    qzcontrollerinterface() = default;
    virtual ~qzcontrollerinterface();

    // The qzstringhash of every function the controller offers, in its own order; the default offers none.
    virtual void ListFunctions(qzlist<uint64_t>& hashes) const;
    // The value of the control function whose qzstringhash is functionHash, normally -1 .. 1; 0 when the
    // controller has no such function.
    virtual float GetFunctionValue(uint64_t functionHash) const = 0;
    // Overrides a function's value until the next Update; unknown hashes do nothing (the default ignores all).
    virtual void SetFunctionValueByHash(uint64_t functionHash, float value);
    // Recomputes the function values; once a frame. Times in s. The default has nothing to compute.
    virtual void Update(double frameTime, double simulationTime);

protected:
    // Only implementations copy themselves (whole controllers); the interface has no state of its own.
    qzcontrollerinterface(const qzcontrollerinterface&) = default;
    qzcontrollerinterface& operator=(const qzcontrollerinterface&) = default;
};
