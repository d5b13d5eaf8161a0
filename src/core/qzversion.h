#pragma once

// Program name and version as shown in the log and the window title.
namespace qzversion
{
const char* GetVersionText(); // "rcsim 0.1.0"
}
