// Display tests load the GL libraries through SDL, which unloads them again when video stops. Leaks that the
// system's GL keeps for the process then point into an unloaded module and escape the suppressions of
// qztest_lsan_system.supp; keeping the libraries loaded for the whole run lets those suppressions name them.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
struct glpin
{
    glpin()
    {
        for (const char* library : {"libGL.so.1", "libGLX_mesa.so.0", "libGLdispatch.so.0",
                                    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        {
            // A library that is missing simply stays unpinned; the test then runs as before.
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
    }
};
const glpin pinned;
} // namespace
