#include "platform/qzplatform_xr.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace
{
// The few OpenXR declarations used here, written after the Khronos registry's definitions (OpenXR 1.0).
using xr_result = int32_t;
using xr_instance = struct xr_instance_object*;
using xr_system_id = uint64_t;
using xr_void_function = void (*)();
using xr_get_instance_proc_addr = xr_result (*)(xr_instance, const char*, xr_void_function*);

constexpr int32_t kXrTypeInstanceCreateInfo = 3;
constexpr int32_t kXrTypeSystemGetInfo = 4;
constexpr int32_t kXrTypeSystemProperties = 5;
constexpr int32_t kXrTypeViewConfigurationView = 41;
constexpr int32_t kXrFormFactorHeadMountedDisplay = 1;
constexpr int32_t kXrViewConfigurationPrimaryStereo = 2;
constexpr uint64_t kXrApiVersion = (uint64_t(1) << 48) | (uint64_t(0) << 32) | 0u; // 1.0.0

struct xr_application_info
{
    char application_name[128];
    uint32_t application_version;
    char engine_name[128];
    uint32_t engine_version;
    uint64_t api_version;
};

struct xr_instance_create_info
{
    int32_t type;
    const void* next;
    uint64_t create_flags;
    xr_application_info application_info;
    uint32_t enabled_api_layer_count;
    const char* const* enabled_api_layer_names;
    uint32_t enabled_extension_count;
    const char* const* enabled_extension_names;
};

struct xr_system_get_info
{
    int32_t type;
    const void* next;
    int32_t form_factor;
};

struct xr_system_properties
{
    int32_t type;
    void* next;
    xr_system_id system_id;
    uint32_t vendor_id;
    char system_name[256];
    uint32_t max_swapchain_image_height;
    uint32_t max_swapchain_image_width;
    uint32_t max_layer_count;
    uint32_t orientation_tracking;
    uint32_t position_tracking;
};

struct xr_view_configuration_view
{
    int32_t type;
    void* next;
    uint32_t recommended_image_rect_width;
    uint32_t max_image_rect_width;
    uint32_t recommended_image_rect_height;
    uint32_t max_image_rect_height;
    uint32_t recommended_swapchain_sample_count;
    uint32_t max_swapchain_sample_count;
};

using xr_create_instance = xr_result (*)(const xr_instance_create_info*, xr_instance*);
using xr_destroy_instance = xr_result (*)(xr_instance);
using xr_result_to_string = xr_result (*)(xr_instance, xr_result, char*);
using xr_get_system = xr_result (*)(xr_instance, const xr_system_get_info*, xr_system_id*);
using xr_get_system_properties = xr_result (*)(xr_instance, xr_system_id, xr_system_properties*);
using xr_enumerate_view_configuration_views = xr_result (*)(xr_instance, xr_system_id, int32_t, uint32_t, uint32_t*,
                                                            xr_view_configuration_view*);
using xr_get_vulkan_extensions = xr_result (*)(xr_instance, xr_system_id, uint32_t, uint32_t*, char*);

// OpenXR through its loader, opened with dlopen; every function fetched through xrGetInstanceProcAddr.
class qzplatform_openxr : public qzplatform_xr
{
public:
    explicit qzplatform_openxr(const char* libraryName)
    {
        m_Library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (m_Library != nullptr)
        {
            m_GetProcAddr = reinterpret_cast<xr_get_instance_proc_addr>(dlsym(m_Library, "xrGetInstanceProcAddr"));
        }
    }

    ~qzplatform_openxr() override
    {
        if (m_Instance != nullptr)
        {
            if (auto destroy = Fetch<xr_destroy_instance>("xrDestroyInstance"))
            {
                destroy(m_Instance);
            }
        }
        if (m_Library != nullptr)
        {
            dlclose(m_Library);
        }
    }

    qzstring_u8 GetResultName(int32_t result) override
    {
        char text[64] = {};
        auto toString = m_Instance != nullptr ? Fetch<xr_result_to_string>("xrResultToString") : nullptr;
        if (toString == nullptr || toString(m_Instance, result, text) != kSuccess || text[0] == 0)
        {
            std::snprintf(text, sizeof(text), "%s", NameWithoutInstance(result));
        }
        return qzstring_u8::ConstructFromCString(text);
    }

    int32_t CreateInstance(const char* applicationName) override
    {
        auto create = Fetch<xr_create_instance>("xrCreateInstance");
        if (create == nullptr)
        {
            return kRuntimeUnavailable;
        }
        xr_instance_create_info info{};
        info.type = kXrTypeInstanceCreateInfo;
        std::snprintf(info.application_info.application_name, sizeof(info.application_info.application_name), "%s",
                      applicationName);
        std::snprintf(info.application_info.engine_name, sizeof(info.application_info.engine_name), "%s",
                      applicationName);
        info.application_info.api_version = kXrApiVersion;
        const char* extensions[] = {"XR_KHR_opengl_enable"};
        info.enabled_extension_count = 1;
        info.enabled_extension_names = extensions;
        return create(&info, &m_Instance);
    }

    int32_t GetSystem(qzstring_u8& name, uint32_t& width, uint32_t& height) override
    {
        auto getSystem = Fetch<xr_get_system>("xrGetSystem");
        auto getProperties = Fetch<xr_get_system_properties>("xrGetSystemProperties");
        auto views = Fetch<xr_enumerate_view_configuration_views>("xrEnumerateViewConfigurationViews");
        if (m_Instance == nullptr || getSystem == nullptr || getProperties == nullptr || views == nullptr)
        {
            return kRuntimeUnavailable;
        }
        xr_system_get_info info{kXrTypeSystemGetInfo, nullptr, kXrFormFactorHeadMountedDisplay};
        xr_result result = getSystem(m_Instance, &info, &m_System);
        if (result != kSuccess)
        {
            return result;
        }
        xr_system_properties properties{};
        properties.type = kXrTypeSystemProperties;
        result = getProperties(m_Instance, m_System, &properties);
        if (result != kSuccess)
        {
            return result;
        }
        properties.system_name[sizeof(properties.system_name) - 1] = 0;
        name = qzstring_u8::ConstructFromCString(properties.system_name);
        xr_view_configuration_view eyes[2] = {};
        eyes[0].type = kXrTypeViewConfigurationView;
        eyes[1].type = kXrTypeViewConfigurationView;
        uint32_t count = 0;
        result = views(m_Instance, m_System, kXrViewConfigurationPrimaryStereo, 2, &count, eyes);
        if (result != kSuccess)
        {
            return result;
        }
        width = count > 0 ? eyes[0].recommended_image_rect_width : 0;
        height = count > 0 ? eyes[0].recommended_image_rect_height : 0;
        return kSuccess;
    }

    // TODO: the session on the GLX context, its swap chains, frame calls, views and hand actions. No runtime is
    // packaged for this system, so without them the back end stops at the session and reports no VR.
    int32_t CreateSession() override { return kFunctionUnsupported; }

    int32_t CreateSwapchains(uint32_t, uint32_t, qzlist<uint32_t> (&)[2]) override { return kFunctionUnsupported; }

    int32_t PollEvent(qzplatform_xr_event& event) override
    {
        event = qzplatform_xr_event::none;
        return kEventUnavailable;
    }

    int32_t BeginSession() override { return kFunctionUnsupported; }

    int32_t EndSession() override { return kFunctionUnsupported; }

    int32_t WaitFrame(int64_t&) override { return kFunctionUnsupported; }

    int32_t BeginFrame() override { return kFunctionUnsupported; }

    int32_t LocateViews(int64_t, qzplatform_xr_view (&)[2]) override { return kFunctionUnsupported; }

    int32_t AcquireImage(int32_t, uint32_t&) override { return kFunctionUnsupported; }

    int32_t ReleaseImage(int32_t) override { return kFunctionUnsupported; }

    int32_t EndFrame(int64_t, const qzplatform_xr_view (&)[2], uint32_t, uint32_t, bool) override
    {
        return kFunctionUnsupported;
    }

    int32_t SyncHands(int64_t, qzplatform_xr_hand (&)[2]) override { return kFunctionUnsupported; }

    int32_t ApplyHaptics(int32_t, int64_t, float) override { return kFunctionUnsupported; }

    int32_t StopHaptics(int32_t) override { return kFunctionUnsupported; }

    int32_t Rebase(const double (&)[3], double) override { return kFunctionUnsupported; }

    int32_t GetVulkanInstanceExtensions(qzstring_u8& names) override
    {
        return ReadExtensionList("xrGetVulkanInstanceExtensionsKHR", names);
    }

    int32_t GetVulkanDeviceExtensions(qzstring_u8& names) override
    {
        return ReadExtensionList("xrGetVulkanDeviceExtensionsKHR", names);
    }

private:
    template <typename F> F Fetch(const char* name)
    {
        if (m_GetProcAddr == nullptr)
        {
            return nullptr;
        }
        xr_void_function function = nullptr;
        if (m_GetProcAddr(m_Instance, name, &function) != kSuccess)
        {
            return nullptr;
        }
        return reinterpret_cast<F>(function);
    }

    int32_t ReadExtensionList(const char* functionName, qzstring_u8& names)
    {
        names = qzstring_u8();
        auto read = m_Instance != nullptr && m_System != 0 ? Fetch<xr_get_vulkan_extensions>(functionName) : nullptr;
        if (read == nullptr)
        {
            return kFunctionUnsupported;
        }
        uint32_t size = 0;
        xr_result result = read(m_Instance, m_System, 0, &size, nullptr);
        if (result != kSuccess || size == 0)
        {
            return result;
        }
        qzlist<char> buffer;
        buffer.Resize(uint64_t(size) + 1, 0);
        result = read(m_Instance, m_System, size, &size, buffer.begin());
        if (result == kSuccess)
        {
            names = qzstring_u8::ConstructFromCString(buffer.begin());
        }
        return result;
    }

    static const char* NameWithoutInstance(int32_t result)
    {
        switch (result)
        {
        case kSuccess:
            return "XR_SUCCESS";
        case kRuntimeFailure:
            return "XR_ERROR_RUNTIME_FAILURE";
        case kFunctionUnsupported:
            return "XR_ERROR_FUNCTION_UNSUPPORTED";
        case kRuntimeUnavailable:
            return "XR_ERROR_RUNTIME_UNAVAILABLE";
        default:
            return "XR_UNKNOWN_RESULT";
        }
    }

    void* m_Library = nullptr;
    xr_get_instance_proc_addr m_GetProcAddr = nullptr;
    xr_instance m_Instance = nullptr;
    xr_system_id m_System = 0;
};

} // namespace

std::unique_ptr<qzplatform_xr> qzplatform_xr::OpenLoader(const char* libraryName)
{
    return std::make_unique<qzplatform_openxr>(libraryName);
}
