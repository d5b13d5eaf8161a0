#pragma once
#include "core/numerics/qzrandomgenerator.h"
#include "core/threads/qzmodule.h"

#include <cstdint>

// The program's one random generator, seeded before the program entry from the processor's
// time-stamp counter so that every run differs, and the seed it was made from (for the log).
// Stepped from the compute and render threads without a lock.
extern qzrandomgenerator qzrandom_generator;
extern uint32_t qzrandom_seed;

// The random module (order 5): its init only reports the global seed on the module-init line.
class qzrandom : public qzmodule
{
public:
    int32_t Init() override;

    const char* GetName() const override { return "qzrandom"; }

    int32_t GetOrder() const override { return 5; }
};
