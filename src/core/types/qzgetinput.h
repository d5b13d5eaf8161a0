#pragma once
#include "core/memory/qzfunction.h"

#include <cstring>
#include <type_traits>

// Input link of a component: a function that fetches the value from its source, and that source's
// address. Connected by the member operations (ConnectInput, Link); unconnected it reads the zero
// value and calls nothing. Owned by the object holding it; read on that object's thread.
template <typename T> struct qzgetinput
{
    T Get() const
    {
        if (function.IsEmpty())
        {
            return ZeroValue();
        }
        return function();
    }

    bool IsConnected() const { return !function.IsEmpty(); }

    // All bits zero for plain values (a matrix input reads zeros, not the identity its type defaults to).
    static T ZeroValue()
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            T value;
            std::memset(static_cast<void*>(&value), 0, sizeof(T));
            return value;
        }
        else
        {
            return T();
        }
    }

    qzfunction<T()> function;
    void* source = nullptr; // object the function reads; null for a constant or when unconnected
};
