#pragma once
#include "menu/qzpaint_state.h"

#include <cstdint>

// The painter's saved states, 16 deep. A save beyond that is dropped, so its restore brings back the 16th.
class qzpaint_statestack
{
public:
    static constexpr int32_t kCapacity = 16;

    // Saves a copy; ignored when full.
    void Push(const qzpaint_state& state);
    // Restores the latest saved state into state; false, leaving state alone, when none is saved.
    bool Pop(qzpaint_state& state);

    void Clear() { m_Count = 0; }

    int32_t GetCount() const { return m_Count; }

private:
    int32_t m_Count = 0;
    qzpaint_state m_States[kCapacity];
};
