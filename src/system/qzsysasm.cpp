/*
 * Keeps the two search folders in mutex-guarded globals and lists serial ports beneath the system
 * root. The getters return copies made under the lock, so a later qzsysasm_SetFolders doesn't
 * alter a string already handed out.
 */
#include "system/qzsysasm.h"

#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_serialport.h"

#include <cstring>
#include <mutex>

namespace
{
std::mutex g_FolderMutex;
qzstring_u8 g_SysRoot = "/";
qzstring_u8 g_DeviceFolder = "/dev/";
} // namespace

void qzsysasm_Log(const char* format, const qzstring_u8& text)
{
    // The view needs an explicit length, so format must be a terminated, non-null string.
    qzsysdebug::Debug(false, "qzsysasm", qzstring_view(format, uint32_t(std::strlen(format))), text);
}

void qzsysasm_SetFolders(const qzstring_u8& sysRoot, const qzstring_u8& deviceFolder)
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    g_SysRoot = sysRoot;
    g_DeviceFolder = deviceFolder;
}

qzstring_u8 qzsysasm_GetSysRoot()
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    return g_SysRoot;
}

qzstring_u8 qzsysasm_GetDeviceFolder()
{
    std::lock_guard<std::mutex> lock(g_FolderMutex);
    return g_DeviceFolder;
}

qzlist<qzstring> qzsysasm_ListComPorts()
{
    qzlist<qzplatform_serialport_info> ports;
    // The lock is already released here: the search works on its own copy of the root.
    qzplatform_serialport_List(qzsysasm_GetSysRoot(), ports);
    qzlist<qzstring> names;
    for (const qzplatform_serialport_info& port : ports)
    {
        qzsysdebug::Debug(false, "qzsysasm", "found com port '%s'  number=%u\n", port.description, port.number);
        qzstring* name = names.EmplaceBack();
        name->AppendChars(port.name.GetLength(), port.name.GetData());
    }
    return names;
}
