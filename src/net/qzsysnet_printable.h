#pragma once
#include "core/strings/qzstring.h"

// A received name or text fit for a log line or the console: control characters, the upper half's (0x7f to 0x9f,
// which a terminal may take as an escape) too, become '?'.
qzstring qzsysnet_Printable(const qzstring& text);
