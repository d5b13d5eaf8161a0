/*
 * Brings Vulkan up from nothing to a logical device with its queues. CreateInstance settles the
 * instance extensions and the API version, PickPhysicalDevice scores the GPUs and keeps the best
 * suitable one in the renderer's members, CreateLogicalDevice builds the device from those
 * members, and GetQueues fetches the queue handles. They must run in that order, and unless the
 * renderer is surfaceless the surface has to exist before a GPU is picked, since both queue
 * families and swap-chain support are judged against it. Extension names travel as string lists,
 * first what is offered, then what is enabled, and become C pointers just before each create call.
 */
#include "core/qzversion.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include <cstring>

namespace
{
constexpr qzstring_view kVkDeviceModule = "qzrenderer_vulkan";
// Kept far below kDiscreteBonus, so memory size alone can't lift another kind of GPU above a
// discrete one: the most a non-discrete GPU can score is 524,288.
constexpr uint32_t kMaxScoredMemoryMb = 524288;
constexpr uint64_t kDiscreteBonus = 10000000;
// The program's version in Vulkan's packing (variant 0, 7 bits major, 10 bits minor, 12 bits patch).
constexpr uint32_t kProgramVersion = (uint32_t(qzversion::kNumbers[0]) << 22) |
                                     (uint32_t(qzversion::kNumbers[1]) << 12) | uint32_t(qzversion::kNumbers[2]);

// Shared by the whole process and read without a lock. Either callback may be null and is tested
// before its call. The instance callback is used only for a VR instance, the device callback
// whenever it is set.
qzrenderer_vulkan_vrextensions vrSource;

// Exact, case-sensitive match. Lengths are compared first, so memcmp can't read past the shorter
// name and a mere prefix doesn't match.
bool VkListHolds(const qzlist<qzstring_u8>& list, const qzstring_u8& name)
{
    for (const qzstring_u8& entry : list)
    {
        if (entry.GetLength() == name.GetLength() &&
            std::memcmp(entry.GetData(), name.GetData(), name.GetLength()) == 0)
        {
            return true;
        }
    }
    return false;
}

void VkAddOnce(qzlist<qzstring_u8>& list, const qzstring_u8& name)
{
    if (!VkListHolds(list, name))
    {
        list.PushBack(name);
    }
}

// For optional extensions: a name that isn't offered is dropped silently, where asking for it
// anyway would make the whole create call fail.
void VkAddWhenOffered(qzlist<qzstring_u8>& list, const qzlist<qzstring_u8>& offered, const char* name)
{
    const qzstring_u8 text = qzstring_u8::ConstructFromCString(name);
    if (VkListHolds(offered, text))
    {
        list.PushBack(text);
    }
}

// The create calls take names from zero-filled 256-byte buffers (at most 255 characters each).
struct vk_name_buffers
{
    // The buffers get their full size before the first pointer is taken. Growing the list
    // afterwards could move them and leave the earlier pointers dangling.
    explicit vk_name_buffers(const qzlist<qzstring_u8>& names)
    {
        buffers.Resize(names.GetCount());
        for (uint64_t i = 0; i < names.GetCount(); ++i)
        {
            // Clipping at 255 leaves the last byte of the buffer zero, so the text always ends: a
            // name of 300 characters is cut to its first 255.
            const uint64_t length = names[i].GetLength() < 255 ? names[i].GetLength() : 255;
            std::memcpy(buffers[i].text, names[i].GetData(), length);
            pointers.PushBack(buffers[i].text);
        }
    }

    struct name
    {
        char text[256] = {};
    };

    // Owns the characters that pointers refers to, so the object has to stay alive, and not be
    // replaced by a copy, until the create call has returned.
    qzlist<name> buffers;
    qzlist<const char*> pointers;
};

void VkLogNames(const char* title, const qzlist<qzstring_u8>& names)
{
    qzrenderer_vulkan::Log(title);
    for (const qzstring_u8& name : names)
    {
        qzrenderer_vulkan::LogText("  '%s'", name);
    }
    qzrenderer_vulkan::Log("\n");
}

// Asks for the count first, then for the records. An empty list means no extensions or a failed
// query, and a GPU with an empty list can't pass IsDeviceSuitable, because the swap-chain
// extension is required.
qzlist<qzstring_u8> VkDeviceExtensions(VkPhysicalDevice physicalDevice)
{
    qzlist<qzstring_u8> names;
    uint32_t count = 0;
    qzvk.vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    qzlist<VkExtensionProperties> properties;
    properties.Resize(count);
    // Vulkan errors are negative, so >= 0 also accepts VK_INCOMPLETE, a list cut short. The second
    // call rewrites count to the number actually written, and the loop goes by that.
    if (count > 0 &&
        qzvk.vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, properties.begin()) >= 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            names.PushBack(qzstring_u8::ConstructFromChars(VK_MAX_EXTENSION_NAME_SIZE, properties[i].extensionName));
        }
    }
    return names;
}
} // namespace

// Takes effect only for calls made afterwards, so it has to come before CreateInstance and
// PickPhysicalDevice. The source is copied; the caller's object isn't kept.
void qzrenderer_vulkan::SetVrExtensionSource(const qzrenderer_vulkan_vrextensions& source)
{
    vrSource = source;
}

// apiVersion is purely an output, set even when creation then fails. Returns true only when the
// driver reports success and hands back a non-null instance.
bool qzrenderer_vulkan::CreateInstance(bool vr, uint32_t& apiVersion)
{
    qzlist<qzstring_u8> available;
    uint32_t count = 0;
    qzvk.vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    qzlist<VkExtensionProperties> properties;
    properties.Resize(count);
    if (count > 0 && qzvk.vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.begin()) >= 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            available.PushBack(
                qzstring_u8::ConstructFromChars(VK_MAX_EXTENSION_NAME_SIZE, properties[i].extensionName));
        }
    }
    VkLogNames("available instance extensions:", available);

    // A Vulkan 1.0 loader has no vkEnumerateInstanceVersion, so 1.0 is the answer unless the
    // function is found and succeeds. It is looked up with a null instance because none exists
    // yet.
    apiVersion = VK_API_VERSION_1_0;
    auto enumerateVersion = reinterpret_cast<PFN_vkEnumerateInstanceVersion>(
        qzvk.vkGetInstanceProcAddr(nullptr, "vkEnumerateInstanceVersion"));
    uint32_t version = 0;
    if (enumerateVersion != nullptr && enumerateVersion(&version) == VK_SUCCESS)
    {
        apiVersion = version;
        LogTwoCounts("instance support detected for Vulkan %u.%u\n", VK_API_VERSION_MAJOR(version),
                     VK_API_VERSION_MINOR(version));
    }

    qzlist<qzstring_u8> enabled;
    enabled.Reserve(32);
    if (m_Surfaceless)
    {
        // No window: the surface extensions are asked for only when the loader offers them.
        VkAddWhenOffered(enabled, available, "VK_KHR_surface");
    }
    else
    {
        // The window system's surface extensions stand where a Windows build names its own.
        qzlist<qzstring_u8> windowNames;
        // When the platform can't name its extensions, the base surface extension is still
        // requested. These names aren't checked against the offered list, so one the loader lacks
        // makes vkCreateInstance fail.
        if (!qzplatform_vulkan::GetInstanceExtensions(windowNames))
        {
            windowNames.PushBack(qzstring_u8("VK_KHR_surface"));
        }
        for (const qzstring_u8& name : windowNames)
        {
            VkAddOnce(enabled, name);
        }
    }
    if (vr)
    {
        // The first two are optional. The next two, and whatever the VR source names, are
        // requested whether offered or not, so a VR instance fails to create rather than starting
        // without them.
        VkAddWhenOffered(enabled, available, "VK_NV_external_memory_capabilities");
        VkAddWhenOffered(enabled, available, "VK_KHR_external_semaphore_capabilities");
        VkAddOnce(enabled, qzstring_u8("VK_KHR_get_physical_device_properties2"));
        VkAddOnce(enabled, qzstring_u8("VK_KHR_external_memory_capabilities"));
        if (vrSource.instance_extensions != nullptr)
        {
            qzlist<qzstring_u8> names;
            vrSource.instance_extensions(names);
            for (const qzstring_u8& name : names)
            {
                VkAddOnce(enabled, name);
            }
        }
    }
    else if (VkListHolds(available, qzstring_u8("VK_KHR_get_physical_device_properties2")))
    {
        VkAddOnce(enabled, qzstring_u8("VK_KHR_get_physical_device_properties2"));
    }
    // Needed at instance level by VK_EXT_full_screen_exclusive, which PickPhysicalDevice enables
    // on devices that offer it.
    if (VkListHolds(available, qzstring_u8("VK_KHR_get_surface_capabilities2")))
    {
        VkAddOnce(enabled, qzstring_u8("VK_KHR_get_surface_capabilities2"));
    }
    VkLogNames("required instance extensions:", enabled);

    // Has to outlive vkCreateInstance, since the create structure only points into it.
    const vk_name_buffers names(enabled);
    VkApplicationInfo application = {};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = QZ_PRODUCT_NAME;
    application.applicationVersion = kProgramVersion;
    application.pEngineName = QZ_PRODUCT_NAME;
    application.engineVersion = kProgramVersion;
    application.apiVersion = apiVersion;
    VkInstanceCreateInfo create = {};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &application;
    create.enabledExtensionCount = uint32_t(names.pointers.GetCount());
    create.ppEnabledExtensionNames = names.pointers.begin();
    return qzvk.vkCreateInstance(&create, nullptr, &instance) == VK_SUCCESS && instance != nullptr;
}

// Picks the families by index; a negative index means none was found. Graphics and present take
// the first match, transfer the last. With family 0 graphics and transfer, 1 compute and transfer,
// 2 transfer only, the result is graphics 0 and transfer 2.
qzrenderer_vulkan_queuefamilies qzrenderer_vulkan::FindQueueFamilies(VkPhysicalDevice physicalDevice)
{
    qzrenderer_vulkan_queuefamilies families;
    uint32_t count = 0;
    qzvk.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    qzlist<VkQueueFamilyProperties> properties;
    properties.Resize(count);
    if (count > 0)
    {
        qzvk.vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, properties.begin());
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // A family without queues can't supply the one queue that CreateLogicalDevice asks of each
        // chosen family.
        if (properties[i].queueCount == 0)
        {
            continue;
        }
        if (families.graphics < 0 && (properties[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0)
        {
            families.graphics = int32_t(i);
        }
        // There is no test for an earlier find here, so each later match replaces the one before.
        // Graphics families aren't obliged to report the transfer bit, so this may stay negative;
        // IsDeviceSuitable doesn't require it.
        if ((properties[i].queueFlags & VK_QUEUE_TRANSFER_BIT) != 0)
        {
            families.transfer = int32_t(i);
        }
        if (!m_Surfaceless)
        {
            VkBool32 supported = 0;
            qzvk.vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, i, surface, &supported);
            if (families.present < 0 && supported != 0)
            {
                families.present = int32_t(i);
            }
        }
    }
    // Without a surface there is nothing to ask about presenting. Reusing the graphics family
    // keeps the index valid for IsDeviceSuitable and GetQueues.
    if (m_Surfaceless)
    {
        families.present = families.graphics;
    }
    return families;
}

// Reads candidate.offered_extensions, so that list must be filled before the call. A missing
// transfer family doesn't rule a GPU out; a missing graphics or present family does.
bool qzrenderer_vulkan::IsDeviceSuitable(qzrenderer_vulkan_devicecandidate& candidate,
                                         const qzlist<qzstring_u8>& required)
{
    const qzrenderer_vulkan_queuefamilies families = FindQueueFamilies(candidate.handle);
    uint32_t found = 0;
    for (const qzstring_u8& name : required)
    {
        // An empty name counts as found, so it can't disqualify a GPU.
        if (name.GetLength() == 0 || VkListHolds(candidate.offered_extensions, name))
        {
            ++found;
        }
    }
    const bool allFound = found == required.GetCount();
    bool swapChainAdequate = m_Surfaceless;
    // Swap-chain support is queried only once the required extensions, the swap chain's among
    // them, are known to be there. At least one format and one present mode are needed to build a
    // swap chain.
    if (allFound && !m_Surfaceless)
    {
        const qzrenderer_vulkan_swapchainsupport support = QuerySwapChainSupport(candidate.handle);
        swapChainAdequate = !support.formats.IsEmpty() && !support.present_modes.IsEmpty();
    }
    return families.graphics >= 0 && families.present >= 0 && allFound && swapChainAdequate;
}

// Works in two passes: the first gathers properties, memory, extensions and a score for each GPU,
// the second drops the unsuitable ones and takes the highest score. On failure it returns a
// default candidate and leaves the renderer's members as they were. apiVersion only decides
// whether extra properties are logged.
qzrenderer_vulkan_devicecandidate qzrenderer_vulkan::PickPhysicalDevice(uint32_t apiVersion)
{
    uint32_t count = 0;
    qzvk.vkEnumeratePhysicalDevices(instance, &count, nullptr);
    if (count == 0)
    {
        Log("failed to find GPUs with Vulkan support!\n");
        return qzrenderer_vulkan_devicecandidate();
    }
    if (count >= 2)
    {
        qzsysdebug::Debug(false, kVkDeviceModule, "%u devices found:\n", count);
    }
    qzlist<VkPhysicalDevice> handles;
    handles.Resize(count, nullptr);
    qzvk.vkEnumeratePhysicalDevices(instance, &count, handles.begin());
    qzlist<qzrenderer_vulkan_devicecandidate> candidates;
    for (uint32_t i = 0; i < count; ++i)
    {
        qzrenderer_vulkan_devicecandidate& candidate = *candidates.EmplaceBack();
        candidate.handle = handles[i];
        qzvk.vkGetPhysicalDeviceProperties(candidate.handle, &candidate.properties);
        // With no structure chained on, both calls report the same basic feature set, so later
        // code needn't know which one ran.
        if (qzvk.vkGetPhysicalDeviceFeatures2 != nullptr)
        {
            VkPhysicalDeviceFeatures2 features = {};
            features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
            qzvk.vkGetPhysicalDeviceFeatures2(candidate.handle, &features);
            candidate.features = features.features;
        }
        else
        {
            qzvk.vkGetPhysicalDeviceFeatures(candidate.handle, &candidate.features);
        }
        qzvk.vkGetPhysicalDeviceMemoryProperties(candidate.handle, &candidate.memory_properties);
        const bool integrated = candidate.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
        const bool discrete = candidate.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
        const uint32_t heaps = candidate.memory_properties.memoryHeapCount < VK_MAX_MEMORY_HEAPS
                                   ? candidate.memory_properties.memoryHeapCount
                                   : VK_MAX_MEMORY_HEAPS;
        for (uint32_t h = 0; h < heaps; ++h)
        {
            const VkMemoryHeap& heap = candidate.memory_properties.memoryHeaps[h];
            // An integrated GPU shares system memory, so all its heaps count; other GPUs count
            // device-local heaps only. The shift turns bytes into MiB. With an 8 GiB device-local
            // heap and a 16 GiB host heap, a discrete GPU gets 8,192 and an integrated one 24,576.
            if (integrated || (heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0)
            {
                candidate.memory_mb += uint32_t(heap.size >> 20);
            }
        }
        candidate.offered_extensions = VkDeviceExtensions(candidate.handle);
        // Discrete GPUs rank first, then by memory: 8,192 MiB on a discrete GPU scores 10,008,192
        // and beats an integrated GPU with 24,576.
        candidate.score = (candidate.memory_mb < kMaxScoredMemoryMb ? candidate.memory_mb : kMaxScoredMemoryMb) +
                          (discrete ? kDiscreteBonus : 0);
        const VkPhysicalDeviceLimits& limits = candidate.properties.limits;
        const qzstring_u8 name = qzstring_u8::ConstructFromChars(256, candidate.properties.deviceName);
        qzsysdebug::Debug(false, kVkDeviceModule,
                          "device:  name='%s'  discrete=%u  driver=%u  api=%u.%u  memory=%uMB  max_ubo=%u  max_pc=%u  "
                          "max_dimensions=%u  max_aniso=%.2f  score=%u",
                          name, uint32_t(discrete ? 1 : 0), candidate.properties.driverVersion,
                          VK_API_VERSION_MAJOR(candidate.properties.apiVersion),
                          VK_API_VERSION_MINOR(candidate.properties.apiVersion), candidate.memory_mb,
                          limits.maxUniformBufferRange, limits.maxPushConstantsSize, limits.maxImageDimension2D,
                          double(limits.maxSamplerAnisotropy), candidate.score);
        const uint32_t deviceApi = candidate.properties.apiVersion;
        // From here on the queries only feed the debug log; neither the score nor the suitability
        // test uses them.
        if (qzvk.vkGetPhysicalDeviceProperties2 != nullptr && deviceApi >= apiVersion)
        {
            // The structure with the 1.1 properties was itself added in Vulkan 1.2, so both it and
            // the 1.2 one wait for a 1.2 device.
            if (deviceApi >= VK_API_VERSION_1_2)
            {
                VkPhysicalDeviceVulkan11Properties properties11 = {};
                properties11.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_PROPERTIES;
                VkPhysicalDeviceProperties2 properties2 = {};
                properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
                properties2.pNext = &properties11;
                qzvk.vkGetPhysicalDeviceProperties2(candidate.handle, &properties2);
                qzsysdebug::Debug(false, kVkDeviceModule, "  maxPerSetDescriptors=%u  maxMemoryAllocationSize=%u",
                                  properties11.maxPerSetDescriptors, properties11.maxMemoryAllocationSize);
                VkPhysicalDeviceVulkan12Properties properties12 = {};
                properties12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES;
                properties2.pNext = &properties12;
                qzvk.vkGetPhysicalDeviceProperties2(candidate.handle, &properties2);
                qzsysdebug::Debug(false, kVkDeviceModule, "  driverID=%u  driverName='%s'  driverInfo='%s'",
                                  uint32_t(properties12.driverID),
                                  qzstring_u8::ConstructFromChars(256, properties12.driverName),
                                  qzstring_u8::ConstructFromChars(256, properties12.driverInfo));
            }
            if (deviceApi >= VK_API_VERSION_1_3)
            {
                VkPhysicalDeviceVulkan13Properties properties13 = {};
                properties13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_PROPERTIES;
                VkPhysicalDeviceProperties2 properties2 = {};
                properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
                properties2.pNext = &properties13;
                qzvk.vkGetPhysicalDeviceProperties2(candidate.handle, &properties2);
                qzsysdebug::Debug(false, kVkDeviceModule, "  maxBufferSize=%u", properties13.maxBufferSize);
            }
        }
        Log("\n");
    }

    int64_t best = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        qzrenderer_vulkan_devicecandidate& candidate = candidates[i];
        qzlist<qzstring_u8> required;
        // Required with or without a surface; a GPU that lacks it is passed over.
        required.PushBack(qzstring_u8("VK_KHR_swapchain"));
        if (vrSource.device_extensions != nullptr)
        {
            qzlist<qzstring_u8> names;
            vrSource.device_extensions(candidate.handle, names);
            for (const qzstring_u8& name : names)
            {
                VkAddOnce(required, name);
            }
        }
        if (!IsDeviceSuitable(candidate, required))
        {
            continue;
        }
        // The required names are known to be offered at this point, and the optional ones below
        // are added only if offered. The returned candidate carries this list in the form
        // CreateLogicalDevice takes.
        candidate.enabled_extensions = required;
        const qzlist<qzstring_u8>& offered = candidate.offered_extensions;
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_KHR_get_memory_requirements2");
        // The KHR extension wins and the NV one is only a fallback, so these lines never add both.
        if (VkListHolds(offered, qzstring_u8("VK_KHR_dedicated_allocation")))
        {
            candidate.enabled_extensions.PushBack(qzstring_u8("VK_KHR_dedicated_allocation"));
        }
        else
        {
            VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_NV_dedicated_allocation");
        }
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_KHR_shader_draw_parameters");
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_KHR_maintenance2");
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_KHR_maintenance3");
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_KHR_maintenance4");
        VkAddWhenOffered(candidate.enabled_extensions, offered, "VK_EXT_full_screen_exclusive");
        // The strict comparison keeps the earlier GPU on a tie: of two cards that both score
        // 10,008,192, the one the driver listed first is used.
        if (best < 0 || candidate.score > candidates[uint64_t(best)].score)
        {
            best = int64_t(i);
        }
    }
    if (best < 0)
    {
        Log("failed to find a suitable GPU!\n");
        return qzrenderer_vulkan_devicecandidate();
    }
    const qzrenderer_vulkan_devicecandidate& chosen = candidates[uint64_t(best)];
    // CreateLogicalDevice works from physical_device and device_features, so these have to be
    // stored before it is called.
    physical_device = chosen.handle;
    device_properties = chosen.properties;
    device_features = chosen.features;
    memory_properties = chosen.memory_properties;
    SetVideoMemoryMiB(chosen.memory_mb);
    LogText("using device '%s'\n", qzstring_u8::ConstructFromChars(256, chosen.properties.deviceName));
    if (!chosen.offered_extensions.IsEmpty())
    {
        VkLogNames("  extensions:", chosen.offered_extensions);
        VkLogNames("  extensions enabled:", chosen.enabled_extensions);
    }
    return chosen;
}

// Needs the members PickPhysicalDevice stored. The queue families are looked up afresh, and this
// is where their indices are kept for GetQueues. On failure device is null and the reason is
// logged.
bool qzrenderer_vulkan::CreateLogicalDevice(const qzlist<qzstring_u8>& enabledExtensions)
{
    const qzrenderer_vulkan_queuefamilies families = FindQueueFamilies(physical_device);
    graphics_family = families.graphics;
    present_family = families.present;
    transfer_family = families.transfer;
    const float priority = 1.0f;
    qzlist<VkDeviceQueueCreateInfo> queues;
    // Vulkan wants each family listed only once, so repeats are skipped: families 0, 0 and 2 give
    // two entries, for 0 and 2. A negative index starts out as seen and is skipped as well.
    for (const int32_t family : {families.graphics, families.present, families.transfer})
    {
        bool seen = family < 0;
        for (const VkDeviceQueueCreateInfo& queue : queues)
        {
            seen = seen || queue.queueFamilyIndex == uint32_t(family);
        }
        if (!seen)
        {
            VkDeviceQueueCreateInfo queue = {};
            queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
            queue.queueFamilyIndex = uint32_t(family);
            queue.queueCount = 1;
            // Every entry points at the same local value, which therefore has to live until
            // vkCreateDevice returns.
            queue.pQueuePriorities = &priority;
            queues.PushBack(queue);
        }
    }
    const vk_name_buffers names(enabledExtensions);
    VkDeviceCreateInfo create = {};
    create.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    create.queueCreateInfoCount = uint32_t(queues.GetCount());
    create.pQueueCreateInfos = queues.begin();
    create.enabledExtensionCount = uint32_t(names.pointers.GetCount());
    create.ppEnabledExtensionNames = names.pointers.begin();
    // Every feature the device reports is switched on.
    create.pEnabledFeatures = &device_features;
    if (qzvk.vkCreateDevice(physical_device, &create, nullptr, &device) != VK_SUCCESS || device == nullptr)
    {
        // The handle can't be relied on after a failed call, so it is reset to null.
        device = nullptr;
        Log("failed to create logical vk_device!\n");
        return false;
    }
    return true;
}

// Valid only after CreateLogicalDevice has succeeded. Index 0 is the only queue created in each
// family. When graphics and present share a family both handles are the same queue, and since
// Vulkan requires queue access to be synchronised by the caller, one lock must then cover both.
void qzrenderer_vulkan::GetQueues()
{
    qzvk.vkGetDeviceQueue(device, uint32_t(graphics_family), 0, &graphics_queue);
    qzvk.vkGetDeviceQueue(device, uint32_t(present_family), 0, &present_queue);
}
