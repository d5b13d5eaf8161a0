#pragma once
#include "core/strings/qzstring_view.h"

class qzstring;

// One log line of the GUI toolkit (module "qzguibase", not an error) with the text as its one argument.
void qzgui_Log(const qzstring_view& format, const qzstring& text);
