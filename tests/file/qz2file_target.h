#pragma once
#include "core/qztype.h"
#include "core/qztyped_pointer.h"

// The typed pointer the object-file calls take, for a registered test class.
template <typename T> qztyped_pointer Target(T& object)
{
    return {&qztype::Get<T>(), &object};
}
