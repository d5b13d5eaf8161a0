#pragma once
#include "core/strings/qzstring.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"
#include "renderer/vulkan/qzvk_api_commands.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanrun.h"

#include <gtest/gtest.h>

#include <mutex>

// A surfaceless renderer on lavapipe with the "main" context its start-up made.
struct qztest_lavapiperenderer
{
    qztest_lavapiperenderer()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        // A folder without modules: only the tests of the built modules pay for their preload.
        ok = renderer.Init(qzstring::ConstructFromChars(64, "qztest_no_modules/"), qzstring(), false, true);
        if (ok)
        {
            main = renderer.main_context;
        }
    }

    ~qztest_lavapiperenderer() { qzsyswin_handover::SetState(qzsyswin_handover::kNothing); }

    qztest_lavapiperenderer(const qztest_lavapiperenderer&) = delete;
    qztest_lavapiperenderer& operator=(const qztest_lavapiperenderer&) = delete;

    // What the frame submission will do: every queued holder submitted under the queue mutex, then waited for.
    void SubmitQueuedHolders() { qztest_SubmitQueuedHolders(renderer); }

    qzrenderer_vulkan renderer;
    bool ok = false;
    qzrenderer_vulkan_threadcontext* main = nullptr;
};

// Skips the test without lavapipe, else starts the renderer as name and asserts that it started.
#define QZTEST_LAVAPIPE_START(name)                                                                                    \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    qztest_lavapiperenderer name;                                                                                      \
    ASSERT_TRUE(name.ok)
