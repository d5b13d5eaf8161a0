#pragma once

// Shared libraries opened at run time (the Vulkan loader). Handles stay open for the rest of the process. Any
// thread.
class qzplatform_library
{
public:
    // Null (with the system's reason in reason, when given, valid until the thread's next failed Open) when the
    // library cannot be opened.
    static void* Open(const char* path, const char** reason = nullptr);
    // The exported symbol, or null.
    static void* Find(void* library, const char* name);
};
