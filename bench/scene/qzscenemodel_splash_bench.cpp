/*
 * Times the processor's share of adding water splashes to one model. The renderer below answers
 * the model's device calls with success or does nothing, and it is made current before the model
 * is set up. The contacts are built once; each iteration marks them all as pending again and runs
 * the add step.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/water/qzsplashcontact.h"
#include "support/qztest_nullrenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// A device that makes every map and opens every pass but draws nothing: what is left is the CPU's share.
class splashbenchrenderer : public qztest_nullrenderer
{
public:
    // Hands out the one state held below, whatever the arguments, so the caller has a state to
    // pass to the later calls.
    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool) override { return &state; }

    // Attaches an empty framebuffer object and reports success, so the maps count as made although
    // no device memory is behind them.
    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer& framebuffer, int32_t, bool, bool) override
    {
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool, bool, bool, const float*,
                            const qzrenderer_rect&, const char*) override
    {
        return true;
    }

    void gl_RenderPassEnd(qzrenderer_state*) override {}

    void gl_PipelineStateSet(qzrenderer_state*, const qzrenderer_pipelinestate&) override {}

    void gl_MeshCreateNonIndexed(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                 const qzxglvertexformat&, uint8_t) override
    {
    }

    void gl_DrawStreamedLayout1(qzrenderer_state*, qzxglshader&, uint8_t,
                                const qzlist<qzrenderer_vertex1>& vertices) override
    {
        // Nothing is drawn, so the vertices are marked as used to keep the work of building them
        // in the measurement.
        benchmark::DoNotOptimize(vertices.data);
    }

    qzrenderer_state state{qzstring_u8("bench")};
};

// The add step of one frame with 100 outline contacts of 50 points each, re-armed between the frames.
void qzscenemodel_AddWaterSplash(benchmark::State& state)
{
    constexpr int32_t kContacts = 100;
    constexpr int32_t kPoints = 50;
    splashbenchrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    {
        // The inner block destroys the model while the renderer is still current; the renderer is
        // unset only after that.
        qzscenemodel model(nullptr, qzstring_u8("bench"));
        model.radius = 1.0;
        model.InitWaterSplash();
        for (int32_t c = 0; c < kContacts; ++c)
        {
            // The contact is filled in place through the returned pointer, which is not used again
            // after the next PushBack.
            qzsplashcontact* contact = model.state.splash_contacts.PushBack(qzsplashcontact());
            contact->kind = qzsplashcontact::kOutline;
            for (int32_t i = 0; i < kPoints; ++i)
            {
                // The 50 points lie 7.2 degrees apart on an ellipse with half axes 0.3 and 0.2.
                // Each contact is moved 0.01 along x from the one before: contact 99 is centred at
                // x = 0.99 and spans 0.69 to 1.29.
                const double a = 6.283185307179586 * double(i) / kPoints;
                contact->points.PushBack(
                    qzsplashcontact::point{float(0.3 * std::cos(a) + 0.01 * c), float(0.2 * std::sin(a)), 0.0f});
            }
        }
        for (auto _ : state)
        {
            for (qzsplashcontact& contact : model.state.splash_contacts)
            {
                // The marking is timed too, but it is only one store for each contact.
                contact.pending = 1;
            }
            model.AddWaterSplash();
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kContacts);
    }
    qzrenderer::SetCurrent(nullptr);
}
} // namespace

BENCHMARK(qzscenemodel_AddWaterSplash);
