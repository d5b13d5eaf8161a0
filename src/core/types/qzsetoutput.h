#pragma once
#include "core/memory/qzfunction.h"

// Output setter of a component: pushes a value into another object's setter target once bound by
// the member operations (Link, ConnectOutputIfType); unbound it does nothing.
template <typename T> struct qzsetoutput
{
    void Set(T value) const
    {
        if (!function.IsEmpty())
        {
            function(value);
        }
    }

    bool IsConnected() const { return !function.IsEmpty(); }

    qzfunction<void(T)> function;
};
