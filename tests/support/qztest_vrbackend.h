#pragma once
#include "system/qzsysvr_backend.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a scripted VR back end replays and what it saw: head poses taken one per BeginFrame (the last one held),
// eye windows and eye offsets, the eye targets it asks for, the device samples it reports, and every call in a
// journal. Shared between the test and the back end the VR system owns. Tests only; one thread.
struct qztest_vrscript
{
    struct target_size
    {
        int32_t id = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    int32_t kind = 0;
    bool start_ok = true;
    bool present = true;
    std::vector<qzsysvr_pose> head_poses{qzsysvr_pose()};
    double eye_windows[2][4] = {{-1.0, 1.0, -1.0, 1.0}, {-1.0, 1.0, -1.0, 1.0}}; // left, right, bottom, top
    double eye_offset = 0.032;                                                   // m, left eye +y
    std::vector<target_size> targets{{0, 64, 64}, {1, 64, 64}};
    std::vector<qzsysvr_device> samples; // reported as tracked by every UpdateDevices
    bool has_hands = true;

    size_t frame = 0;
    double last_scale = 0.0;
    std::vector<std::string> calls;
};

class qztest_vrbackend : public qzsysvr_backend
{
public:
    explicit qztest_vrbackend(std::shared_ptr<qztest_vrscript> script)
        : m_Script(std::move(script))
    {
    }

    int32_t GetKind() const override { return m_Script->kind; }

    void GetEyeWindow(int32_t eye, double& left, double& right, double& bottom, double& top) override
    {
        const double(&window)[4] = m_Script->eye_windows[eye == 0 ? 0 : 1];
        left = window[0];
        right = window[1];
        bottom = window[2];
        top = window[3];
    }

    void GetEyePose(int32_t eye, qzsysvr_pose& pose) override
    {
        pose = qzsysvr_pose();
        pose.position[1] = eye == 0 ? m_Script->eye_offset : -m_Script->eye_offset;
    }

    void GetHeadPose(qzsysvr_pose& pose) override
    {
        const size_t index = std::min(m_Script->frame, m_Script->head_poses.size() - 1);
        pose = m_Script->head_poses[index];
    }

    bool UpdateDevices(std::vector<qzsysvr_device>& devices) override
    {
        m_Script->calls.push_back("UpdateDevices");
        for (const qzsysvr_device& sample : m_Script->samples)
        {
            bool found = false;
            for (qzsysvr_device& record : devices)
            {
                if (record.id == sample.id)
                {
                    record.Update(sample);
                    found = true;
                }
            }
            if (!found)
            {
                devices.push_back(sample);
            }
        }
        return !devices.empty();
    }

    bool GetDevicePoses(std::vector<qzsysvr_pose>& poses) override
    {
        poses.clear();
        return false;
    }

    void Recenter() override { m_Script->calls.push_back("Recenter"); }

    bool Start() override
    {
        m_Script->calls.push_back("Start " + std::to_string(m_Script->kind));
        return m_Script->start_ok;
    }

    bool CreateEyeTargets(qzrenderer_state*, double scale, int32_t, qzsysvr_eyetargetlist& targets) override
    {
        m_Script->last_scale = scale;
        for (const qztest_vrscript::target_size& size : m_Script->targets)
        {
            targets.push_back(std::make_unique<qzsysvr_eyetarget>(size.id, size.width, size.height));
        }
        return true;
    }

    void BeginFrame(double, double) override
    {
        m_Script->calls.push_back("BeginFrame");
        ++m_Script->frame;
    }

    void Vibrate(std::vector<qzsysvr_device>&) override { m_Script->calls.push_back("Vibrate"); }

    void StopVibration() override { m_Script->calls.push_back("StopVibration"); }

    void Submit(qzrenderer_state*, qzsysvr_eyetargetlist& targets) override
    {
        m_Script->calls.push_back("Submit " + std::to_string(targets.size()));
    }

    void EndFrame() override { m_Script->calls.push_back("EndFrame"); }

    bool HasHands() const override { return m_Script->has_hands; }

private:
    std::shared_ptr<qztest_vrscript> m_Script;
};

// Registers a scripted back end for the script's kind while it lives. Tests only.
class qztest_vrregistration
{
public:
    explicit qztest_vrregistration(std::shared_ptr<qztest_vrscript> script)
        : m_Kind(script->kind)
    {
        qzsysvr_backend::Register(
            m_Kind, [script]() { return std::make_unique<qztest_vrbackend>(script); },
            [script]() { return script->present; });
    }

    ~qztest_vrregistration() { qzsysvr_backend::Register(m_Kind, nullptr, nullptr); }

    qztest_vrregistration(const qztest_vrregistration&) = delete;
    qztest_vrregistration& operator=(const qztest_vrregistration&) = delete;

private:
    int32_t m_Kind = 0;
};
