#pragma once
#include <cstdint>

// The pilot's controller as the receiver reads it: the current value of a control function by its name
// hash. The controller set-up implements it; the receiver holds one without owning it. The controller
// updates its values once a frame on the simulator's thread before the physics step starts, so the compute
// thread reads them without a lock.
class qzcontrollerinterface
{
public:
    qzcontrollerinterface() = default;
    qzcontrollerinterface(const qzcontrollerinterface&) = delete;
    qzcontrollerinterface& operator=(const qzcontrollerinterface&) = delete;
    virtual ~qzcontrollerinterface();

    // The value of the control function whose qzstringhash is functionHash, normally -1 .. 1; 0 when the
    // controller has no such function.
    virtual float GetFunctionValue(uint64_t functionHash) const = 0;
};
