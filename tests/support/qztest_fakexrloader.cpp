// A stand-in OpenXR loader with a scripted runtime behind it, built as a module the platform opens in place of
// libopenxr_loader.so.1. It is written against the Khronos headers, so the program's own declarations of the
// structures it receives are checked against the registry's. A session binds to the current OpenGL context or to
// the Vulkan device it is given; a Vulkan session's swap-chain images are real images on that device, made through
// the system's Vulkan loader. Tests only; render thread, context current.
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_GRAPHICS_API_VULKAN
// The platform header reads the graphics APIs' types: their headers come first.
// clang-format off
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <vulkan/vulkan.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Nothing clears the journal, so it covers every session since the module was loaded.
std::vector<std::string> g_Journal;
std::vector<std::string> g_Paths{""}; // a path is its index; 0 is none
// Texture names of OpenGL chains. Destroying a chain leaves them alone; qztest_fakexr_free_images
// deletes them.
std::vector<GLuint> g_Images;
bool g_ReadySent = false;
// The addresses of these variables serve as the handles given to the program: non-null and
// distinct. The values of the instance, session, space and action set variables are not read.
int g_Instance = 0;
int g_Session = 0;
int g_Space = 0;
// Here the value matters too: a slot holds its eye plus one, which is how a chain handle is turned
// back into an eye.
int g_Swapchain[2] = {0, 0};
int g_ActionSet = 0;
// A slot's address is the action's handle and its value the action type. Slots are taken in
// creation order and not given back, and FakeStateFloat depends on that order.
int g_Actions[32] = {};
int g_ActionCount = 0;
int g_ChainsMade = 0;
bool g_VulkanSession = false;
// Copied when the session is created. The device functions are looked up through it, so its
// instance and device must outlive the images made here.
XrGraphicsBindingVulkanKHR g_VulkanBinding{};
int64_t g_ChainFormat[2] = {0, 0};
XrSwapchainUsageFlags g_ChainUsage[2] = {0, 0};

// A swap-chain image of a Vulkan session with its memory.
struct fake_vulkan_image
{
    int eye = 0;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

// Within one eye the order of entries is the image index that qztest_fakexr_vulkan_image counts
// by.
std::vector<fake_vulkan_image> g_VulkanImages;

// The system loader's entry, opened once and kept.
PFN_vkGetInstanceProcAddr FakeVulkanEntry()
{
    // After a failure this stays null and the next call tries again. The library is not closed,
    // which keeps the pointer valid.
    static PFN_vkGetInstanceProcAddr entry = nullptr;
    if (entry == nullptr)
    {
        void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
        entry = library != nullptr
                    ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"))
                    : nullptr;
    }
    return entry;
}

// Gives null when the Vulkan loader could not be opened or does not know the name, so callers
// check before calling.
template <typename F> F FakeInstanceFunction(VkInstance instance, const char* name)
{
    PFN_vkGetInstanceProcAddr entry = FakeVulkanEntry();
    return entry != nullptr ? reinterpret_cast<F>(entry(instance, name)) : nullptr;
}

// Takes two steps: the instance yields vkGetDeviceProcAddr, which then yields the device's own
// function. It needs a binding stored by FakeCreateSession.
template <typename F> F FakeDeviceFunction(const char* name)
{
    auto getDevice = FakeInstanceFunction<PFN_vkGetDeviceProcAddr>(g_VulkanBinding.instance, "vkGetDeviceProcAddr");
    return getDevice != nullptr ? reinterpret_cast<F>(getDevice(g_VulkanBinding.device, name)) : nullptr;
}

void Note(const std::string& text)
{
    g_Journal.push_back(text);
}

XrResult FakeCreateInstance(const XrInstanceCreateInfo* info, XrInstance* instance)
{
    std::string extensions;
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    {
        // Extensions follow the application name in the order they were requested, so the journal
        // line also depends on that order.
        extensions += std::string(" ") + info->enabledExtensionNames[i];
    }
    Note(std::string("xrCreateInstance ") + info->applicationInfo.applicationName + extensions);
    *instance = reinterpret_cast<XrInstance>(&g_Instance);
    return XR_SUCCESS;
}

XrResult FakeDestroyInstance(XrInstance)
{
    Note("xrDestroyInstance");
    return XR_SUCCESS;
}

XrResult FakeResultToString(XrInstance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE])
{
    // A result of -2 reads "FAKE_RESULT_-2", so messages built from it show the bare number.
    std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "FAKE_RESULT_%d", int(value));
    return XR_SUCCESS;
}

XrResult FakeGetSystem(XrInstance, const XrSystemGetInfo* info, XrSystemId* system)
{
    // FakeCreateSession journals the system id it receives, which shows whether the program passed
    // this one on.
    Note("xrGetSystem " + std::to_string(int(info->formFactor)));
    *system = 7;
    return XR_SUCCESS;
}

XrResult FakeGetSystemProperties(XrInstance, XrSystemId, XrSystemProperties* properties)
{
    std::snprintf(properties->systemName, sizeof(properties->systemName), "fake headset");
    return XR_SUCCESS;
}

XrResult FakeEnumerateViews(XrInstance, XrSystemId, XrViewConfigurationType type, uint32_t capacity, uint32_t* count,
                            XrViewConfigurationView* views)
{
    // Noted on both calls of the usual pair, the one asking for the count and the one fetching the
    // views, so such a caller leaves two lines.
    Note("xrEnumerateViewConfigurationViews " + std::to_string(int(type)));
    *count = 2;
    for (uint32_t i = 0; i < capacity && i < 2; ++i)
    {
        // The same 64x48 is written into the OpenGL and Vulkan image creation below; change the
        // three together. The remaining fields of the view keep what the caller put there.
        views[i].recommendedImageRectWidth = 64;
        views[i].recommendedImageRectHeight = 48;
    }
    return XR_SUCCESS;
}

XrResult FakeGraphicsRequirements(XrInstance, XrSystemId, XrGraphicsRequirementsOpenGLKHR* requirements)
{
    Note("xrGetOpenGLGraphicsRequirementsKHR");
    requirements->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    requirements->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    return XR_SUCCESS;
}

XrResult FakeEnumerateInstanceExtensions(const char*, uint32_t capacity, uint32_t* count,
                                         XrExtensionProperties* properties)
{
    const char* offered[] = {"XR_KHR_opengl_enable", "XR_KHR_vulkan_enable"};
    *count = 2;
    // A capacity of 0 passes the loop by and leaves just the count, so properties may be null on
    // that first call.
    for (uint32_t i = 0; i < capacity && i < 2; ++i)
    {
        std::snprintf(properties[i].extensionName, sizeof(properties[i].extensionName), "%s", offered[i]);
        properties[i].extensionVersion = 1;
    }
    return XR_SUCCESS;
}

XrResult FakeVulkanRequirements(XrInstance, XrSystemId, XrGraphicsRequirementsVulkanKHR* requirements)
{
    // The suffix " untyped" shows up in the journal when the caller did not set the structure's
    // type.
    Note(std::string("xrGetVulkanGraphicsRequirementsKHR") +
         (requirements->type == XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN_KHR ? "" : " untyped"));
    requirements->minApiVersionSupported = XR_MAKE_VERSION(1, 0, 0);
    requirements->maxApiVersionSupported = XR_MAKE_VERSION(1, 3, 0);
    return XR_SUCCESS;
}

// The headset's adapter: the instance's first physical device.
XrResult FakeVulkanDevice(XrInstance, XrSystemId, VkInstance instance, VkPhysicalDevice* device)
{
    Note("xrGetVulkanGraphicsDeviceKHR");
    auto enumerate = FakeInstanceFunction<PFN_vkEnumeratePhysicalDevices>(instance, "vkEnumeratePhysicalDevices");
    // Asking for one device makes Vulkan answer VK_INCOMPLETE when there are more. That code is
    // positive, so the test below is for negative results and not for anything other than
    // VK_SUCCESS.
    uint32_t count = 1;
    *device = VK_NULL_HANDLE;
    if (enumerate == nullptr || enumerate(instance, &count, device) < 0 || count == 0)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    return XR_SUCCESS;
}

XrResult FakeCreateSession(XrInstance, const XrSessionCreateInfo* info, XrSession* session)
{
    // OpenXR structures begin with type and next, so the type can be read through this pointer
    // before it is known which binding was passed. Just the first structure of the chain is looked
    // at.
    const auto* vulkan = static_cast<const XrGraphicsBindingVulkanKHR*>(info->next);
    if (vulkan != nullptr && vulkan->type == XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR)
    {
        g_VulkanSession = true;
        // Stored before the handles are checked, so a refused Vulkan session also replaces the
        // previous binding.
        g_VulkanBinding = *vulkan;
        const bool bound = vulkan->instance != VK_NULL_HANDLE && vulkan->physicalDevice != VK_NULL_HANDLE &&
                           vulkan->device != VK_NULL_HANDLE;
        Note(std::string("xrCreateSession system=") + std::to_string(info->systemId) +
             " vulkan family=" + std::to_string(vulkan->queueFamilyIndex) +
             " index=" + std::to_string(vulkan->queueIndex) + (bound ? "" : " unbound"));
        *session = reinterpret_cast<XrSession>(&g_Session);
        return bound ? XR_SUCCESS : XR_ERROR_GRAPHICS_DEVICE_INVALID;
    }
    g_VulkanSession = false;
    const auto* binding = static_cast<const XrGraphicsBindingOpenGLXlibKHR*>(info->next);
    // The binding must name the context and drawable that are current on the calling thread at
    // this moment; creating the session with no context current, or another one, is refused and
    // noted as "unbound".
    const bool bound = binding != nullptr && binding->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR &&
                       binding->xDisplay != nullptr && binding->glxContext == glXGetCurrentContext() &&
                       binding->glxDrawable == glXGetCurrentDrawable();
    Note(std::string("xrCreateSession system=") + std::to_string(info->systemId) + (bound ? " glx" : " unbound"));
    *session = reinterpret_cast<XrSession>(&g_Session);
    return bound ? XR_SUCCESS : XR_ERROR_GRAPHICS_DEVICE_INVALID;
}

XrResult FakeDestroySession(XrSession)
{
    Note("xrDestroySession");
    return XR_SUCCESS;
}

XrResult FakeCreateReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* space)
{
    char text[96];
    // Position x and orientation w are enough to tell an unset pose from an identity one: a local
    // space with the identity pose reads "xrCreateReferenceSpace 2 0.00 1.00", while a zeroed pose
    // ends in 0.00.
    std::snprintf(text, sizeof(text), "xrCreateReferenceSpace %d %.2f %.2f", int(info->referenceSpaceType),
                  double(info->poseInReferenceSpace.position.x), double(info->poseInReferenceSpace.orientation.w));
    Note(text);
    *space = reinterpret_cast<XrSpace>(&g_Space);
    return XR_SUCCESS;
}

XrResult FakeDestroySpace(XrSpace)
{
    return XR_SUCCESS;
}

// A Vulkan session's offer, sRGB first as runtimes list it; a test may narrow it.
std::vector<int64_t> g_VulkanFormats{VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM};

XrResult FakeEnumerateFormats(XrSession, uint32_t capacity, uint32_t* count, int64_t* formats)
{
    const std::vector<int64_t> offered = g_VulkanSession ? g_VulkanFormats : std::vector<int64_t>{0x8C43, 0x8058};
    *count = uint32_t(offered.size());
    // The list is written whole or not at all. A capacity that is too small still returns success
    // with the needed count.
    if (capacity >= offered.size())
    {
        for (size_t i = 0; i < offered.size(); ++i)
        {
            formats[i] = offered[i];
        }
    }
    return XR_SUCCESS;
}

XrResult FakeCreateSwapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* chain)
{
    // Chains are dealt to the eyes in turn: the first goes to eye 0, the second to eye 1, the
    // third to eye 0 again. The third has the same handle as the first, so a program that rebuilds
    // its chains should destroy the old pair before making the new one.
    const int eye = g_ChainsMade++ % 2;
    g_Swapchain[eye] = eye + 1;
    // Kept for FakeMakeVulkanImage, which runs later when the images are enumerated, and for the
    // accessors at the end.
    g_ChainFormat[eye] = info->format;
    g_ChainUsage[eye] = info->usageFlags;
    Note("xrCreateSwapchain " + std::to_string(info->width) + "x" + std::to_string(info->height) +
         " format=" + std::to_string(info->format) + " samples=" + std::to_string(info->sampleCount));
    *chain = reinterpret_cast<XrSwapchain>(&g_Swapchain[eye]);
    return XR_SUCCESS;
}

// Declared ahead because FakeDestroySwapchain calls it before its definition.
void FakeFreeVulkanImages(int eye);

// A runtime takes a chain's images with it.
XrResult FakeDestroySwapchain(XrSwapchain chain)
{
    // The slot behind the handle holds 1 or 2, giving eye 0 or 1. For an OpenGL chain there are no
    // Vulkan images to find and the call returns early.
    FakeFreeVulkanImages(*reinterpret_cast<int*>(chain) - 1);
    return XR_SUCCESS;
}

// The Vulkan images of the eye's chain, or of both chains for a negative eye.
void FakeFreeVulkanImages(int eye)
{
    // Leaving here avoids looking up Vulkan functions through a binding that may be empty or whose
    // device may already be gone.
    if (g_VulkanImages.empty())
    {
        return;
    }
    auto destroyImage = FakeDeviceFunction<PFN_vkDestroyImage>("vkDestroyImage");
    auto freeMemory = FakeDeviceFunction<PFN_vkFreeMemory>("vkFreeMemory");
    // Entries of the other eye are collected in their old order, so their image indices do not
    // shift.
    std::vector<fake_vulkan_image> kept;
    for (const fake_vulkan_image& made : g_VulkanImages)
    {
        if (eye >= 0 && made.eye != eye)
        {
            kept.push_back(made);
            continue;
        }
        // An entry can have an image but no memory when FakeMakeVulkanImage failed half way, hence
        // a check for each handle. The image goes before the memory it is bound to.
        if (destroyImage != nullptr && made.image != VK_NULL_HANDLE)
        {
            destroyImage(g_VulkanBinding.device, made.image, nullptr);
        }
        if (freeMemory != nullptr && made.memory != VK_NULL_HANDLE)
        {
            freeMemory(g_VulkanBinding.device, made.memory, nullptr);
        }
    }
    g_VulkanImages.swap(kept);
}

// One image of a Vulkan chain as a runtime would make it: the chain's format and size, device-local memory.
XrResult FakeMakeVulkanImage(int eye, VkImage& image)
{
    auto createImage = FakeDeviceFunction<PFN_vkCreateImage>("vkCreateImage");
    auto requirements = FakeDeviceFunction<PFN_vkGetImageMemoryRequirements>("vkGetImageMemoryRequirements");
    auto allocate = FakeDeviceFunction<PFN_vkAllocateMemory>("vkAllocateMemory");
    auto bind = FakeDeviceFunction<PFN_vkBindImageMemory>("vkBindImageMemory");
    auto properties = FakeInstanceFunction<PFN_vkGetPhysicalDeviceMemoryProperties>(
        g_VulkanBinding.instance, "vkGetPhysicalDeviceMemoryProperties");
    if (createImage == nullptr || requirements == nullptr || allocate == nullptr || bind == nullptr ||
        properties == nullptr)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    // Without this flag Vulkan does not allow a view in another format, such as a UNORM view of an
    // sRGB image, so it follows what the program asked of the chain.
    info.flags =
        (g_ChainUsage[eye] & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT) != 0 ? VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT : 0;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = VkFormat(g_ChainFormat[eye]);
    // Fixed to the size FakeEnumerateViews recommends; the width and height given to
    // xrCreateSwapchain are journalled but not used here.
    info.extent = {64, 48, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                 VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    fake_vulkan_image made;
    made.eye = eye;
    if (createImage(g_VulkanBinding.device, &info, nullptr, &made.image) != VK_SUCCESS)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    // Recorded before any memory is allocated, so that FakeFreeVulkanImages also cleans up after a
    // failure further down. From here on the memory handle belongs in the list's entry, as the
    // local variable is just a copy.
    g_VulkanImages.push_back(made);
    VkMemoryRequirements needs{};
    requirements(g_VulkanBinding.device, made.image, &needs);
    VkPhysicalDeviceMemoryProperties memory{};
    properties(g_VulkanBinding.physicalDevice, &memory);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = needs.size;
    // One past the last valid index stands for "no type found" and is tested after the loop.
    allocation.memoryTypeIndex = memory.memoryTypeCount;
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
    {
        // Bit i of memoryTypeBits says whether type i may hold the image. With bits 0110, type 0
        // is passed over, and type 1 is taken if it is device-local, otherwise type 2 if that is.
        if ((needs.memoryTypeBits & (1u << i)) != 0 &&
            (memory.memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) != 0)
        {
            allocation.memoryTypeIndex = i;
            break;
        }
    }
    // The order of the conditions matters: nothing is allocated without a memory type, and nothing
    // is bound without memory.
    if (allocation.memoryTypeIndex == memory.memoryTypeCount ||
        allocate(g_VulkanBinding.device, &allocation, nullptr, &g_VulkanImages.back().memory) != VK_SUCCESS ||
        bind(g_VulkanBinding.device, made.image, g_VulkanImages.back().memory, 0) != VK_SUCCESS)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    image = made.image;
    return XR_SUCCESS;
}

XrResult FakeEnumerateImages(XrSwapchain chain, uint32_t capacity, uint32_t* count, XrSwapchainImageBaseHeader* images)
{
    *count = 3;
    // The first call of the pair normally comes with capacity 0 and ends here with the count,
    // before any image is made. A full call makes new images each time, so it should come once per
    // chain.
    if (capacity < 3)
    {
        return XR_SUCCESS;
    }
    if (g_VulkanSession)
    {
        auto* vulkan = reinterpret_cast<XrSwapchainImageVulkanKHR*>(images);
        const int eye = *reinterpret_cast<int*>(chain) - 1;
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The caller has to set the type of all three structures beforehand. Images made
            // before a mismatch stay listed and are freed with the chain.
            if (vulkan[i].type != XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR)
            {
                return XR_ERROR_VALIDATION_FAILURE;
            }
            const XrResult made = FakeMakeVulkanImage(eye, vulkan[i].image);
            if (made != XR_SUCCESS)
            {
                return made;
            }
        }
        return XR_SUCCESS;
    }
    auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
    const int eye = *reinterpret_cast<int*>(chain) - 1;
    for (uint32_t i = 0; i < 3; ++i)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Null data reserves storage without filling it, so the texture's contents are undefined
        // until something is drawn or copied into it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Leaves no 2D texture bound on the active unit; whatever the program had bound there
        // before is not restored.
        glBindTexture(GL_TEXTURE_2D, 0);
        gl[i].image = name;
        g_Images.push_back(name);
        (void)eye;
    }
    return XR_SUCCESS;
}

XrResult FakePollEvent(XrInstance, XrEventDataBuffer* buffer)
{
    // The READY event is given once per load of the module. After it this answer ends the
    // program's polling loop.
    if (g_ReadySent)
    {
        return XR_EVENT_UNAVAILABLE;
    }
    g_ReadySent = true;
    // The general event buffer is large enough for any event, so it is filled in place as the
    // state change its type now announces.
    auto* changed = reinterpret_cast<XrEventDataSessionStateChanged*>(buffer);
    changed->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
    // The event does not wait for a session: a poll made before xrCreateSession would already use
    // it up.
    changed->session = reinterpret_cast<XrSession>(&g_Session);
    changed->state = XR_SESSION_STATE_READY;
    return XR_SUCCESS;
}

XrResult FakeBeginSession(XrSession, const XrSessionBeginInfo* info)
{
    Note("xrBeginSession " + std::to_string(int(info->primaryViewConfigurationType)));
    return XR_SUCCESS;
}

XrResult FakeEndSession(XrSession)
{
    Note("xrEndSession");
    return XR_SUCCESS;
}

XrResult FakeWaitFrame(XrSession, const XrFrameWaitInfo*, XrFrameState* state)
{
    Note("xrWaitFrame");
    // This time returns in the journal lines of xrLocateViews and xrEndFrame, which shows whether
    // the program carried it through the frame.
    state->predictedDisplayTime = 4242;
    state->shouldRender = XR_TRUE;
    return XR_SUCCESS;
}

XrResult FakeBeginFrame(XrSession, const XrFrameBeginInfo*)
{
    Note("xrBeginFrame");
    return XR_SUCCESS;
}

XrResult FakeLocateViews(XrSession, const XrViewLocateInfo* info, XrViewState* state, uint32_t capacity,
                         uint32_t* count, XrView* views)
{
    Note("xrLocateViews " + std::to_string(info->displayTime));
    *count = 2;
    state->viewStateFlags = 0xF;
    for (uint32_t i = 0; i < capacity && i < 2; ++i)
    {
        views[i].pose.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        // The eyes sit 0.06 apart on x at a height of 1.5, and the sign of x tells them apart in
        // the xrEndFrame line.
        views[i].pose.position = {i == 0 ? -0.03f : 0.03f, 1.5f, 0.0f};
        // The order is left, right, up, down. The four angles differ in size, so a projection that
        // swaps or mirrors sides comes out different.
        views[i].fov = {-0.8f, 0.7f, 0.75f, -0.85f};
    }
    return XR_SUCCESS;
}

XrResult FakeAcquireImage(XrSwapchain, const XrSwapchainImageAcquireInfo*, uint32_t* index)
{
    // The acquired index is the last of the three images, so a program that ignores it and draws
    // into image 0 misses the one a test reads back.
    Note("xrAcquireSwapchainImage");
    *index = 2;
    return XR_SUCCESS;
}

XrResult FakeWaitImage(XrSwapchain, const XrSwapchainImageWaitInfo*)
{
    return XR_SUCCESS;
}

XrResult FakeReleaseImage(XrSwapchain, const XrSwapchainImageReleaseInfo*)
{
    Note("xrReleaseSwapchainImage");
    return XR_SUCCESS;
}

XrResult FakeEndFrame(XrSession, const XrFrameEndInfo* info)
{
    std::string text =
        "xrEndFrame " + std::to_string(info->displayTime) + " layers=" + std::to_string(info->layerCount);
    // A single layer is taken to be a projection layer without a look at its type. If the program
    // hands back the located views, the line reads "xrEndFrame 4242 layers=1 views=2 (64x48 -0.80
    // -0.03) (64x48 -0.80 0.03)"; without a layer it stops at "layers=0".
    if (info->layerCount == 1)
    {
        const auto* layer = reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[0]);
        text += " views=" + std::to_string(layer->viewCount);
        for (uint32_t i = 0; i < layer->viewCount; ++i)
        {
            char view[96];
            std::snprintf(view, sizeof(view), " (%dx%d %.2f %.2f)", layer->views[i].subImage.imageRect.extent.width,
                          layer->views[i].subImage.imageRect.extent.height, double(layer->views[i].fov.angleLeft),
                          double(layer->views[i].pose.position.x));
            text += view;
        }
    }
    Note(text);
    return XR_SUCCESS;
}

XrResult FakeStringToPath(XrInstance, const char* text, XrPath* path)
{
    // Appends without searching, so the same text converted twice gets two numbers. Code here
    // therefore compares paths by their text, not by number.
    g_Paths.push_back(text);
    *path = g_Paths.size() - 1;
    return XR_SUCCESS;
}

XrResult FakePathToString(XrInstance, XrPath path, uint32_t capacity, uint32_t* count, char* buffer)
{
    // A number past the end of the table falls back to entry 0 instead of failing.
    const std::string& text = path < g_Paths.size() ? g_Paths[path] : g_Paths[0];
    *count = uint32_t(text.size() + 1);
    // The count includes the terminator: "/user/hand/left" has 15 characters and needs 16. A
    // smaller buffer is left untouched.
    if (capacity >= *count)
    {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return XR_SUCCESS;
}

XrResult FakeCreateActionSet(XrInstance, const XrActionSetCreateInfo* info, XrActionSet* set)
{
    Note(std::string("xrCreateActionSet ") + info->actionSetName);
    *set = reinterpret_cast<XrActionSet>(&g_ActionSet);
    return XR_SUCCESS;
}

XrResult FakeCreateAction(XrActionSet, const XrActionCreateInfo* info, XrAction* action)
{
    // The array is fixed in size and never moves, so the address handed out as the handle stays
    // valid while more actions are created.
    g_Actions[g_ActionCount] = int(info->actionType);
    *action = reinterpret_cast<XrAction>(&g_Actions[g_ActionCount]);
    ++g_ActionCount;
    Note(std::string("xrCreateAction ") + info->actionName + " " + std::to_string(int(info->actionType)) + " " +
         std::to_string(info->countSubactionPaths));
    return XR_SUCCESS;
}

XrResult FakeSuggest(XrInstance, const XrInteractionProfileSuggestedBinding* info)
{
    // The path is used as an index without a range check, so it must come from xrStringToPath. The
    // count shows how many bindings were suggested for that profile.
    Note("xrSuggestInteractionProfileBindings " + g_Paths[info->interactionProfile] + " " +
         std::to_string(info->countSuggestedBindings));
    return XR_SUCCESS;
}

XrResult FakeAttach(XrSession, const XrSessionActionSetsAttachInfo* info)
{
    Note("xrAttachSessionActionSets " + std::to_string(info->countActionSets));
    return XR_SUCCESS;
}

XrResult FakeCreateActionSpace(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* space)
{
    Note("xrCreateActionSpace " + g_Paths[info->subactionPath]);
    *space = reinterpret_cast<XrSpace>(&g_Space);
    return XR_SUCCESS;
}

XrResult FakeSync(XrSession, const XrActionsSyncInfo*)
{
    Note("xrSyncActions");
    return XR_SUCCESS;
}

// The right hand's trigger is three quarters in; everything else rests.
XrResult FakeStateFloat(XrSession, const XrActionStateGetInfo* info, XrActionStateFloat* state)
{
    // The trigger is recognised by creation order: it is whichever action was created second.
    // Creating the program's actions in another order moves the 0.75 to a different one.
    const bool trigger = info->action == reinterpret_cast<XrAction>(&g_Actions[1]);
    const bool right = g_Paths[info->subactionPath] == "/user/hand/right";
    state->isActive = XR_TRUE;
    state->currentState = trigger && right ? 0.75f : 0.0f;
    return XR_SUCCESS;
}

XrResult FakeStateBoolean(XrSession, const XrActionStateGetInfo*, XrActionStateBoolean* state)
{
    state->isActive = XR_TRUE;
    state->currentState = XR_FALSE;
    return XR_SUCCESS;
}

XrResult FakeStateVector(XrSession, const XrActionStateGetInfo*, XrActionStateVector2f* state)
{
    state->isActive = XR_TRUE;
    // Any vector action reads as pushed 0.9 along y, whichever hand is asked for.
    state->currentState = {0.0f, 0.9f};
    return XR_SUCCESS;
}

XrResult FakeLocateSpace(XrSpace, XrSpace, XrTime, XrSpaceLocation* location)
{
    location->locationFlags = 0xF;
    location->pose.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Both hands, and any base space, get this one pose.
    location->pose.position = {0.2f, 1.0f, -0.3f};
    return XR_SUCCESS;
}

XrResult FakeCurrentProfile(XrSession, XrPath, XrInteractionProfileState* state)
{
    XrPath path = 0;
    // Goes through the path table so that the program can turn the number back into text with
    // xrPathToString. The instance argument is unused there, so null will do.
    FakeStringToPath(nullptr, "/interaction_profiles/khr/simple_controller", &path);
    state->interactionProfile = path;
    return XR_SUCCESS;
}

XrResult FakeApplyHaptic(XrSession, const XrHapticActionInfo* info, const XrHapticBaseHeader* header)
{
    // The header is read as a vibration without a look at its type. The duration is printed in
    // nanoseconds, the amplitude with two decimals.
    const auto* vibration = reinterpret_cast<const XrHapticVibration*>(header);
    char text[128];
    std::snprintf(text, sizeof(text), "xrApplyHapticFeedback %s %lld %.2f", g_Paths[info->subactionPath].c_str(),
                  static_cast<long long>(vibration->duration), double(vibration->amplitude));
    Note(text);
    return XR_SUCCESS;
}

XrResult FakeStopHaptic(XrSession, const XrHapticActionInfo*)
{
    Note("xrStopHapticFeedback");
    return XR_SUCCESS;
}

struct fake_function
{
    const char* name;
    PFN_xrVoidFunction function;
};

// The functions have different signatures, so they are stored under one common pointer type; the
// program must cast each back to its real type before calling it.
#define QZ_FAKE(name, function)                                                                                        \
    {                                                                                                                  \
        name, reinterpret_cast<PFN_xrVoidFunction>(&function)                                                          \
    }
// A fake is reachable just through this table: a new one needs an entry here under the exact
// OpenXR name, or the program is told that the function is unsupported.
const fake_function kFakeFunctions[] = {
    QZ_FAKE("xrCreateInstance", FakeCreateInstance),
    QZ_FAKE("xrDestroyInstance", FakeDestroyInstance),
    QZ_FAKE("xrResultToString", FakeResultToString),
    QZ_FAKE("xrGetSystem", FakeGetSystem),
    QZ_FAKE("xrGetSystemProperties", FakeGetSystemProperties),
    QZ_FAKE("xrEnumerateViewConfigurationViews", FakeEnumerateViews),
    QZ_FAKE("xrGetOpenGLGraphicsRequirementsKHR", FakeGraphicsRequirements),
    QZ_FAKE("xrEnumerateInstanceExtensionProperties", FakeEnumerateInstanceExtensions),
    QZ_FAKE("xrGetVulkanGraphicsRequirementsKHR", FakeVulkanRequirements),
    QZ_FAKE("xrGetVulkanGraphicsDeviceKHR", FakeVulkanDevice),
    QZ_FAKE("xrCreateSession", FakeCreateSession),
    QZ_FAKE("xrDestroySession", FakeDestroySession),
    QZ_FAKE("xrCreateReferenceSpace", FakeCreateReferenceSpace),
    QZ_FAKE("xrDestroySpace", FakeDestroySpace),
    QZ_FAKE("xrEnumerateSwapchainFormats", FakeEnumerateFormats),
    QZ_FAKE("xrCreateSwapchain", FakeCreateSwapchain),
    QZ_FAKE("xrDestroySwapchain", FakeDestroySwapchain),
    QZ_FAKE("xrEnumerateSwapchainImages", FakeEnumerateImages),
    QZ_FAKE("xrPollEvent", FakePollEvent),
    QZ_FAKE("xrBeginSession", FakeBeginSession),
    QZ_FAKE("xrEndSession", FakeEndSession),
    QZ_FAKE("xrWaitFrame", FakeWaitFrame),
    QZ_FAKE("xrBeginFrame", FakeBeginFrame),
    QZ_FAKE("xrLocateViews", FakeLocateViews),
    QZ_FAKE("xrAcquireSwapchainImage", FakeAcquireImage),
    QZ_FAKE("xrWaitSwapchainImage", FakeWaitImage),
    QZ_FAKE("xrReleaseSwapchainImage", FakeReleaseImage),
    QZ_FAKE("xrEndFrame", FakeEndFrame),
    QZ_FAKE("xrStringToPath", FakeStringToPath),
    QZ_FAKE("xrPathToString", FakePathToString),
    QZ_FAKE("xrCreateActionSet", FakeCreateActionSet),
    QZ_FAKE("xrCreateAction", FakeCreateAction),
    QZ_FAKE("xrSuggestInteractionProfileBindings", FakeSuggest),
    QZ_FAKE("xrAttachSessionActionSets", FakeAttach),
    QZ_FAKE("xrCreateActionSpace", FakeCreateActionSpace),
    QZ_FAKE("xrSyncActions", FakeSync),
    QZ_FAKE("xrGetActionStateFloat", FakeStateFloat),
    QZ_FAKE("xrGetActionStateBoolean", FakeStateBoolean),
    QZ_FAKE("xrGetActionStateVector2f", FakeStateVector),
    QZ_FAKE("xrLocateSpace", FakeLocateSpace),
    QZ_FAKE("xrGetCurrentInteractionProfile", FakeCurrentProfile),
    QZ_FAKE("xrApplyHapticFeedback", FakeApplyHaptic),
    QZ_FAKE("xrStopHapticFeedback", FakeStopHaptic),
};
#undef QZ_FAKE

} // namespace

// The one OpenXR function the module exports; the program gets the others through it. The instance
// is ignored, so lookups work before xrCreateInstance, as they must for that function itself.
extern "C" __attribute__((visibility("default"))) XrResult xrGetInstanceProcAddr(XrInstance, const char* name,
                                                                                 PFN_xrVoidFunction* function)
{
    for (const fake_function& fake : kFakeFunctions)
    {
        if (std::strcmp(fake.name, name) == 0)
        {
            *function = fake.function;
            return XR_SUCCESS;
        }
    }
    *function = nullptr;
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

// The calls so far, one a line; and the swap-chain images the fake made, for the test to free.
extern "C" __attribute__((visibility("default"))) const char* qztest_fakexr_journal()
{
    // Static so that the returned pointer outlives the call. The next call rebuilds the text, so a
    // caller that wants to compare two states has to copy the first.
    static std::string text;
    text.clear();
    for (const std::string& line : g_Journal)
    {
        text += line + "\n";
    }
    return text.c_str();
}

extern "C" __attribute__((visibility("default"))) void qztest_fakexr_free_images()
{
    // Needs the OpenGL context current if there are textures, and the Vulkan device still alive if
    // there are Vulkan images. Both lists end up empty, so a second call does nothing.
    if (!g_Images.empty())
    {
        glDeleteTextures(GLsizei(g_Images.size()), g_Images.data());
    }
    g_Images.clear();
    FakeFreeVulkanImages(-1);
}

// A Vulkan chain's image by eye and index (the index each acquire names is 2), as the handle's bits; 0 for none.
extern "C" __attribute__((visibility("default"))) uint64_t qztest_fakexr_vulkan_image(int eye, uint32_t index)
{
    uint32_t seen = 0;
    for (const fake_vulkan_image& made : g_VulkanImages)
    {
        // The counter advances just for images of the wanted eye, because the second condition is
        // skipped for the others. With three images for eye 0 followed by three for eye 1, eye 1
        // and index 2 give the sixth entry.
        if (made.eye == eye && seen++ == index)
        {
            return reinterpret_cast<uint64_t>(made.image);
        }
    }
    return 0;
}

// The format and usage bits each eye's chain was asked for.
extern "C" __attribute__((visibility("default"))) int64_t qztest_fakexr_chain_format(int eye)
{
    // Any eye other than 0 is read as 1, which keeps the index in range. The value is that of the
    // eye's latest chain, or 0 before one was made.
    return g_ChainFormat[eye == 0 ? 0 : 1];
}

extern "C" __attribute__((visibility("default"))) uint64_t qztest_fakexr_chain_usage(int eye)
{
    return g_ChainUsage[eye == 0 ? 0 : 1];
}

// What a Vulkan session offers from now on.
extern "C" __attribute__((visibility("default"))) void qztest_fakexr_offer_vulkan_formats(const int64_t* formats,
                                                                                          uint32_t count)
{
    // The formats are copied, so the caller's array may go afterwards. Call this before the
    // program enumerates the formats; an OpenGL session's list does not change.
    g_VulkanFormats.assign(formats, formats + count);
}
