/*
 * Replaces command-pool, command-buffer, fence, semaphore, queue-idle and pipeline-barrier entries
 * of the global qzvk table with static functions that touch no driver. Vulkan calls carry no user
 * pointer, so those functions reach the test's object through Current(), which the constructor
 * sets and the destructor clears. Successful creates raise a live count and hand out an invented
 * handle, and destroys lower it. A test sets the result fields, runs the code that calls through
 * qzvk, then reads the counts.
 */
#pragma once
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_vulkan.h"

#include <cstdint>

// A fake device for the command-buffer objects: pools, command buffers, fences and semaphores as counted handles,
// fence states the test sets, and the results of the calls the test wants to fail. Installed over the loaded table
// for the life of the object. Tests only; one at a time, on the test's thread.
class qztest_vulkanfakedevice
{
public:
    qztest_vulkanfakedevice()
    {
        // Set before the table entries, since the counting functions dereference Current() without
        // a null check.
        Current() = this;
        qzvk.vkCreateCommandPool = &CreateCommandPool;
        qzvk.vkDestroyCommandPool = &DestroyCommandPool;
        qzvk.vkAllocateCommandBuffers = &AllocateCommandBuffers;
        qzvk.vkFreeCommandBuffers = &FreeCommandBuffers;
        qzvk.vkBeginCommandBuffer = &BeginCommandBuffer;
        qzvk.vkEndCommandBuffer = &EndCommandBuffer;
        qzvk.vkCreateFence = &CreateFence;
        qzvk.vkDestroyFence = &DestroyFence;
        qzvk.vkWaitForFences = &WaitForFences;
        qzvk.vkResetFences = &ResetFences;
        // The cast lets the entry take this function whatever pointer type its field declares, so
        // the compiler no longer checks that the signatures match.
        qzvk.vkGetFenceStatus = reinterpret_cast<decltype(qzvk.vkGetFenceStatus)>(&GetFenceStatus);
        qzvk.vkCreateSemaphore = &CreateSemaphore;
        qzvk.vkDestroySemaphore = &DestroySemaphore;
        qzvk.vkQueueWaitIdle = &QueueWaitIdle;
        qzvk.vkCmdPipelineBarrier = reinterpret_cast<decltype(qzvk.vkCmdPipelineBarrier)>(&CmdPipelineBarrier);
    }

    // Objects that still have handles to destroy must go first: their destroy calls would
    // dereference null after this.
    ~qztest_vulkanfakedevice() { Current() = nullptr; }

    qztest_vulkanfakedevice(const qztest_vulkanfakedevice&) = delete;
    qztest_vulkanfakedevice& operator=(const qztest_vulkanfakedevice&) = delete;

    // Only has to be non-null, as the functions here ignore their device argument.
    static VkDevice Device() { return reinterpret_cast<VkDevice>(uintptr_t(0xD0)); }

    VkResult allocate_result = VK_SUCCESS;
    VkResult fence_result = VK_SUCCESS;
    VkResult wait_result = VK_SUCCESS;
    VkResult fence_status = VK_NOT_READY; // what vkGetFenceStatus answers
    // Each live count returns to 0 once creates and destroys balance; a surplus destroy takes it
    // below.
    int live_pools = 0;
    int live_buffers = 0;
    int live_fences = 0;
    int live_semaphores = 0;
    // Counts calls, not fences: one reset of three fences adds 1.
    int fence_resets = 0;
    int waits = 0;
    int barriers = 0;
    VkCommandBuffer last_barrier_target = nullptr;

private:
    static qztest_vulkanfakedevice*& Current()
    {
        static qztest_vulkanfakedevice* current = nullptr;
        return current;
    }

    template <typename T> static T NextHandle()
    {
        // Static per T, so each handle type counts on its own: the first is 0x1010, the next
        // 0x1020. It outlives the object, so a later fake device does not repeat earlier values.
        static uintptr_t next = 0x1000;
        return reinterpret_cast<T>(next += 0x10);
    }

    static VkResult CreateCommandPool(VkDevice, const VkCommandPoolCreateInfo*, const VkAllocationCallbacks*,
                                      VkCommandPool* pool)
    {
        ++Current()->live_pools;
        *pool = NextHandle<VkCommandPool>();
        return VK_SUCCESS;
    }

    // Leaves live_buffers alone, so buffers must be freed explicitly to bring that count down.
    static void DestroyCommandPool(VkDevice, VkCommandPool, const VkAllocationCallbacks*) { --Current()->live_pools; }

    static VkResult AllocateCommandBuffers(VkDevice, const VkCommandBufferAllocateInfo*, VkCommandBuffer* buffer)
    {
        if (Current()->allocate_result != VK_SUCCESS)
        {
            // Leaves before the count and the output handle change, so a failed allocation needs
            // no matching free.
            return Current()->allocate_result;
        }
        // One buffer per call, whatever count the info asks for, while the free subtracts its
        // count; allocations must therefore be of one buffer.
        ++Current()->live_buffers;
        *buffer = NextHandle<VkCommandBuffer>();
        return VK_SUCCESS;
    }

    static void FreeCommandBuffers(VkDevice, VkCommandPool, uint32_t count, const VkCommandBuffer*)
    {
        Current()->live_buffers -= int(count);
    }

    static VkResult BeginCommandBuffer(VkCommandBuffer, const VkCommandBufferBeginInfo*) { return VK_SUCCESS; }

    static VkResult EndCommandBuffer(VkCommandBuffer) { return VK_SUCCESS; }

    static VkResult CreateFence(VkDevice, const VkFenceCreateInfo*, const VkAllocationCallbacks*, VkFence* fence)
    {
        if (Current()->fence_result != VK_SUCCESS)
        {
            return Current()->fence_result;
        }
        ++Current()->live_fences;
        *fence = NextHandle<VkFence>();
        return VK_SUCCESS;
    }

    static void DestroyFence(VkDevice, VkFence, const VkAllocationCallbacks*) { --Current()->live_fences; }

    static VkResult WaitForFences(VkDevice, uint32_t, const VkFence*, VkBool32, uint64_t)
    {
        // Counted before the result is chosen, so failed waits are included.
        ++Current()->waits;
        return Current()->wait_result;
    }

    static VkResult ResetFences(VkDevice, uint32_t, const VkFence*)
    {
        // fence_status stays as the test set it; a reset does not turn it back to VK_NOT_READY.
        ++Current()->fence_resets;
        return VK_SUCCESS;
    }

    static VkResult GetFenceStatus(VkDevice, VkFence) { return Current()->fence_status; }

    static VkResult CreateSemaphore(VkDevice, const VkSemaphoreCreateInfo*, const VkAllocationCallbacks*,
                                    VkSemaphore* semaphore)
    {
        ++Current()->live_semaphores;
        *semaphore = NextHandle<VkSemaphore>();
        return VK_SUCCESS;
    }

    static void DestroySemaphore(VkDevice, VkSemaphore, const VkAllocationCallbacks*) { --Current()->live_semaphores; }

    static VkResult QueueWaitIdle(VkQueue) { return VK_SUCCESS; }

    static void CmdPipelineBarrier(VkCommandBuffer target, VkFlags, VkFlags, VkFlags, uint32_t, const VkMemoryBarrier*,
                                   uint32_t, const VkBufferMemoryBarrier*, uint32_t, const VkImageMemoryBarrier*)
    {
        ++Current()->barriers;
        Current()->last_barrier_target = target;
    }

    qztest_vulkan_faketable m_Table;
};
