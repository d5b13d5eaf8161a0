#pragma once
#include "core/strings/qzstring_view.h"

class qztype;

// True when the record's name is the name character for character (same length), or when one of its
// bases, recursively, passes the same test; false for no record. Unlike qztype::IsDerivedFrom it compares
// names, so it accepts records that are not the class's own (a library's records of the same class).
bool qztype_IsNamed(const qztype* type, const qzstring_view& name);

// qztype_IsA<airfoil>(record): qztype_IsNamed with the class's registered name.
template <typename C> bool qztype_IsA(const qztype* type)
{
    return qztype_IsNamed(type, C::kTypeName);
}
