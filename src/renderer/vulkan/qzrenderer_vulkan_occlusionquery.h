#pragma once
#include "renderer/qzrenderer_query.h"
#include "renderer/vulkan/qzvk_api.h"

#include <cstdint>

class qzrenderer_vulkan;

// One query of the renderer's occlusion query pool: begun and ended around draws, read back a few frames later,
// and reset by the presenting context's command-buffer end before it can be begun again. Its index goes back to
// the pool's free list when it is deleted. Used by one thread at a time; the result is read on the render thread.
class qzrenderer_vulkan_occlusionquery : public qzrenderer_query
{
public:
    static constexpr uint8_t kIdle = 0;
    static constexpr uint8_t kBegun = 1;
    static constexpr uint8_t kEnded = 2;
    // Polls after the end that answer "not yet" without asking the device: the result is frames away anyway.
    static constexpr uint32_t kQuietPolls = 3;

    qzrenderer_vulkan_occlusionquery(qzrenderer_vulkan* owner, VkQueryPool queryPool, uint32_t queryIndex);
    ~qzrenderer_vulkan_occlusionquery() override;

    poll PollResult(uint64_t& samples) override;

    bool IsPending() const override { return state == kEnded; }

    qzrenderer_vulkan* renderer = nullptr;
    VkQueryPool pool = nullptr;
    uint32_t index = 0;
    uint8_t state = kIdle;
    uint8_t reset = 0; // a reset was recorded since the last use
    uint32_t polls = 0;
};
