#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

// The serial ports of the machine by their tty names ("ttyUSB0"), each logged with its description and
// number. Read under the folders set with qzsysasm_SetFolders. Any thread.
qzlist<qzstring> qzsysasm_ListComPorts();
// Logs one line with one text argument under "qzsysasm".
void qzsysasm_Log(const char* format, const qzstring_u8& text);

// Where ports are looked for: sysRoot holds sys/class/tty (the file-system root in the program, a fake tree
// in tests) and deviceFolder the port nodes ("/dev/"). Both end with '/'. Set before any search.
void qzsysasm_SetFolders(const qzstring_u8& sysRoot, const qzstring_u8& deviceFolder);
qzstring_u8 qzsysasm_GetSysRoot();
qzstring_u8 qzsysasm_GetDeviceFolder();
