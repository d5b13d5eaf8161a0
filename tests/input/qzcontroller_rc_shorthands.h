#pragma once
#include "core/strings/qzstring.h"
#include "support/qztest_controller_compare.h"

#include <string>

// Short names the controller tests use for the shared test support.
using controller_ptr = qztest_controller_ptr;

inline std::string Text(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}
