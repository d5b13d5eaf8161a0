/*
 * Runs the OpenXR backend through one whole session against a fake loader library: start, eye
 * targets, one frame with its devices, a haptic pulse, a recentre and the shutdown. The fake
 * writes the calls it receives into a text journal, and the test then searches that text for the
 * expected lines in order. The backend sits in an inner scope, because its destructor makes the
 * last calls and they must be in the journal before it is read. The GL work happens inside the
 * renderer helper; the comparison comes after it, on a copy of the text.
 */
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "support/qztest_glrenderer.h"
#include "system/qzsysvr_openxr.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(qzplatform_xr, SessionFramesAndHandsReachTheRuntimeAsTheRegistryDefinesThem)
{
    // A failed ASSERT inside the lambda leaves the lambda alone, not the test. The journal is then
    // still empty, so the first search at the end fails as well.
    std::string journal;
    qztest_WithOpenGLRenderer(
        [&journal](qzrenderer_opengl& renderer)
        {
            // Held open, so the journal outlives the platform's own handle.
            void* fake = dlopen(QZ_FAKE_XR_LOADER, RTLD_NOW);
            ASSERT_NE(fake, nullptr);
            {
                // Opens the same path as the dlopen above, so both handles refer to one loaded
                // library and the journal read later is the one this backend filled.
                qzsysvr_openxr backend(0, qzplatform_xr::OpenLoader(QZ_FAKE_XR_LOADER));
                ASSERT_TRUE(backend.Start());
                qzsysvr_eyetargetlist targets;
                ASSERT_TRUE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
                ASSERT_EQ(targets.size(), 2u);
                for (std::unique_ptr<qzsysvr_eyetarget>& target : targets)
                {
                    ASSERT_TRUE(target->framebuffer.Create(nullptr, "vr_eye", target->width, target->height, 1, 0, 2, 0,
                                                           false, false, false, false));
                }
                backend.BeginFrame(1.0, 0.011);
                std::vector<qzsysvr_device> devices;
                ASSERT_TRUE(backend.UpdateDevices(devices));
                ASSERT_EQ(devices.size(), 2u);
                EXPECT_EQ(devices[1].id, 1001u);
                EXPECT_FLOAT_EQ(float(devices[1].trigger), 0.75f);
                EXPECT_EQ(devices[1].buttons, qzsysvr_device::kTriggerRight | qzsysvr_device::kStickUp);
                backend.Submit(renderer.gl_CommandBufferBegin(nullptr, nullptr, true), targets);
                // The index counts submitted frames, so it reads 1 after the first Submit.
                EXPECT_EQ(backend.GetFrameIndex(), 1u);
                // Device 0 is the left hand: 0.4 comes back as the strength in the expected line
                // for /user/hand/left.
                devices[0].vibration = 0.4;
                backend.Vibrate(devices);
                backend.Recenter();
            }
            auto read = reinterpret_cast<const char* (*)()>(dlsym(fake, "qztest_fakexr_journal"));
            auto freeImages = reinterpret_cast<void (*)()>(dlsym(fake, "qztest_fakexr_free_images"));
            ASSERT_NE(read, nullptr);
            ASSERT_NE(freeImages, nullptr);
            // Copied into the string while the library is still loaded, since the text belongs to
            // it and may go away with dlclose.
            journal = read();
            freeImages();
            dlclose(fake);
            renderer.gl_ResetBindings();
        });
    // The calls in their order, with what the runtime read out of each structure.
    const char* expected[] = {
        "xrCreateInstance rcsim XR_KHR_opengl_enable XR_KHR_vulkan_enable",
        "xrGetSystem 1",
        "xrEnumerateViewConfigurationViews 2",
        "xrGetOpenGLGraphicsRequirementsKHR",
        "xrCreateSession system=7 glx",
        "xrCreateReferenceSpace 2 0.00 1.00",
        "xrCreateActionSet rcsim",
        "xrCreateAction grip 4 2",
        "xrCreateAction stick 3 2",
        "xrCreateAction haptic 100 2",
        "xrSuggestInteractionProfileBindings /interaction_profiles/khr/simple_controller 8",
        "xrSuggestInteractionProfileBindings /interaction_profiles/oculus/touch_controller 21",
        "xrSuggestInteractionProfileBindings /interaction_profiles/valve/index_controller 22",
        "xrAttachSessionActionSets 1",
        "xrCreateActionSpace /user/hand/left",
        "xrCreateActionSpace /user/hand/right",
        "xrCreateSwapchain 64x48 format=32856 samples=1",
        "xrCreateSwapchain 64x48 format=32856 samples=1",
        "xrBeginSession 2",
        "xrWaitFrame",
        "xrBeginFrame",
        "xrLocateViews 4242",
        "xrSyncActions",
        "xrAcquireSwapchainImage",
        "xrReleaseSwapchainImage",
        "xrAcquireSwapchainImage",
        "xrReleaseSwapchainImage",
        "xrEndFrame 4242 layers=1 views=2 (64x48 -0.80 -0.03) (64x48 -0.80 0.03)",
        "xrApplyHapticFeedback /user/hand/left 1000000 0.40",
        "xrCreateReferenceSpace 2 -0.00 1.00", // recentred on the head, which stands at the origin
        "xrEndSession",
        "xrDestroySession",
        "xrDestroyInstance",
    };
    // The position moves forward from match to match, which is what checks the order. Calls that
    // are not in the list may stand between two expected ones, while a line listed twice, such as
    // xrCreateSwapchain, has to occur twice.
    size_t at = 0;
    for (const char* line : expected)
    {
        // The newline ties the match to the end of a journal line, so "xrGetSystem 1" is not found
        // in "xrGetSystem 12".
        const size_t found = journal.find(std::string(line) + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n--- after offset " << at << " in:\n" << journal;
        at = found + 1;
    }
}
