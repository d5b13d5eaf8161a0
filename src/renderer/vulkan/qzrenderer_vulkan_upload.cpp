/*
 * Carries texture bytes from host memory into Vulkan images and manages the thread contexts that
 * record those copies. Callers open a bracket with gl_StagingBuffersBegin, upload, and close it
 * with gl_StagingBuffersEnd, which first works off pending textures and then ends the staging
 * command buffer. UploadImage stages the bytes, then records a barrier, the copy and a second
 * barrier, either for a draw context or into the thread context's own staging commands. The
 * nesting counter in the thread context ties the two together, since UploadImage reads it to
 * report uploads made outside a bracket.
 */
#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <algorithm>
#include <cstring>

namespace
{
// The fixed staging buffers of a worker thread's context: {count, bytes}; 68 buffers, 9 MiB.
constexpr uint32_t kWorkerFixedStaging[][2] = {
    {16, 8192}, {16, 65536}, {16, 131072}, {16, 262144}, {4, 524288},
};
// Deeper nesting than this is reported but still counted, so Begin and End stay paired.
constexpr int32_t kStagingNestingLimit = 4;

using UploadCopyToImage = void (*)(VkCommandBuffer, VkBuffer, VkImage, VkImageLayout, uint32_t,
                                   const VkBufferImageCopy*);
} // namespace

// Returns the new context as an untyped handle, which the other gl_ functions here cast back to a
// thread context. The unnamed fourth argument is ignored.
void* qzrenderer_vulkan::gl_CommandBufferCreate(const qzstring_u8& name, uint32_t vertexBytes, uint32_t indexBytes,
                                                uint32_t, bool preallocate, uint32_t customUniformBytes,
                                                uint32_t commonUniformBytes)
{
    auto* context = new qzrenderer_vulkan_threadcontext(*this, name, vertexBytes, indexBytes, customUniformBytes,
                                                        commonUniformBytes);
    // An integrated GPU shares its memory with the host: fixed buffers would only take it from the textures.
    if (preallocate && device_properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)
    {
        context->PreallocateStaging(kWorkerFixedStaging, uint32_t(std::size(kWorkerFixedStaging)));
    }
    return context;
}

// A null handle is ignored here and in the matching End, so a caller without a context may still
// call both.
void qzrenderer_vulkan::gl_StagingBuffersBegin(void* handle)
{
    auto* context = static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    if (context == nullptr)
    {
        return;
    }
    ++context->staging_nesting;
    if (context->staging_nesting > kStagingNestingLimit)
    {
        qzrenderer_vulkan::ErrorCount("(gl_StagingBuffersBegin issue %d)\n", context->staging_nesting);
    }
}

void qzrenderer_vulkan::gl_StagingBuffersEnd(void* handle)
{
    auto* context = static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    if (context == nullptr)
    {
        return;
    }
    // This runs before the counter drops, so an upload it makes through this context still counts
    // as inside the bracket.
    ProcessPendingTextures(handle, nullptr);
    if (context->staging_nesting > kStagingNestingLimit)
    {
        qzrenderer_vulkan::ErrorCount("(gl_StagingBuffersEnd issue %d)\n", context->staging_nesting);
    }
    // An End without a Begin leaves the counter at 0 and logs an error, so later brackets still
    // start from a correct depth.
    if (context->staging_nesting > 0)
    {
        --context->staging_nesting;
    }
    else
    {
        context->staging_nesting = 0;
        qzrenderer_vulkan::Error("(gl_StagingBuffersEnd issue)\n");
    }
    // Runs for nested Ends as well as for the outermost one.
    context->EndStagingCommandBuffer();
}

// Ends the staging commands without touching the nesting counter or the pending textures, unlike
// gl_StagingBuffersEnd.
void qzrenderer_vulkan::gl_CommandBufferEndRecording(void* handle)
{
    if (handle != nullptr)
    {
        static_cast<qzrenderer_vulkan_threadcontext*>(handle)->EndStagingCommandBuffer();
    }
}

// Moves the whole image to transfer destination, copies the staged bytes into it by the regions and moves it on
// to shader read-only for finalStages. Deferred draw contexts take the copy as records of at most 32 regions each.
// Without a draw context the thread should be inside a staging bracket, or the upload may wait on the next one.
void qzrenderer_vulkan::UploadImage(qzrenderer_vulkan_drawcontext* drawContext,
                                    qzrenderer_vulkan_threadcontext* threadContext, qzrenderer_vulkan_image& record,
                                    const void* source, uint32_t byteCount, uint32_t sourceOffset, uint32_t layerCount,
                                    uint32_t levelCount, VkImage image, const VkBufferImageCopy* regions,
                                    uint32_t regionCount, VkFlags finalStages, const qzstring_u8& objectName,
                                    const qzstring_u8& stagingName)
{
    qzrenderer_vulkan_sbch* holder = nullptr;
    VkCommandBuffer target = nullptr;
    qzrenderer_vulkan_commandlist* list = nullptr;
    if (drawContext != nullptr)
    {
        // The draw context wins when both contexts are given. Its list may be null, and then the
        // copy goes straight into the command buffer.
        target = drawContext->GetCurrentCommandBuffer();
        list = drawContext->command_list;
    }
    else if (threadContext != nullptr)
    {
        holder = threadContext->GetStagingHolder();
        target = holder->commands.command_buffer;
    }
    else
    {
        return;
    }
    // The main context's staging pool is preferred even when another thread's context records the
    // copy; the thread's own pool serves only while there is no main context.
    qzrenderer_vulkan_threadcontext* pool = main_context != nullptr ? main_context : threadContext;
    qzrenderer_vulkan_stagingbuffer* staging =
        pool != nullptr ? pool->AcquireStagingBuffer(byteCount, stagingName) : nullptr;
    // Giving up here comes before any barrier is recorded, so the image and record.layout stay as
    // they were. An acquired but unmapped buffer has its in_use mark cleared first, or it would
    // stay taken.
    if (staging == nullptr || staging->GetMapped() == nullptr)
    {
        if (staging != nullptr)
        {
            staging->in_use.store(0);
        }
        return;
    }
    // The staged data start at byte 0 of the staging buffer, so the regions' buffer offsets count
    // from source + sourceOffset, not from source.
    std::memcpy(staging->GetMapped(), static_cast<const uint8_t*>(source) + sourceOffset, byteCount);

    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levelCount, 0, layerCount};
    // An image that already holds texels keeps them: a region update must not discard the rest of the image.
    const bool holdsTexels = record.layout == qzvk_kLayoutShaderReadOnlyOptimal;
    // The old layout picks what the barrier waits for: earlier shader reads when the texels are
    // kept, nothing when the contents may be thrown away.
    qzrenderer_vulkan_SetImageLayout(
        target, list, image, holdsTexels ? qzvk_kLayoutShaderReadOnlyOptimal : VK_IMAGE_LAYOUT_UNDEFINED,
        qzvk_kLayoutTransferDstOptimal, range,
        holdsTexels ? VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                          VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT
                    : VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
        VK_PIPELINE_STAGE_TRANSFER_BIT);
    record.layout = qzvk_kLayoutTransferDstOptimal;
    if (list != nullptr)
    {
        // Every region is kept: a record holds 32, so more take several records.
        for (uint32_t first = 0; first < regionCount; first += qzrenderer_vulkan_commandlist::kMaxCopyRegions)
        {
            // With 70 regions and 32 to a record, the passes take 32, 32 and 6.
            const uint32_t count =
                std::min<uint32_t>(regionCount - first, qzrenderer_vulkan_commandlist::kMaxCopyRegions);
            qzrenderer_vulkan_commandlist::copybuffertoimage_record* copy = list->AddCopyBufferToImage();
            copy->source = staging->buffer.buffer;
            copy->destination = image;
            copy->layout = qzvk_kLayoutTransferDstOptimal;
            copy->region_count = count;
            std::memcpy(copy->regions, regions + first, sizeof(VkBufferImageCopy) * count);
        }
    }
    else
    {
        qzvk_Call<UploadCopyToImage>(qzvk.vkCmdCopyBufferToImage)(target, staging->buffer.buffer, image,
                                                                  qzvk_kLayoutTransferDstOptimal, regionCount, regions);
    }
    // Shaders in finalStages wait for the transfer to finish before they sample the image.
    qzrenderer_vulkan_SetImageLayout(target, list, image, qzvk_kLayoutTransferDstOptimal,
                                     qzvk_kLayoutShaderReadOnlyOptimal, range, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                     finalStages);
    // The layout follows what has been recorded, not what the GPU has run, so the next upload
    // recorded after this one starts from the right state.
    record.layout = qzvk_kLayoutShaderReadOnlyOptimal;
    if (drawContext != nullptr)
    {
        drawContext->AddStagingBuffer(staging);
        return;
    }
    // The holder keeps the staging buffer with the commands that read it, because the copy runs
    // after this call has returned. A draw context takes it over in the same way above.
    holder->staging.PushBack(staging);
    if (threadContext->staging_nesting <= 0)
    {
        qzrenderer_vulkan::LogText("ERROR DONT DO THIS.  OBJECT='%s'.  encapsulate staging buffers!\n", objectName);
    }
}
