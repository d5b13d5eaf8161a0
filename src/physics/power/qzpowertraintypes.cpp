/*
 * Looks up power-train type names in a fixed table, which also decides which names may reach the
 * type registry for creation.
 */
#include "physics/power/qzpowertraintypes.h"

#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "physics/model/qzuniverse.h"

#include <cstring>

int32_t qzpowertraintypes::Find(const char* name, uint64_t length)
{
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // Checking the length first keeps memcmp within both texts and stops "gear" from matching
        // "gear2".
        if (kNames[i].GetLength() == length && std::memcmp(kNames[i].GetText(), name, length) == 0)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

qztyped_pointer qzpowertraintypes::Create(const qzstring_u8& name)
{
    if (Find(name.GetData(), name.GetLength()) < 0)
    {
        return {};
    }
    return qzuniverse::GetType().CreateByName(name);
}
