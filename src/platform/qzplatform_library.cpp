#include "platform/qzplatform_library.h"

#include <dlfcn.h>

void* qzplatform_library::Open(const char* path, const char** reason)
{
    // Local: the library's symbols must not stand in for those of another loaded copy.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && reason != nullptr)
    {
        *reason = dlerror();
    }
    return library;
}

void* qzplatform_library::Find(void* library, const char* name)
{
    return library != nullptr ? dlsym(library, name) : nullptr;
}
