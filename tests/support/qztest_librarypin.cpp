// Display tests reach X11, D-Bus, udev and GL through SDL, which loads those libraries itself and unloads them again
// when video stops. What they keep for the process then points into an unloaded module and escapes the suppressions of
// qztest_lsan_system.supp; keeping the libraries loaded for the whole run lets those suppressions name them.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
struct librarypin
{
    librarypin()
    {
        for (const char* library :
             {"libGL.so.1", "libGLX_mesa.so.0", "libGLdispatch.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
              "libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
              "libXfixes.so.3", "libXrandr.so.2", "libXrender.so.1", "libXss.so.1", "libXxf86vm.so.1",
              "libxkbcommon.so.0", "libdbus-1.so.3", "libudev.so.1"})
        {
            // A library that is missing simply stays unpinned; the test then runs as before.
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
    }
};

const librarypin pinned;
} // namespace
