#pragma once
#include "core/types/qztype.h"
#include "core/types/qztyped_pointer.h"

// The typed pointer the object-file calls take, for a registered test class.
template <typename T> qztyped_pointer Target(T& object)
{
    return {&qztype::Get<T>(), &object};
}
