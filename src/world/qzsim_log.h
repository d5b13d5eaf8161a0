#pragma once
#include "core/strings/qzstring_view.h"

class qzstring;

// The simulator's plain log lines, under the module "sim" and never as errors. Any thread.
namespace qzsim
{
// The text is the whole format: no arguments follow it.
void LogText(const qzstring_view& text);
// A format with two text arguments, such as "loading scenery '%s/%s'...\n".
void LogText2(const qzstring_view& format, const qzstring& a, const qzstring& b);
} // namespace qzsim
