/*
 * Walks a type record and its bases depth first, comparing names by length and bytes, and stops at
 * the first match.
 */
#include "physics/model/qztype_isa.h"

#include "core/types/qztype.h"

#include <cstring>

bool qztype_IsNamed(const qztype* type, const qzstring_view& name)
{
    if (type == nullptr)
    {
        return false;
    }
    const qzstring_view& own = type->GetName();
    // Equal lengths come first, so memcmp stays within both texts.
    if (own.GetLength() == name.GetLength() && std::memcmp(own.GetText(), name.GetText(), name.GetLength()) == 0)
    {
        return true;
    }
    for (const qztype* base : type->GetBases())
    {
        if (qztype_IsNamed(base, name))
        {
            return true;
        }
    }
    return false;
}
