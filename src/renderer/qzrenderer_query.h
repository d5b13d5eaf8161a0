#pragma once
#include "renderer/qzrenderer_resource.h"

#include <cstdint>

// An occlusion query of a back end: begun and ended around draws by the renderer, then polled for the number of
// samples that passed. Owned by its user; render thread.
class qzrenderer_query : public qzrenderer_resource
{
public:
    enum class poll : int32_t
    {
        ready = 0,     // samples holds the count; the query may be begun again
        not_yet = 1,   // ended, the result is still on its way
        not_ended = 2, // nothing to wait for
    };

    // samples is 0 unless the result is ready.
    virtual poll PollResult(uint64_t& samples) = 0;
    // True while an ended query waits for its result.
    virtual bool IsPending() const = 0;
};
