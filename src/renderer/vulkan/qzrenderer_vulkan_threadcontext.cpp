/*
 * Keeps the Vulkan recording state of one thread and recycles the command buffers and staging
 * memory used for uploads. An upload takes the current holder from GetStagingHolder, which begins
 * one when none is open, and memory from AcquireStagingBuffer. EndStagingCommandBuffer closes that
 * holder and queues it on the renderer's staging_submits list. PollStaging, or the next
 * GetIsActiveFlag, polls finished holders so they can be begun again. Holders and buffers are
 * owned here through unique_ptr while other code keeps raw pointers to them, so the destructor
 * waits for the queue and clears those references before freeing anything.
 */
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_streambuffers.h"
#include "xgl/shaders/qzxglshader_commonblock.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
constexpr VkFlags kThreadContextOneTimeSubmit = 0x1; // VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT
// Stored with each queued holder in staging_submits; equals VK_PIPELINE_STAGE_VERTEX_SHADER_BIT.
constexpr uint32_t kThreadContextVertexShaderStage = 0x8;

// Makes room for one more entry and is called just before a PushBack. Starting from an empty list
// the capacity goes 0, 8, 20, 38; the added 8 is what gets it off zero.
template <typename T> void ThreadContextGrowPointers(qzlist<T>& list)
{
    if (list.GetCount() == list.GetCapacity())
    {
        list.Reserve(list.GetCapacity() * 3 / 2 + 8);
    }
}

// Bytes of the "cu" common uniform block as laid out; 0 before a renderer start has built it.
uint32_t ThreadContextCommonBlockSize()
{
    for (uint32_t i = 0; i < qzxglshader_GetCommonBlockCount(); ++i)
    {
        const qzxglshader_commonblock* block = qzxglshader_GetCommonBlock(i);
        if (block != nullptr && block->name == qzstring_u8::ConstructFromCString("cu"))
        {
            return block->layout.total_size;
        }
    }
    return 0;
}

// A set layout of one dynamic uniform buffer (binding 0), followed by storage buffers up to bindingCount, every
// binding for the vertex, fragment and compute stages. Null without a device or when creation fails.
VkDescriptorSetLayout ThreadContextMakeLayout(VkDevice device, uint32_t bindingCount)
{
    if (device == nullptr || qzvk.vkCreateDescriptorSetLayout == nullptr)
    {
        return nullptr;
    }
    // Three entries is the most a layout here can have, so both the loop and
    // layoutInfo.bindingCount clamp to 3 and the driver cannot read past the array.
    VkDescriptorSetLayoutBinding bindings[3] = {};
    for (uint32_t i = 0; i < bindingCount && i < 3; ++i)
    {
        // The binding number equals the index: a count of 1 gives just the dynamic uniform buffer
        // at 0, a count of 3 adds storage buffers at 1 and 2.
        bindings[i].binding = i;
        bindings[i].descriptorType = i == 0 ? qzvk_kDescriptorUniformBufferDynamic : qzvk_kDescriptorStorageBuffer;
        bindings[i].descriptorCount = 1;
        bindings[i].stageFlags =
            VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
    }
    VkDescriptorSetLayoutCreateInfo layoutInfo = {};
    layoutInfo.sType = qzvk_kTypeDescriptorSetLayoutCreateInfo;
    layoutInfo.bindingCount = bindingCount < 3 ? bindingCount : 3;
    layoutInfo.pBindings = bindings;
    VkDescriptorSetLayout layout = nullptr;
    if (qzvk_Call<PFN_vkCreateDescriptorSetLayout>(qzvk.vkCreateDescriptorSetLayout)(device, &layoutInfo, nullptr,
                                                                                     &layout) != VK_SUCCESS)
    {
        return nullptr;
    }
    return layout;
}

// Idle: not submitted, not recording, its command buffer not waiting for a submission.
bool ThreadContextHolderIdle(const qzrenderer_vulkan_sbch& holder)
{
    return !holder.in_flight.load() && !holder.commands.recording && !holder.commands.active.load();
}
} // namespace

// Settles the sizes first, then builds objects in order of dependence. Index bytes are dropped
// when there are no vertex bytes. The custom ring gets at least 65536 bytes and the common ring at
// least 16 blocks: with a 512-byte block, a request of 4096 becomes 8192. Before the block is
// built that minimum is 0, so the request alone decides.
qzrenderer_vulkan_threadcontext::qzrenderer_vulkan_threadcontext(qzrenderer_vulkan& owner,
                                                                 const qzstring_u8& contextName,
                                                                 uint32_t streamVertexBytes, uint32_t streamIndexBytes,
                                                                 uint32_t customUniformBytes,
                                                                 uint32_t commonUniformBytes)
    : renderer(&owner)
    , name(contextName)
    , stream_vertex_bytes(streamVertexBytes)
    , stream_index_bytes(streamVertexBytes != 0 ? streamIndexBytes : 0)
    , custom_uniform_bytes(std::max<uint32_t>(customUniformBytes, 65536))
    , common_uniform_bytes(std::max<uint32_t>(commonUniformBytes, 16 * ThreadContextCommonBlockSize()))
{
    custom_uniform_set_layout = ThreadContextMakeLayout(owner.device, 1);
    common_uniform_set_layout = ThreadContextMakeLayout(owner.device, 1);
    VkCommandPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Holders begin the same command buffer again after use, and Vulkan allows that implicit reset
    // only for pools created with this flag.
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = uint32_t(owner.graphics_family);
    if (owner.device == nullptr || qzvk.vkCreateCommandPool == nullptr ||
        qzvk.vkCreateCommandPool(owner.device, &info, nullptr, &command_pool) != VK_SUCCESS)
    {
        // A failed pool is not fatal to construction; the null handle tells the destructor that
        // there is nothing to destroy.
        command_pool = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create command pool for '%s')\n", name);
    }
    storage_set_layout = ThreadContextMakeLayout(owner.device, 3);
    // With no device, or no loaded buffer functions, the rings stay uncreated and the object can
    // still be constructed and registered.
    if (owner.device != nullptr && qzvk.vkCreateBuffer != nullptr)
    {
        custom_uniform_ring.Create(owner, qzstring_u8::ConstructFromCString("ub_custom"), custom_uniform_bytes);
        // Without the common block (no renderer start has built it) and no size asked, there is nothing to hold.
        if (common_uniform_bytes != 0)
        {
            common_uniform_ring.Create(owner, qzstring_u8::ConstructFromCString("ub_common"), common_uniform_bytes);
        }
    }
    if (owner.device != nullptr && qzvk.vkCreateBuffer != nullptr && stream_vertex_bytes != 0)
    {
        stream_buffers =
            std::make_unique<qzrenderer_vulkan_streambuffers>(owner, stream_vertex_bytes, stream_index_bytes);
    }
    if (owner.device != nullptr && owner.descriptor_pool != nullptr && common_uniform_ring.buffer.buffer != nullptr &&
        common_uniform_set_layout != nullptr)
    {
        // The set covers one block, not the whole ring; the dynamic offset given at bind time
        // moves that window to the slice wanted. It therefore needs the ring's buffer and the
        // layout to exist already.
        common_set.CreateForUniformBuffer(owner, common_uniform_set_layout, common_uniform_ring.buffer.buffer,
                                          ThreadContextCommonBlockSize());
    }
    texture_sets = std::make_unique<qzrenderer_vulkan_texturesetcache>(owner);
    pipeline_layouts = std::make_unique<qzrenderer_vulkan_pipelinelayoutcache>(owner);
    pipelines = std::make_unique<qzrenderer_vulkan_pipelinecache>(owner);
    // Registration comes last, so a thread walking the list under this mutex finds the rings, sets
    // and caches already set up.
    std::lock_guard lock(owner.context_list_mutex);
    ThreadContextGrowPointers(owner.thread_contexts);
    owner.thread_contexts.PushBack(this);
}

// Teardown order matters: drain the queue, drop references to staging buffers and holders, free
// the sets and pipelines, then the holders, the pool, and last the layouts and rings that the sets
// were built on.
qzrenderer_vulkan_threadcontext::~qzrenderer_vulkan_threadcontext()
{
    if (renderer->graphics_queue != nullptr && qzvk.vkQueueWaitIdle != nullptr)
    {
        // Vulkan requires access to a queue to be serialised by the application, and waiting for
        // idle counts as access, so the submitting mutex is held for the whole wait.
        std::lock_guard lock(renderer->queue_mutex);
        qzvk.vkQueueWaitIdle(renderer->graphics_queue);
    }
    {
        std::lock_guard lock(fixed_staging_mutex);
        for (const std::unique_ptr<qzrenderer_vulkan_stagingbuffer>& buffer : fixed_staging)
        {
            // The queue is idle, so whatever still marks this context's fixed buffers as taken no
            // longer matters.
            buffer->in_use.store(0);
        }
    }
    ReleaseStaging();
    {
        // A holder still queued for a submission that will not come leaves the renderer's list with it.
        std::lock_guard lock(renderer->staging_submit_mutex);
        // Walks backwards so that a removal does not shift entries still to be visited. The test
        // runs before the decrement takes effect, so an empty list ends at once despite the
        // unsigned index.
        for (uint64_t i = renderer->staging_submits.GetCount(); i-- > 0;)
        {
            for (const std::unique_ptr<qzrenderer_vulkan_sbch>& holder : holders)
            {
                if (renderer->staging_submits[i].holder == holder.get())
                {
                    renderer->staging_submits.RemoveAt(i);
                    break;
                }
            }
        }
    }
    {
        // ReleaseDescriptorObjects expects this mutex to be held. The scope gives it back before
        // the unregistering step below takes it again.
        std::lock_guard lock(renderer->context_list_mutex);
        ReleaseDescriptorObjects();
    }
    // The holders free their command buffers back into the pool first.
    holders.FreeAll();
    // It pointed into holders, which no longer exist.
    current_holder = nullptr;
    fixed_staging.FreeAll();
    {
        std::lock_guard lock(transient_staging_mutex);
        transient_staging.FreeAll();
    }
    if (command_pool != nullptr)
    {
        qzvk.vkDestroyCommandPool(renderer->device, command_pool, nullptr);
    }
    std::lock_guard lock(renderer->context_list_mutex);
    // An index below the count means this context was found; otherwise there is nothing to remove.
    const uint64_t index = renderer->thread_contexts.IndexOf(this);
    if (index < renderer->thread_contexts.GetCount())
    {
        renderer->thread_contexts.RemoveAt(index);
    }
    if (renderer->main_context == this)
    {
        // Clears the renderer's raw pointer, which would otherwise outlive the object.
        renderer->main_context = nullptr;
    }
    for (VkDescriptorSetLayout* layout : {&storage_set_layout, &common_uniform_set_layout})
    {
        if (*layout != nullptr)
        {
            qzvk_Call<PFN_vkDestroyDescriptorSetLayout>(qzvk.vkDestroyDescriptorSetLayout)(renderer->device, *layout,
                                                                                           nullptr);
            *layout = nullptr;
        }
    }
    stream_buffers.reset();
    common_uniform_ring.Release();
    custom_uniform_ring.Release();
    if (custom_uniform_set_layout != nullptr)
    {
        qzvk_Call<PFN_vkDestroyDescriptorSetLayout>(qzvk.vkDestroyDescriptorSetLayout)(
            renderer->device, custom_uniform_set_layout, nullptr);
        custom_uniform_set_layout = nullptr;
    }
}

// May run from the renderer's shutdown and again from the destructor: resetting an empty
// unique_ptr does nothing, so the second pass leaves the caches as they are. They are not rebuilt
// afterwards.
void qzrenderer_vulkan_threadcontext::ReleaseDescriptorObjects()
{
    // Pipelines before the layouts they were made with.
    pipelines.reset();
    pipeline_layouts.reset();
    // Pipeline layouts are made with the texture-list layouts, so those go after them.
    texture_sets.reset();
    storage_pair_sets.FreeAll();
    custom_sets.FreeAll();
    common_set.Release();
}

// Finds or makes a holder and begins its command buffer. The result is not null, but it may not be
// recording if beginning failed; commands.recording tells the two apart. The caller must keep the
// pointer, since current_holder is set by GetStagingHolder and not here.
qzrenderer_vulkan_sbch* qzrenderer_vulkan_threadcontext::GetIsActiveFlag()
{
    qzrenderer_vulkan_sbch* holder = nullptr;
    {
        std::lock_guard lock(holder_mutex);
        for (const std::unique_ptr<qzrenderer_vulkan_sbch>& candidate : holders)
        {
            // The loop does not stop at the first match: the remaining holders are polled too, so
            // finished ones are noticed in the same pass. A recording holder is skipped because it
            // has not been submitted yet.
            const bool freed = !candidate->commands.recording && candidate->Poll();
            if (holder == nullptr && (freed || ThreadContextHolderIdle(*candidate)))
            {
                holder = candidate.get();
            }
        }
        if (holder == nullptr)
        {
            qzstring_u8 holderName = name;
            holderName.AppendChars(5, "_sbch");
            if (holders.GetCount() == holders.GetCapacity())
            {
                holders.Reserve(holders.GetCapacity() * 3 / 2 + 8);
            }
            // Growing the list moves the unique_ptrs, not the holders, so raw pointers held in
            // current_holder or staging_submits stay valid.
            holders.PushBack(std::make_unique<qzrenderer_vulkan_sbch>(renderer, this, holderName));
            holder = holders.Back().get();
        }
    }
    qzrenderer_vulkan_commandbuffer& commands = holder->commands;
    // A command buffer that is recording, or ended and waiting for submission, must not be begun
    // again; both cases report and hand the holder back untouched.
    if (commands.recording)
    {
        qzrenderer_vulkan::ErrorText("(commandbuffer already recording for '%s')\n", commands.name);
        return holder;
    }
    if (commands.active.load())
    {
        qzrenderer_vulkan::Error("qzrenderer_vulkan_commandbuffer::GetIsActiveFlag issue\n");
        return holder;
    }
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // Each recording goes to the queue once and is then recorded afresh, which is what this flag
    // promises the driver.
    begin.flags = kThreadContextOneTimeSubmit;
    if (commands.command_buffer != nullptr && qzvk.vkBeginCommandBuffer(commands.command_buffer, &begin) == VK_SUCCESS)
    {
        commands.recording = true;
    }
    else
    {
        qzrenderer_vulkan::ErrorText("(unable to begin commandbuffer for '%s')\n", commands.name);
    }
    return holder;
}

// Uploads made one after another share a command buffer until EndStagingCommandBuffer clears
// current_holder. No lock guards that pointer, so this belongs to the context's own thread.
qzrenderer_vulkan_sbch* qzrenderer_vulkan_threadcontext::GetStagingHolder()
{
    if (current_holder == nullptr)
    {
        current_holder = GetIsActiveFlag();
    }
    return current_holder;
}

void qzrenderer_vulkan_threadcontext::EndStagingCommandBuffer()
{
    qzrenderer_vulkan_sbch* holder = current_holder;
    if (holder == nullptr)
    {
        return;
    }
    qzrenderer_vulkan_commandbuffer& commands = holder->commands;
    if (commands.recording)
    {
        if (qzvk.vkEndCommandBuffer(commands.command_buffer) == VK_SUCCESS)
        {
            // Raised before recording is lowered, so in this order there is no step at which both
            // are clear and the holder would count as idle before its submission.
            commands.active.store(true);
        }
        else
        {
            qzrenderer_vulkan::ErrorText("(unable to end commandbuffer '%s')\n", commands.name);
        }
        commands.recording = false;
    }
    else
    {
        qzrenderer_vulkan::ErrorText("(commandbuffer '%s' not recording)\n", commands.name);
    }
    {
        std::lock_guard lock(renderer->staging_submit_mutex);
        qzlist<qzrenderer_vulkan_stagingsubmit>& list = renderer->staging_submits;
        if (list.GetCount() == list.GetCapacity())
        {
            list.Reserve(list.GetCapacity() * 3 / 2 + 4);
        }
        // The list stores a plain pointer while holders keeps ownership; the destructor removes
        // such entries before freeing the holders.
        list.PushBack(qzrenderer_vulkan_stagingsubmit{holder, kThreadContextVertexShaderStage});
    }
    // The next GetStagingHolder call now starts a different recording.
    current_holder = nullptr;
}

// Tries the fixed pool first, then makes a transient buffer. A request larger than fixed_largest
// skips the scan, as does a non-zero request while the fixed pool is empty.
qzrenderer_vulkan_stagingbuffer* qzrenderer_vulkan_threadcontext::AcquireStagingBuffer(uint32_t size,
                                                                                       const qzstring_u8& bufferName)
{
    if (size <= fixed_largest)
    {
        std::lock_guard lock(fixed_staging_mutex);
        for (const std::unique_ptr<qzrenderer_vulkan_stagingbuffer>& buffer : fixed_staging)
        {
            // A request of 1000 bytes accepts a 2048-byte buffer, as 512 is below 1000, but
            // refuses a 4096-byte one, as 1024 is not. Requests below fixed_smallest are exempt
            // from this, or no fixed buffer might ever suit them.
            const uint32_t bufferSize = buffer->GetSize();
            // A buffer more than four times too large is kept for requests of its own size.
            if (buffer->in_use.load() == 0 && buffer->GetMapped() != nullptr && bufferSize >= size &&
                (size < fixed_smallest || bufferSize / 4 < size))
            {
                // Testing and marking happen under one lock, so two threads asking at once cannot
                // be given the same buffer.
                buffer->in_use.store(1);
                return buffer.get();
            }
        }
    }
    std::lock_guard lock(transient_staging_mutex);
    ThreadContextGrowPointers(transient_staging);
    auto buffer = std::make_unique<qzrenderer_vulkan_stagingbuffer>();
    buffer->Create(*renderer, size, bufferName);
    // Marked before it enters the list and while the lock is held, so PollStaging cannot take the
    // new buffer for an unused one and destroy it.
    buffer->in_use.store(1);
    qzrenderer_vulkan_stagingbuffer* result = buffer.get();
    transient_staging.PushBack(std::move(buffer));
    return result;
}

// Polls the holders first and then sweeps the transient pool, taking the two mutexes one after the
// other and not nested.
void qzrenderer_vulkan_threadcontext::PollStaging()
{
    {
        std::lock_guard lock(holder_mutex);
        for (const std::unique_ptr<qzrenderer_vulkan_sbch>& holder : holders)
        {
            if (!holder->commands.recording)
            {
                holder->Poll();
            }
        }
    }
    std::lock_guard lock(transient_staging_mutex);
    for (uint64_t i = 0; i < transient_staging.GetCount();)
    {
        if (transient_staging[i]->in_use.load() == 0)
        {
            // The index stays put, because another element may now occupy this slot and has to be
            // checked as well.
            transient_staging.RemoveAtSwap(i);
        }
        else
        {
            ++i;
        }
    }
}

// Waits holder by holder, then empties the transient pool. Pointers to transient buffers obtained
// from AcquireStagingBuffer are invalid afterwards; the fixed pool is kept.
void qzrenderer_vulkan_threadcontext::ReleaseStaging()
{
    {
        std::lock_guard lock(holder_mutex);
        for (const std::unique_ptr<qzrenderer_vulkan_sbch>& holder : holders)
        {
            holder->Wait();
            // The queue has drained (or the holder never went to it): nothing reads these any more, and they
            // belong to the main context's pools, which outlive this one.
            for (qzrenderer_vulkan_stagingbuffer* buffer : holder->staging)
            {
                buffer->in_use.store(0);
            }
            // Forgets the pointers once their buffers are marked free, so that a reused holder
            // does not release a buffer someone else has since taken.
            holder->staging.Clear();
        }
    }
    std::lock_guard lock(transient_staging_mutex);
    for (const std::unique_ptr<qzrenderer_vulkan_stagingbuffer>& buffer : transient_staging)
    {
        if (buffer->in_use.load() != 0)
        {
            // Reports a transient buffer still marked as taken after all holders were waited for;
            // it is destroyed below regardless.
            qzsysdebug::Debug(false, "qzrenderer_vulkan",
                              "info staging buffer transient in use 1: '%s' -> sb_size=%u\n", buffer->name,
                              buffer->GetSize());
            // Nothing will read it any more: the queue has drained.
            buffer->in_use.store(0);
        }
    }
    transient_staging.FreeAll();
}

// Each row is a count followed by a size: {4, 1048576} adds four buffers of 1 MiB named
// "staging_buffer_fixed_1048576". Further calls add to the pool.
void qzrenderer_vulkan_threadcontext::PreallocateStaging(const uint32_t (*table)[2], uint32_t rows)
{
    std::lock_guard lock(fixed_staging_mutex);
    fixed_staging.Reserve(512);
    // 64 bits wide, so a pool of 4 GiB or more does not wrap the sum.
    uint64_t total = 0;
    for (uint32_t row = 0; row < rows; ++row)
    {
        const uint32_t size = table[row][1];
        qzstring_u8 bufferName = qzstring_u8::ConstructFromCString("staging_buffer_fixed_");
        // A 32-bit number has at most ten digits, so it fits with its terminator.
        char digits[16] = {};
        std::snprintf(digits, sizeof digits, "%u", size);
        bufferName.AppendChars(sizeof digits, digits);
        for (uint32_t i = 0; i < table[row][0]; ++i)
        {
            auto buffer = std::make_unique<qzrenderer_vulkan_stagingbuffer>();
            // The buffer joins the pool whatever Create achieves; AcquireStagingBuffer passes over
            // one without mapped memory.
            buffer->Create(*renderer, size, bufferName);
            ThreadContextGrowPointers(fixed_staging);
            fixed_staging.PushBack(std::move(buffer));
            // Tracks the range used by AcquireStagingBuffer. With sizes 4096 and 65536, a request
            // for 100 bytes may take any free mapped buffer, while one for 70000 goes straight to
            // the transient pool.
            fixed_smallest = std::min(fixed_smallest, size);
            fixed_largest = std::max(fixed_largest, size);
            total += size;
        }
    }
    qzsysdebug::Debug(false, "qzrenderer_vulkan",
                      "staging buffers for thread '%s' pre allocated=%u  staging buffer size = %uMB\n", name,
                      uint32_t(fixed_staging.GetCount()), uint32_t(total / 1048576));
}
