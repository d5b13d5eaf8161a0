/*
 * Stands in for an OpenXR runtime, so code that drives the platform interface can run without a
 * headset. Calls that can be scripted read their answer from the shared script at the moment they
 * are made, so a test may change a result or a pose between two frames. Nearly every call also
 * goes through Note, which appends its name to the journal and hands the result back. No call
 * order is enforced here; a test checks order by reading the journal afterwards.
 */
#pragma once
#include "platform/qzplatform_xr.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// What a scripted OpenXR platform answers and what it was asked: the results of each call (success unless set),
// the system, the swap chains' texture names or Vulkan images and the image each acquire names current, the views and
// hand states it replays, queued events, and a journal of the calls. Shared between the test and the back end that owns
// the platform. Tests only; one thread.
struct qztest_xrscript
{
    // Some results serve two calls: session_result and swapchain_result answer both the plain and
    // the Vulkan variant, and extensions_result answers both extension queries.
    int32_t instance_result = 0;
    int32_t system_result = 0;
    int32_t session_result = 0;
    int32_t swapchain_result = 0;
    int32_t wait_result = 0;
    int32_t begin_result = 0;
    int32_t locate_result = 0;
    int32_t acquire_result = 0;
    int32_t end_result = 0;
    int32_t sync_result = 0;
    int32_t extensions_result = 0;
    std::string system_name = "scripted headset";
    uint32_t width = 1852;
    uint32_t height = 2056;
    std::vector<uint32_t> textures[2] = {{11, 12, 13}, {21, 22, 23}};
    // Empty by default, so a Vulkan swap chain reports no images until the test fills these.
    std::vector<uint64_t> vulkan_images[2]; // a Vulkan session's swap chains
    qzplatform_xr_vulkan vulkan_binding;    // what the Vulkan session was given
    // Nothing here advances it, and both eyes get the same value. The test must keep it inside
    // both image lists: 0 to 2 for the default textures.
    uint32_t current_image = 0;
    qzplatform_xr_view views[2];
    qzplatform_xr_hand hands[2];
    // Starts with one event, so the first poll reports a ready session; clear it to test a session
    // that is not ready yet.
    std::deque<qzplatform_xr_event> events{qzplatform_xr_event::session_ready};
    std::string instance_extensions = "VK_KHR_a VK_KHR_b";
    std::string device_extensions = "VK_KHR_c";
    std::vector<std::string> calls;
};

class qztest_xrplatform : public qzplatform_xr
{
public:
    // The script must not be null, since the calls dereference it without a check.
    explicit qztest_xrplatform(std::shared_ptr<qztest_xrscript> script)
        : m_Script(std::move(script))
    {
    }

    qzstring_u8 GetResultName(int32_t result) override
    {
        return qzstring_u8::ConstructFromCString(("XR_RESULT_" + std::to_string(result)).c_str());
    }

    int32_t CreateInstance(const char*) override { return Note("CreateInstance", m_Script->instance_result); }

    int32_t GetSystem(qzstring_u8& name, uint32_t& width, uint32_t& height) override
    {
        // The outputs are filled even when the scripted result is a failure, here and in the other
        // calls that return data.
        name = qzstring_u8::ConstructFromCString(m_Script->system_name.c_str());
        width = m_Script->width;
        height = m_Script->height;
        return Note("GetSystem", m_Script->system_result);
    }

    int32_t CreateSession() override { return Note("CreateSession", m_Script->session_result); }

    int32_t CreateSwapchains(uint32_t, uint32_t, qzlist<uint32_t> (&textures)[2]) override
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (const uint32_t name : m_Script->textures[eye])
            {
                // Appends without clearing, so a second call with the same lists would leave six
                // names per eye instead of three.
                textures[eye].PushBack(name);
            }
        }
        return Note("CreateSwapchains", m_Script->swapchain_result);
    }

    int32_t CreateVulkanSession(const qzplatform_xr_vulkan& binding) override
    {
        m_Script->vulkan_binding = binding;
        return Note("CreateVulkanSession", m_Script->session_result);
    }

    int32_t CreateVulkanSwapchains(uint32_t, uint32_t, qzlist<uint64_t> (&images)[2]) override
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (const uint64_t image : m_Script->vulkan_images[eye])
            {
                images[eye].PushBack(image);
            }
        }
        return Note("CreateVulkanSwapchains", m_Script->swapchain_result);
    }

    // Hands out queued events oldest first, each once. Polls are not journaled, so the journal
    // does not depend on how often the caller polls.
    int32_t PollEvent(qzplatform_xr_event& event) override
    {
        if (m_Script->events.empty())
        {
            return kEventUnavailable;
        }
        event = m_Script->events.front();
        m_Script->events.pop_front();
        return kSuccess;
    }

    int32_t BeginSession() override { return Note("BeginSession", kSuccess); }

    int32_t EndSession() override { return Note("EndSession", kSuccess); }

    int32_t WaitFrame(int64_t& displayTime) override
    {
        // The same time for every frame; calls that take a time ignore it.
        displayTime = 1000;
        return Note("WaitFrame", m_Script->wait_result);
    }

    int32_t BeginFrame() override { return Note("BeginFrame", m_Script->begin_result); }

    int32_t LocateViews(int64_t, qzplatform_xr_view (&views)[2]) override
    {
        views[0] = m_Script->views[0];
        views[1] = m_Script->views[1];
        return Note("LocateViews", m_Script->locate_result);
    }

    int32_t AcquireImage(int32_t eye, uint32_t& index) override
    {
        index = m_Script->current_image;
        return Note("AcquireImage " + std::to_string(eye), m_Script->acquire_result);
    }

    int32_t ReleaseImage(int32_t eye) override { return Note("ReleaseImage " + std::to_string(eye), kSuccess); }

    int32_t EndFrame(int64_t, const qzplatform_xr_view (&)[2], uint32_t, uint32_t, bool) override
    {
        return Note("EndFrame", m_Script->end_result);
    }

    int32_t SyncHands(int64_t, qzplatform_xr_hand (&hands)[2]) override
    {
        hands[0] = m_Script->hands[0];
        hands[1] = m_Script->hands[1];
        return Note("SyncHands", m_Script->sync_result);
    }

    int32_t ApplyHaptics(int32_t hand, int64_t durationNs, float amplitude) override
    {
        // The arguments become part of the entry, and to_string prints six decimals: hand 1,
        // 5000000 ns at 0.5 gives "ApplyHaptics 1 5000000 0.500000".
        return Note("ApplyHaptics " + std::to_string(hand) + " " + std::to_string(durationNs) + " " +
                        std::to_string(amplitude),
                    kSuccess);
    }

    int32_t StopHaptics(int32_t hand) override { return Note("StopHaptics " + std::to_string(hand), kSuccess); }

    int32_t Rebase(const double (&)[3], double) override { return Note("Rebase", kSuccess); }

    int32_t GetVulkanInstanceExtensions(qzstring_u8& names) override
    {
        names = qzstring_u8::ConstructFromCString(m_Script->instance_extensions.c_str());
        return Note("GetVulkanInstanceExtensions", m_Script->extensions_result);
    }

    int32_t GetVulkanDeviceExtensions(qzstring_u8& names) override
    {
        names = qzstring_u8::ConstructFromCString(m_Script->device_extensions.c_str());
        return Note("GetVulkanDeviceExtensions", m_Script->extensions_result);
    }

private:
    int32_t Note(const std::string& call, int32_t result)
    {
        // Recorded whatever the result, so failed calls appear in the journal too.
        m_Script->calls.push_back(call);
        return result;
    }

    // Shared ownership lets the test read the journal after the platform is destroyed.
    std::shared_ptr<qztest_xrscript> m_Script;
};
