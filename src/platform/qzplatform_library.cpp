#include "platform/qzplatform_library.h"

#include <dlfcn.h>

#include <cstring>

namespace
{
thread_local char libraryReason[256] = {};
} // namespace

void* qzplatform_library::Open(const char* path, const char** reason)
{
    // Local: the library's symbols must not stand in for those of another loaded copy.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* text = dlerror();
        std::strncpy(libraryReason, text != nullptr ? text : "", sizeof(libraryReason) - 1);
        // The second call releases the thread's message buffer, which would otherwise outlive the thread.
        dlerror();
        if (reason != nullptr)
        {
            *reason = libraryReason;
        }
    }
    return library;
}

void* qzplatform_library::Find(void* library, const char* name)
{
    return library != nullptr ? dlsym(library, name) : nullptr;
}
