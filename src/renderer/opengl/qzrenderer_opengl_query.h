#pragma once
#include "renderer/qzrenderer_query.h"

#include <cstdint>

// An OpenGL occlusion query (samples passed). The first three polls after the end do not ask the driver, which
// would stall on a result that cannot be there yet. Render thread, context current.
class qzrenderer_opengl_query : public qzrenderer_query
{
public:
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kCounting = 1;
    static constexpr uint32_t kWaiting = 2;
    static constexpr uint32_t kQuietPolls = 3;

    qzrenderer_opengl_query(); // makes the GL query
    ~qzrenderer_opengl_query() override;

    poll PollResult(uint64_t& samples) override;

    bool IsPending() const override { return state == kWaiting; }

    // Only from idle, respectively only while counting; otherwise nothing.
    void Begin();
    void End();

    uint32_t query = 0; // GL name
    uint32_t state = kIdle;
    uint32_t polls = 0; // since the end
};
