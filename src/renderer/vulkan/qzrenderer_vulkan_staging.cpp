/*
 * Moves bytes from the CPU into GPU buffers and records the barriers that order those copies. A
 * buffer object's Upload writes straight into mapped memory or goes through
 * qzrenderer_vulkan_UploadBufferData, which borrows a staging buffer, fills it (converting floats
 * to halves on request) and records the copy. The borrowed buffer is then stored with whatever
 * recorded the copy, since its bytes must stay untouched until the GPU has read them. The barrier
 * helpers share one convention: with a command list the barrier is appended there for later,
 * otherwise it goes directly onto the command buffer.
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

#include <emmintrin.h>

#include <cstring>
#include <mutex>
#include <utility>

qzrenderer_vulkan_stagingbuffer::~qzrenderer_vulkan_stagingbuffer()
{
    // A nonzero in_use means recorded commands may still read this memory, so the name is logged
    // to identify the buffer; the release below happens either way.
    if (in_use.load() != 0)
    {
        qzrenderer_vulkan::ErrorText(
            "(ouch, this should not happen -> commandbuffer '%s' without fence still waiting for completion)\n", name);
    }
    buffer.Release();
}

void qzrenderer_vulkan_stagingbuffer::Create(qzrenderer_vulkan& owner, uint32_t size, const qzstring_u8& bufferName)
{
    // Releasing first lets Create be called again on an object that already holds a buffer. The
    // name is set before the attempt so that both error lines can show it. Nothing is returned: a
    // caller learns of a failure by GetMapped() being null.
    buffer.Release();
    in_use.store(0);
    name = bufferName;
    if (!owner.CreateBuffer(buffer, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                            qzstring_u8::ConstructFromCString("staging_buffer")))
    {
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(unable to create sb '%s' with size %u)\n", name, size);
    }
    else if (buffer.memory.mapped == nullptr)
    {
        qzrenderer_vulkan::ErrorText("(sb '%s' memory not mapped)\n", name);
    }
}

qzrenderer_vulkan_bufferobject::qzrenderer_vulkan_bufferobject(qzrenderer_vulkan* owner, const qzstring_u8& objectName)
    : renderer(owner)
    , name(objectName)
{
}

qzrenderer_vulkan_bufferobject::~qzrenderer_vulkan_bufferobject()
{
    // Only an object that has both a renderer and a created buffer has something to defer;
    // otherwise the plain Release below is enough.
    if (renderer != nullptr && buffer.buffer != nullptr)
    {
        // The lock spans the capacity test, the growth and the filling of the entry, so another
        // thread holding the same mutex cannot see a half-filled entry or a list being moved.
        std::lock_guard lock(renderer->buffer_release_mutex);
        qzlist<qzrenderer_vulkan_bufferrelease>& list = renderer->buffer_releases;
        if (list.GetCount() == list.GetCapacity())
        {
            // Grows by half plus 4; the constant gets an empty list started: 0 becomes 4, then 10,
            // then 19.
            list.Reserve(list.GetCapacity() * 3 / 2 + 4);
        }
        qzrenderer_vulkan_bufferrelease* entry = list.EmplaceBack();
        entry->renderer = renderer;
        entry->buffer.MoveAssign(buffer);
        // The frame of deletion is stored with the buffer, so that its age can be judged against
        // frames still in flight.
        entry->frame = renderer->frame_counter;
    }
    buffer.Release();
}

void qzrenderer_vulkan_bufferobject::Upload(qzrenderer_vulkan_threadcontext* threadContext,
                                            qzrenderer_vulkan_drawcontext* drawContext, uint32_t offset,
                                            const void* data, uint32_t byteCount)
{
    // In 64 bits: an offset near the top of the range must not wrap into an accepted sum.
    if (uint64_t(offset) + byteCount > buffer.size)
    {
        qzsysdebug::Debug(true, "qzrenderer_vulkan",
                          "(unable to upload data to buffer offset %u and size %u exceed buffer size of %u)\n", offset,
                          byteCount, buffer.size);
        return;
    }
    // This path writes at once and records no command, so it is not ordered against GPU work
    // already recorded: the caller must not overwrite a range that a pending draw still reads.
    if (buffer.memory.mapped != nullptr)
    {
        // Host-coherent: no flush.
        std::memcpy(static_cast<uint8_t*>(buffer.memory.mapped) + offset, data, byteCount);
        return;
    }
    // The byte count is the destination size and the data is copied unchanged, hence false for
    // toHalf.
    qzrenderer_vulkan_UploadBufferData(drawContext, threadContext, false, data, byteCount, offset, buffer.buffer,
                                       "vbib_buffer_upload");
}

void qzrenderer_vulkan_UploadBufferData(qzrenderer_vulkan_drawcontext* drawContext,
                                        qzrenderer_vulkan_threadcontext* threadContext, bool toHalf, const void* data,
                                        uint32_t byteCount, uint32_t destinationOffset, VkBuffer destination,
                                        const char* label)
{
    // Only the path without a draw context sets holder; it is used again below under that same
    // condition.
    qzrenderer_vulkan_sbch* holder = nullptr;
    VkCommandBuffer target = nullptr;
    qzrenderer_vulkan* renderer = nullptr;
    // The draw context wins when both contexts are given, which places the copy in order among its
    // draws. With neither there is nowhere to record, and the call returns without doing anything.
    if (drawContext != nullptr)
    {
        renderer = drawContext->renderer;
        target = drawContext->GetCurrentCommandBuffer();
    }
    else
    {
        if (threadContext == nullptr)
        {
            return;
        }
        renderer = threadContext->renderer;
        holder = threadContext->GetStagingHolder();
        target = holder->commands.command_buffer;
    }
    // The staging memory comes from the main context even when the commands belong to another
    // thread's context; the passed context serves as the pool only while no main context exists.
    qzrenderer_vulkan_threadcontext* pool = renderer->main_context != nullptr ? renderer->main_context : threadContext;
    if (pool == nullptr)
    {
        return;
    }
    qzrenderer_vulkan_stagingbuffer* staging =
        pool->AcquireStagingBuffer(byteCount, qzstring_u8::ConstructFromCString(label));
    if (staging == nullptr || staging->GetMapped() == nullptr)
    {
        if (staging != nullptr)
        {
            // No command will read this buffer, so the claim made by the pool is given back here;
            // otherwise it would stay marked as in use.
            staging->in_use.store(0);
        }
        return;
    }
    // byteCount is the size written, not the size read. With 12 bytes, 12 / 2 = 6 floats (24 bytes
    // of data) are read and 6 halves of 2 bytes each are written.
    if (toHalf)
    {
        qzrenderer_vulkan_PackHalfFloats(static_cast<const float*>(data),
                                         reinterpret_cast<uint16_t*>(staging->GetMapped()), byteCount / 2);
    }
    else
    {
        std::memcpy(staging->GetMapped(), data, byteCount);
    }
    // The source offset is 0 because each upload takes a staging buffer of its own and fills it
    // from the start.
    const VkBufferCopy region = {0, destinationOffset, byteCount};
    // Copies into one buffer are ordered only by a barrier: an update of a range an earlier copy of the same command
    // buffer wrote (or an earlier draw read) would otherwise race with it.
    const VkMemoryBarrier before = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                    VK_ACCESS_TRANSFER_WRITE_BIT};
    // The vertex input stage makes the copy wait for earlier draws that still fetch from the
    // buffer. Such a read needs only this execution dependency, so the access masks above name
    // transfer writes alone.
    constexpr uint32_t kBeforeStages = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
    if (drawContext == nullptr)
    {
        // A non-empty staging list means that an earlier copy was already recorded on this holder,
        // and only then is there a transfer write to wait for. The first copy needs no barrier.
        if (!holder->staging.IsEmpty())
        {
            qzrenderer_vulkan_RecordMemoryBarrier(target, nullptr, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                                  VK_PIPELINE_STAGE_TRANSFER_BIT, before);
        }
        qzvk.vkCmdCopyBuffer(target, staging->buffer.buffer, destination, 1, &region);
        // Keeps the staging buffer with the commands that read it, and also makes the next upload
        // on this holder take the barrier above.
        holder->staging.PushBack(staging);
        return;
    }
    const VkMemoryBarrier after = {qzvk_kTypeMemoryBarrier, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT};
    qzrenderer_vulkan_commandlist* list = drawContext->command_list;
    // Exactly one of commands and list is non-null from here on. The barrier, the copy and the
    // second barrier therefore all go to the same place and keep their order.
    const VkCommandBuffer commands = list == nullptr ? target : nullptr;
    qzrenderer_vulkan_RecordMemoryBarrier(commands, list, kBeforeStages, VK_PIPELINE_STAGE_TRANSFER_BIT, before);
    if (list != nullptr)
    {
        list->AddCopyBuffer(staging->buffer.buffer, destination, region);
    }
    else
    {
        qzvk.vkCmdCopyBuffer(commands, staging->buffer.buffer, destination, 1, &region);
    }
    // Makes the copied bytes visible to vertex fetches of later draws; it has to follow the copy.
    qzrenderer_vulkan_RecordMemoryBarrier(commands, list, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                          VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, after);
    drawContext->AddStagingBuffer(staging);
}

// Converts by range: infinity and NaN, too large, normal half, then subnormal or zero. Each test
// relies on the ones before it, and magnitudes compare correctly as integers because the bits of a
// float without its sign grow with its value.
uint16_t qzrenderer_vulkan_PackHalfFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Moves the sign from bit 31 to bit 15, where a half keeps it; the results below simply OR it
    // in.
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    // The forced bit 0x200 keeps a NaN from turning into infinity when its upper mantissa bits are
    // zero: 0x7F800001 gives 0x7E00, while the shifted mantissa alone would give 0x7C00.
    if (magnitude >= 0x7F800000u)
    {
        // Infinity, or a NaN kept a NaN (quiet, with the top mantissa bits).
        const uint32_t nan = magnitude > 0x7F800000u ? 0x200u | ((magnitude >> 13) & 0x3FFu) : 0u;
        return uint16_t(sign | 0x7C00u | nan);
    }
    // 0x47800000 is 65536.0. Values from 65504 up to that limit reach 0x7BFF by truncation in the
    // normal case below.
    if (magnitude >= 0x47800000u)
    {
        return uint16_t(sign | 0x7BFFu); // toward zero, the largest half
    }
    if (magnitude >= 0x38800000u)
    {
        // Dropping 13 mantissa bits leaves the 10 of a half, and subtracting 112 from the exponent
        // changes the bias from 127 to 15. For 1.0f, 0x3F800000 >> 13 is 0x1FC00, and less 0x1C000
        // that is 0x3C00.
        return uint16_t(sign | ((magnitude >> 13) - (112u << 10)));
    }
    // Below the smallest normal half: the subnormal in units of 2^-24, truncated.
    const uint32_t exponent = magnitude >> 23;
    // The exponent is at most 112 here, so the shift is at least 14. For 2^-15 the exponent is
    // 112, and 0x800000 >> 14 is 0x200, which is 512 units of 2^-24.
    const uint32_t shift = 126u - exponent;
    // From a shift of 24 on, even the implicit leading bit is gone and the result is a signed
    // zero. The test also keeps shifts of 32 or more, which C++ leaves undefined, from being
    // reached.
    if (exponent == 0 || shift >= 24)
    {
        return uint16_t(sign);
    }
    return uint16_t(sign | ((0x800000u | (magnitude & 0x7FFFFFu)) >> shift));
}

namespace
{
// Four floats to four halves in the low 16 bits of each lane, by the rules of the one-by-one form.
__m128i VulkanHalfLanes(__m128i bits)
{
    // Every case is computed for all four lanes and masks pick the right one at the end, since
    // lanes cannot branch separately.
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x8000));
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i normal = _mm_sub_epi32(_mm_srli_epi32(magnitude, 13), _mm_set1_epi32(112 << 10));
    // Exact: a power-of-two scale of a value that stays normal; the conversion truncates.
    const __m128 scaled = _mm_mul_ps(_mm_castsi128_ps(magnitude), _mm_set1_ps(16777216.0f));
    // Meaningful only below 2^-14, where the scaled value stays under 1024. Larger lanes may be
    // out of integer range, but their result is masked away.
    const __m128i subnormal = _mm_cvttps_epi32(scaled);
    const __m128i nanBits = _mm_and_si128(
        _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F800000)),
        _mm_or_si128(_mm_set1_epi32(0x200), _mm_and_si128(_mm_srli_epi32(magnitude, 13), _mm_set1_epi32(0x3FF))));
    const __m128i special = _mm_or_si128(_mm_set1_epi32(0x7C00), nanBits);
    // SSE2 has only a signed greater-than here, so each limit is one below the constant of the
    // scalar form. The comparison works because clearing the sign bit left each lane non-negative.
    const __m128i isSpecial = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F7FFFFF));
    const __m128i isLarge = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x477FFFFF));
    const __m128i isNormal = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x387FFFFF));
    // The selections run from the smallest range to the largest, because an infinity also passes
    // the large and normal tests; the later step must overwrite the earlier one.
    __m128i result = _mm_or_si128(_mm_and_si128(isNormal, normal), _mm_andnot_si128(isNormal, subnormal));
    result = _mm_or_si128(_mm_and_si128(isLarge, _mm_set1_epi32(0x7BFF)), _mm_andnot_si128(isLarge, result));
    result = _mm_or_si128(_mm_and_si128(isSpecial, special), _mm_andnot_si128(isSpecial, result));
    result = _mm_or_si128(result, sign);
    // Sign-extend the 16-bit value so the saturating pack keeps it as it is.
    return _mm_srai_epi32(_mm_slli_epi32(result, 16), 16);
}
} // namespace

void qzrenderer_vulkan_PackHalfFloats(const float* source, uint16_t* destination, uint64_t count)
{
    const auto* sourceBytes = reinterpret_cast<const uint8_t*>(source);
    const auto* destinationBytes = reinterpret_cast<const uint8_t*>(destination);
    // Overlapping ranges go to the scalar loop. Packing in place works there: half i ends at byte
    // 2i + 2, which is not past the end of float i, so no float is overwritten before it has been
    // read.
    const bool apart = sourceBytes + count * 4 <= destinationBytes || destinationBytes + count * 2 <= sourceBytes;
    uint64_t i = 0;
    if (count >= 8 && apart)
    {
        // Handles whole groups of eight and leaves up to seven for the loop below: of 19 floats,
        // 16 go through here in two rounds and 3 remain. Loads and stores are the unaligned kind,
        // so neither pointer needs 16-byte alignment.
        for (; i + 8 <= count; i += 8)
        {
            const __m128i low = VulkanHalfLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
            const __m128i high = VulkanHalfLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 4)));
            // The pack puts low's four lanes first, which keeps source order. It saturates signed
            // values: -1.0 as 0x0000BC00 would be 48128 and become 0x7FFF, which is why the lanes
            // arrive sign-extended.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packs_epi32(low, high));
        }
    }
    for (; i < count; ++i)
    {
        destination[i] = qzrenderer_vulkan_PackHalfFloat(source[i]);
    }
}

VkImageMemoryBarrier qzrenderer_vulkan_LayoutBarrier(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout,
                                                     const VkImageSubresourceRange& range)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    // Ignored on both sides: the barrier changes the layout without moving the image between queue
    // families.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = range;
    // The source mask names the accesses that the old layout allowed and that must finish first.
    // The cast to an integer lets Vulkan's own enumerators and the qzvk_k constants serve as
    // labels of one switch.
    switch (int32_t(oldLayout))
    {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        break;
    case qzvk_kLayoutDepthStencilAttachmentOptimal:
        barrier.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        break;
    case qzvk_kLayoutShaderReadOnlyOptimal:
        barrier.srcAccessMask = VK_ACCESS_SHADER_READ_BIT;
        break;
    case qzvk_kLayoutTransferSrcOptimal:
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        break;
    case qzvk_kLayoutTransferDstOptimal:
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        break;
    case qzvk_kLayoutPreinitialized:
        barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT;
        break;
    default:
        // With an old layout such as undefined there is no earlier access to wait for; the
        // shader-read case below may still replace this 0.
        barrier.srcAccessMask = 0;
        break;
    }
    switch (int32_t(newLayout))
    {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        break;
    case qzvk_kLayoutDepthStencilAttachmentOptimal:
        barrier.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        break;
    case qzvk_kLayoutShaderReadOnlyOptimal:
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        // The source mask is 0 only when the old layout matched no case above. An image that goes
        // straight from undefined to shader reading then waits for host and transfer writes.
        if (barrier.srcAccessMask == 0)
        {
            barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
        }
        break;
    case qzvk_kLayoutTransferSrcOptimal:
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        break;
    case qzvk_kLayoutTransferDstOptimal:
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        break;
    default:
        barrier.dstAccessMask = 0;
        break;
    }
    return barrier;
}

void qzrenderer_vulkan_SetImageLayout(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list, VkImage image,
                                      VkImageLayout oldLayout, VkImageLayout newLayout,
                                      const VkImageSubresourceRange& range, VkFlags sourceStages,
                                      VkFlags destinationStages)
{
    // The access masks come from the layouts alone while the stages come from the caller, so the
    // caller must pass stages that support those accesses, as Vulkan requires.
    qzrenderer_vulkan_RecordImageBarrier(commandBuffer, list, sourceStages, destinationStages,
                                         qzrenderer_vulkan_LayoutBarrier(image, oldLayout, newLayout, range));
}

void qzrenderer_vulkan_RecordImageBarrier(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list,
                                          VkFlags sourceStages, VkFlags destinationStages,
                                          const VkImageMemoryBarrier& barrier)
{
    // With a list the command buffer is not touched and may be null, as
    // qzrenderer_vulkan_UploadBufferData passes it.
    if (list != nullptr)
    {
        qzrenderer_vulkan_commandlist::pipelinebarrier_record* record = list->AddPipelineBarrier();
        record->source_stages = sourceStages;
        record->destination_stages = destinationStages;
        record->image_barrier_count = 1;
        record->image_barrier = barrier;
        return;
    }
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commandBuffer, sourceStages, destinationStages, 0, 0,
                                                                   nullptr, 0, nullptr, 1, &barrier);
}

void qzrenderer_vulkan_RecordMemoryBarrier(VkCommandBuffer commandBuffer, qzrenderer_vulkan_commandlist* list,
                                           VkFlags sourceStages, VkFlags destinationStages,
                                           const VkMemoryBarrier& barrier)
{
    // Same choice as for image barriers, but the record's memory barrier fields are filled and the
    // image fields are left as AddPipelineBarrier returned them.
    if (list != nullptr)
    {
        qzrenderer_vulkan_commandlist::pipelinebarrier_record* record = list->AddPipelineBarrier();
        record->source_stages = sourceStages;
        record->destination_stages = destinationStages;
        record->memory_barrier_count = 1;
        record->memory_barrier = barrier;
        return;
    }
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commandBuffer, sourceStages, destinationStages, 0, 1,
                                                                   &barrier, 0, nullptr, 0, nullptr);
}

// Files the staging buffer under the draw context's current ring slot, beside the others taken for
// that slot. in_use is not changed here, so the pool goes on seeing the buffer as taken.
void qzrenderer_vulkan_drawcontext::AddStagingBuffer(qzrenderer_vulkan_stagingbuffer* staging)
{
    if (ring_position >= frame_staging.GetCount())
    {
        return;
    }
    qzlist<qzrenderer_vulkan_stagingbuffer*>& list = frame_staging[ring_position];
    if (list.GetCount() == list.GetCapacity())
    {
        // Grows by half plus 8, so an empty slot starts at 8 entries and then goes to 20.
        list.Reserve(list.GetCapacity() * 3 / 2 + 8);
    }
    list.PushBack(staging);
}
