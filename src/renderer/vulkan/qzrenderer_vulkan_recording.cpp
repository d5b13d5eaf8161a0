/*
 * Builds framebuffers, swap chain targets included, and opens and closes command buffers and
 * render passes. gl_CommandBufferBegin picks a ring entry, waits for its earlier submission and,
 * for a presenting buffer, acquires the swap chain image that gl_RenderPassBegin needs for swap
 * chain targets. Commands go either to a deferred command list or to the entry's own command
 * buffer, and gl_CommandBufferEnd queues the latter in pending_draws. The presenting context, the
 * image index and the frame_image flags link these steps, so passes must lie between the begin and
 * end of their buffer.
 */
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
constexpr qzstring_view kRecordingLogModule = "qzrenderer_vulkan";

// What a begin and an end forget: the next draw binds everything again.
void RecordingForgetBindings(qzrenderer_vulkan_drawcontext& context)
{
    // A Vulkan command buffer starts with nothing bound. Values remembered from the previous one
    // would make a draw skip a bind it needs, so the pointers and counts are cleared and the
    // changed flags raised.
    context.bound_vertex_buffer = nullptr;
    context.bound_vertex_offset = 0;
    context.bound_index_buffer = nullptr;
    context.bound_pipeline = nullptr;
    context.render_target = nullptr;
    context.bound_set_count = 0;
    context.bound_offset_count = 0;
    context.matrices_changed = true;
    context.common_changed = true;
}

// The viewport and a scissor of the same rectangle, as the viewport operation sets them.
void RecordingSetViewport(qzrenderer_vulkan_drawcontext& context, const qzrenderer_rect& rect)
{
    // Vulkan takes no empty viewport; the pass then keeps whatever the next viewport operation sets.
    if (rect.width <= 0 || rect.height <= 0)
    {
        return;
    }
    const VkViewport viewport = {float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0.0f, 1.0f};
    const VkRect2D scissor = {{rect.x, rect.y},
                              {uint32_t(rect.width > 0 ? rect.width : 0), uint32_t(rect.height > 0 ? rect.height : 0)}};
    // The first callable serves a deferred list, the second a live command buffer, and both must
    // describe the same command. They hold the viewport by reference, so they must not be kept
    // beyond this call.
    context.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddViewport(viewport); },
                   [&](VkCommandBuffer commands)
                   { qzvk_Call<PFN_vkCmdSetViewport>(qzvk.vkCmdSetViewport)(commands, 0, 1, &viewport); });
    context.Record([&](qzrenderer_vulkan_commandlist& list) { list.AddScissor(scissor); }, [&](VkCommandBuffer commands)
                   { qzvk_Call<PFN_vkCmdSetScissor>(qzvk.vkCmdSetScissor)(commands, 0, 1, &scissor); });
}

// The callers check first that a pass is open, since ending a pass that was not begun is invalid
// in Vulkan.
void RecordingEndPass(qzrenderer_vulkan_drawcontext& context)
{
    context.Record([](qzrenderer_vulkan_commandlist& list) { list.AddEndRenderPass(); },
                   [](VkCommandBuffer commands) { qzvk.vkCmdEndRenderPass(commands); });
    // A null target is how gl_RenderPassBegin, gl_RenderPassEnd and gl_CommandBufferEnd see that
    // no pass is open.
    context.render_target = nullptr;
    context.pipeline_key.render_pass = nullptr;
    // A clip plane holds for one pass only.
    context.EndClipPlanePass();
}
} // namespace

void qzrenderer_vulkan::gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>& fbo, void*)
{
    auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(
        this, qzstring_u8::ConstructFromCString("gl_FramebufferCreateNonOwning"));
    // Asks for the render pass alone; image views and framebuffers are made in
    // BuildSwapChainTarget, which is not called here.
    object->CreateSwapChainRenderPass(swapchain_extent.width, swapchain_extent.height);
    fbo = std::move(object);
}

void qzrenderer_vulkan::gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo)
{
    auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(
        this, qzstring_u8::ConstructFromCString("gl_FramebufferCreateForSwapChain"));
    BuildSwapChainTarget(*object);
    fbo = std::move(object);
}

// Makes one view and one framebuffer for each swap chain image, after clearing away those of an
// earlier build. A failure returns early and leaves the target incomplete; gl_RenderPassBegin then
// opens no pass on an entry that is absent or has no framebuffer.
void qzrenderer_vulkan::BuildSwapChainTarget(qzrenderer_vulkan_framebuffer& target)
{
    if (!target.entries.IsEmpty() || target.render_pass != nullptr)
    {
        {
            // Submitted work may still use the old views and framebuffers, so the queue must be
            // idle before they are destroyed. Vulkan wants a queue used by one thread at a time,
            // hence the lock.
            std::lock_guard lock(queue_mutex);
            qzvk.vkQueueWaitIdle(graphics_queue);
        }
        for (qzrenderer_vulkan_framebufferentry& entry : target.entries)
        {
            if (entry.framebuffer != nullptr)
            {
                qzvk.vkDestroyFramebuffer(device, entry.framebuffer, nullptr);
            }
            if (entry.view != nullptr)
            {
                qzvk.vkDestroyImageView(device, entry.view, nullptr);
            }
        }
        target.entries.Clear();
        if (target.render_pass != nullptr)
        {
            // Pipelines are looked up by the render pass handle, and a driver may give a later
            // pass the same handle value. Those of the old pass must go first, or they could be
            // found for the new one.
            PurgePipelinesForRenderPass(target.render_pass);
            qzvk.vkDestroyRenderPass(device, target.render_pass, nullptr);
            target.render_pass = nullptr;
        }
    }
    // Noted before the steps that can fail, so gl_RenderPassBegin does not repeat a failed build
    // at every pass on the same swap chain.
    target.swapchain_generation = swapchain_generation;
    if (swapchain == nullptr || !target.CreateSwapChainRenderPass(swapchain_extent.width, swapchain_extent.height))
    {
        return;
    }
    uint32_t count = swapchain_image_count;
    qzlist<VkImage> images(count);
    // Takes the list's size in count and returns the number of images written. If the swap chain
    // has more images than that, the result is VK_INCOMPLETE and the build stops.
    if (qzvk.vkGetSwapchainImagesKHR(device, swapchain, &count, images.data) != VK_SUCCESS)
    {
        return;
    }
    for (uint32_t i = 0; i < count && i < images.GetCount(); ++i)
    {
        // Added before its handles exist, so the next rebuild finds and destroys the view even
        // when the framebuffer fails.
        qzrenderer_vulkan_framebufferentry* entry = target.entries.PushBack(qzrenderer_vulkan_framebufferentry());
        // The image belongs to the swap chain, which is why the cleanup above destroys views and
        // framebuffers but no images.
        entry->image = images[i];
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = images[i];
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = swapchain_format;
        // The values 3 to 6 are the red, green, blue and alpha swizzles, so each channel maps to
        // itself.
        view.components = {VkComponentSwizzle(3), VkComponentSwizzle(4), VkComponentSwizzle(5), VkComponentSwizzle(6)};
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (qzvk.vkCreateImageView(device, &view, nullptr, &entry->view) != VK_SUCCESS)
        {
            entry->view = nullptr;
            qzsysdebug::Debug(true, kRecordingLogModule, "(failed to create swapchain image views!)\n");
            return;
        }
        VkFramebufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = target.render_pass;
        info.attachmentCount = 1;
        info.pAttachments = &entry->view;
        info.width = swapchain_extent.width;
        info.height = swapchain_extent.height;
        info.layers = 1;
        if (qzvk.vkCreateFramebuffer(device, &info, nullptr, &entry->framebuffer) != VK_SUCCESS)
        {
            entry->framebuffer = nullptr;
            qzsysdebug::Debug(true, kRecordingLogModule, "failed to create framebuffer!\n");
            return;
        }
    }
}

// Chooses between a depth array, color with depth, and color alone; the depth attachment kind wins
// over the depth flag. record.fbo is replaced only when the build succeeds.
bool qzrenderer_vulkan::gl_FramebufferCreate(void*, qzrenderer_framebuffer& record, int32_t attachmentKind, bool depth,
                                             bool stencil)
{
    auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(this, record.name);
    const bool mipmapped = record.texture_option == 0;
    // A negative count becomes 0. The depth array receives that 0, while color with depth raises
    // it to 1; color alone takes no layer count.
    const uint32_t layers = uint32_t(std::max(record.layer_count, 0));
    bool built = false;
    if (attachmentKind == qzrenderer_framebuffer::kDepthAttachment)
    {
        built = object->BuildDepthArray(record.width, record.height, layers, record.name);
    }
    else if (depth)
    {
        built = object->BuildColorDepth(record.width, record.height, std::max(layers, 1u), stencil, record.multisample,
                                        record.texture_type, mipmapped, record.name);
    }
    else
    {
        built = object->BuildColor(record.width, record.height, record.multisample, mipmapped, record.name);
    }
    if (!built)
    {
        return false;
    }
    record.fbo = std::move(object);
    return true;
}

// The attachment kind and the depth flag have no effect here; only stencil is passed on.
bool qzrenderer_vulkan::gl_FramebufferCreateCubemap(void*, qzrenderer_framebuffer& record, int32_t, bool, bool stencil)
{
    auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(this, record.name);
    if (!object->BuildCubemap(record.width, record.height, stencil, record.multisample, record.texture_option == 0,
                              record.name))
    {
        return false;
    }
    record.fbo = std::move(object);
    return true;
}

bool qzrenderer_vulkan::gl_FramebufferCreateForOutsideTexture(qzrenderer_framebuffer& framebuffer, uint64_t texture,
                                                              int32_t width, int32_t height)
{
    // Comes before the arguments are checked, so the framebuffer loses its previous object even
    // when this method returns false.
    framebuffer.Destroy();
    if (device == nullptr || texture == 0 || width <= 0 || height <= 0)
    {
        return false;
    }
    framebuffer.width = uint32_t(width);
    framebuffer.height = uint32_t(height);
    framebuffer.aspect = qzrenderer_framebuffer::ComputeAspect(framebuffer.width, framebuffer.height);
    framebuffer.layer_count = 1;
    framebuffer.viewport = {0, 0, width, height, framebuffer.aspect};
    auto object = std::make_unique<qzrenderer_vulkan_framebuffer>(this, framebuffer.name);
    qzrenderer_vulkan_externalimage external;
    // The 64-bit value is the image handle itself. The caller's image has to suit the format set
    // below, as nothing is converted.
    external.image = reinterpret_cast<VkImage>(texture);
    external.format = VK_FORMAT_R8G8B8A8_UNORM;
    external.width = uint32_t(width);
    external.height = uint32_t(height);
    external.final_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    const bool created = object->CreateForExternalImage(external);
    // The framebuffer keeps a view of its own; the one handed out is not needed here.
    if (external.view != nullptr)
    {
        qzvk.vkDestroyImageView(device, external.view, nullptr);
    }
    // A pass and a first framebuffer are required as well, because gl_RenderPassBegin draws layer
    // 0 through entry 0.
    if (!created || object->render_pass == nullptr || object->entries.IsEmpty() ||
        object->entries[0].framebuffer == nullptr)
    {
        return false;
    }
    framebuffer.fbo = std::move(object);
    return true;
}

bool qzrenderer_vulkan::GetVulkanBinding(qzrenderer_vulkanbinding& binding)
{
    if (device == nullptr || graphics_queue == nullptr || graphics_family < 0)
    {
        return false;
    }
    binding.instance = instance;
    binding.physical_device = physical_device;
    binding.device = device;
    binding.queue = graphics_queue;
    binding.queue_family = uint32_t(graphics_family);
    binding.queue_index = 0; // GetQueues takes the family's first queue
    // Lent by address: the receiver has to lock it around its own use of the queue and must not
    // use it once this renderer is gone.
    binding.queue_mutex = &queue_mutex;
    return true;
}

// Asks for an image at most once until frame_image_acquired is cleared again. The flag is set
// before the attempt, so repeated calls return the first answer, a failure included.
bool qzrenderer_vulkan::AcquireFrameImage()
{
    if (frame_image_acquired)
    {
        return frame_image_presentable;
    }
    frame_image_acquired = true;
    frame_image_presentable = false;
    if (swapchain == nullptr)
    {
        return false;
    }
    uint32_t index = 0;
    // The timeout of all ones waits without limit. On success the semaphore will be signalled once
    // the image can be drawn to.
    const VkResult acquired =
        qzvk.vkAcquireNextImageKHR(device, swapchain, ~0ull, image_available_semaphore, nullptr, &index);
    frame_acquire_result = acquired;
    // A suboptimal swap chain still delivers an image and signals the semaphore, so the frame goes
    // on; the code stays in frame_acquire_result.
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
    {
        // The image semaphore is not signalled: the frame renders nowhere and the swap asks for a resize.
        return false;
    }
    swapchain_image_index = index;
    frame_image_presentable = true;
    return true;
}

// Returns null only without a record or thread context. With an empty ring it returns the context
// but starts no command buffer and acquires no image.
qzrenderer_state* qzrenderer_vulkan::gl_CommandBufferBegin(void* handle, qzrenderer_commandbuffer* record, bool present)
{
    auto* threadContext = static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    if (record == nullptr || threadContext == nullptr)
    {
        return nullptr;
    }
    auto* context = dynamic_cast<qzrenderer_vulkan_drawcontext*>(record->state.get());
    // The draw context is made at the first begin and reused later; a state of another type also
    // fails the cast and is replaced.
    if (context == nullptr)
    {
        record->state = std::make_unique<qzrenderer_vulkan_drawcontext>(*this, threadContext, record->name);
        context = static_cast<qzrenderer_vulkan_drawcontext*>(record->state.get());
    }
    auto* list = dynamic_cast<qzrenderer_vulkan_commandlist*>(record->deferred.get());
    // Direct recording belongs to the thread context the draw context was made with, while a
    // deferred list may come from another. A mismatch is logged and recording goes on.
    if (context->thread_context != threadContext && list == nullptr)
    {
        qzsysdebug::Debug(true, kRecordingLogModule, "(gl_CommandBufferBegin threading error for cb='%s')\n",
                          record->name);
    }
    context->command_list = list;
    RecordingForgetBindings(*context);
    context->swapchain_target = present;
    if (context->ring.IsEmpty())
    {
        return context;
    }
    if (present && AcquireFrameImage())
    {
        presenting_context = context;
        // The entry follows the image: with a ring of 3, image 2 uses entry 2 and image 3 uses
        // entry 0.
        context->ring_position = swapchain_image_index % uint32_t(context->ring.GetCount());
    }
    else
    {
        if (present)
        {
            // Even without an image this context counts as the presenting one, so its end is
            // queued as such, while its swap chain passes are refused.
            presenting_context = context;
        }
        // Goes round the ring: with 3 entries, position 2 is followed by 0.
        context->ring_position = (context->ring_position + 1) % uint32_t(context->ring.GetCount());
    }
    qzrenderer_vulkan_framecb& entry = *context->ring[context->ring_position];
    // The entry's last submission must be done before it is recorded again (its fence also guards Begin).
    if (entry.fence_pending && !entry.WaitForFence())
    {
        qzrenderer_vulkan_CheckResult(VK_TIMEOUT, 4950);
    }
    // These buffers fed the entry's previous submission. They are released only after the fence
    // wait, since reusing them earlier could overwrite data the GPU is still reading.
    for (qzrenderer_vulkan_stagingbuffer* staging : context->frame_staging[context->ring_position])
    {
        staging->in_use.store(0);
    }
    context->frame_staging[context->ring_position].Clear();
    // With a deferred list the entry's command buffer is not begun here, and gl_CommandBufferEnd
    // does not end it either.
    if (list == nullptr && entry.Begin() == nullptr)
    {
        qzrenderer_vulkan_CheckResult(VK_ERROR_INITIALIZATION_FAILED, 4960);
    }
    return context;
}

bool qzrenderer_vulkan::gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                                           bool, bool, bool, const float clearColor[4], const qzrenderer_rect& viewport,
                                           const char*)
{
    auto* context = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* target =
        framebuffer != nullptr ? dynamic_cast<qzrenderer_vulkan_framebuffer*>(framebuffer->GetObject()) : nullptr;
    if (context == nullptr || target == nullptr || target->render_pass == nullptr)
    {
        return false;
    }
    if (target->swapchain && target->swapchain_generation != swapchain_generation)
    {
        // The swap chain was made anew since the target was built: its views name images that are gone.
        BuildSwapChainTarget(*target);
    }
    // A swap chain target ignores layer and uses the acquired image; others treat a negative layer
    // as 0.
    const uint32_t index = target->swapchain ? swapchain_image_index : uint32_t(layer < 0 ? 0 : layer);
    // Without an image to draw into (no swap chain image this frame, a layer past the entries) nothing opens.
    if ((target->swapchain && (!frame_image_presentable || context != presenting_context)) ||
        index >= target->entries.GetCount() || target->entries[index].framebuffer == nullptr)
    {
        return false;
    }
    // Checked after the refusals above, so a begin that is refused leaves the open pass as it was.
    if (context->render_target != nullptr)
    {
        // Vulkan has no nested passes: the open one ends first.
        qzsysdebug::Debug(false, kRecordingLogModule, "gl_RenderPassBegin called without End\n");
        RecordingEndPass(*context);
    }
    context->render_target = target;
    // A pipeline must match the sample count and render pass it is used in, so the key takes both
    // before a draw looks one up.
    context->pipeline_key.msaa = target->msaa;
    context->pipeline_key.render_pass = target->render_pass;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    target->BeginRenderPass(context->command_list, context->GetCurrentCommandBuffer(), index,
                            clearColor != nullptr ? clearColor : black);
    if (target->swapchain)
    {
        frame_image_rendered = true;
    }
    RecordingSetViewport(*context, viewport);
    return true;
}

void qzrenderer_vulkan::gl_RenderPassEnd(qzrenderer_state* ctx)
{
    auto* context = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    if (context == nullptr)
    {
        return;
    }
    // The end that follows a refused begin also lands here: it is logged and records nothing.
    if (context->render_target == nullptr)
    {
        qzsysdebug::Debug(false, kRecordingLogModule, "gl_RenderPassEnd called without Begin\n");
        return;
    }
    RecordingEndPass(*context);
}

void qzrenderer_vulkan::gl_CommandBufferEnd(qzrenderer_state* ctx, uint32_t order)
{
    auto* context = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    if (context == nullptr || context->ring.IsEmpty())
    {
        return;
    }
    // Vulkan forbids ending a command buffer inside a render pass, so one left open is closed
    // first.
    if (context->render_target != nullptr)
    {
        gl_RenderPassEnd(ctx);
    }
    const bool presenting = context == presenting_context;
    if (context->command_list == nullptr)
    {
        qzrenderer_vulkan_framecb& entry = *context->ring[context->ring_position];
        if (presenting)
        {
            // Query pools can be reset only outside a render pass, which the close above ensures,
            // and it must be recorded before End.
            RecordQueryResets(entry.command_buffer);
        }
        if (!entry.End())
        {
            qzrenderer_vulkan_CheckResult(VK_ERROR_INITIALIZATION_FAILED, 4990);
        }
        std::lock_guard lock(pending_draw_mutex);
        if (pending_draws.GetCount() == pending_draws.GetCapacity())
        {
            // Requests run 4, 10, 19; the added 4 is what lets an empty list grow.
            pending_draws.Reserve(pending_draws.GetCapacity() * 3 / 2 + 4);
        }
        // The entry is queued by pointer, so the ring must outlive the queued item. A presenting
        // buffer gets -1 in place of its order.
        pending_draws.PushBack({&entry, presenting ? -1 : int32_t(order), context->name, presenting});
    }
    RecordingForgetBindings(*context);
}
