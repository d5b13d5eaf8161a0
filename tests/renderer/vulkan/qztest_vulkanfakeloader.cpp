// A stand-in Vulkan loader for the tests: forwards to the system's loader but hides the entry points named in
// QZTEST_VK_HIDE (comma-separated), at instance and device level. Built in variants that also leave out one of
// the exported entry points.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using vk_function = void (*)();
using get_proc = vk_function (*)(void*, const char*);

// Opened at the first call and kept for the life of the process. RTLD_LOCAL keeps the real
// loader's symbols out of the global scope, where they would meet the exports of the same names
// below.
void* RealLoader()
{
    static void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The variable is read anew at each lookup, so a test can change it between two runs.
bool FakeHidden(const char* name)
{
    const char* list = std::getenv("QZTEST_VK_HIDE");
    if (list == nullptr)
    {
        return false;
    }
    // Commas around both list and name let only whole names match: hiding vkCreateImageView leaves
    // vkCreateImage visible. Blanks in the list are not skipped.
    const std::string all = std::string(",") + list + ",";
    return all.find(std::string(",") + name + ",") != std::string::npos;
}

[[maybe_unused]] get_proc RealInstanceProc()
{
    return reinterpret_cast<get_proc>(dlsym(RealLoader(), "vkGetInstanceProcAddr"));
}

// Set when vkGetDeviceProcAddr is looked up below; until then FakeDeviceProc finds nothing. There
// is one for the whole process, so the latest lookup counts.
get_proc realDeviceProc = nullptr;

[[maybe_unused]] vk_function FakeDeviceProc(void* device, const char* name)
{
    if (FakeHidden(name) || realDeviceProc == nullptr)
    {
        return nullptr;
    }
    return realDeviceProc(device, name);
}

// T has to repeat the real signature, written here with plain pointers and integers in place of
// Vulkan's types.
template <typename T> T Forward(const char* name)
{
    return reinterpret_cast<T>(dlsym(RealLoader(), name));
}
} // namespace

extern "C"
{
#ifndef QZTEST_NO_INSTANCE_PROC
    __attribute__((visibility("default"))) vk_function vkGetInstanceProcAddr(void* instance, const char* name)
    {
        if (FakeHidden(name))
        {
            return nullptr;
        }
        vk_function real = RealInstanceProc()(instance, name);
        // The caller gets FakeDeviceProc instead of the real function; otherwise lookups at device
        // level would pass by the list of hidden names.
        if (std::strcmp(name, "vkGetDeviceProcAddr") == 0 && real != nullptr)
        {
            realDeviceProc = reinterpret_cast<get_proc>(real);
            return reinterpret_cast<vk_function>(&FakeDeviceProc);
        }
        return real;
    }
#endif

    __attribute__((visibility("default"))) int vkEnumerateInstanceExtensionProperties(const char* layer,
                                                                                      unsigned* count, void* properties)
    {
        return Forward<int (*)(const char*, unsigned*, void*)>("vkEnumerateInstanceExtensionProperties")(layer, count,
                                                                                                         properties);
    }

    __attribute__((visibility("default"))) int vkEnumerateInstanceLayerProperties(unsigned* count, void* properties)
    {
        return Forward<int (*)(unsigned*, void*)>("vkEnumerateInstanceLayerProperties")(count, properties);
    }

#ifndef QZTEST_NO_CREATE_INSTANCE
    __attribute__((visibility("default"))) int vkCreateInstance(const void* create, const void* allocator,
                                                                void* instance)
    {
        return Forward<int (*)(const void*, const void*, void*)>("vkCreateInstance")(create, allocator, instance);
    }
#endif
}
