#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstringhash.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "scene/models/qzscenemodel.h"
#include "sim/qzsim_fakemodel.h"
#include "support/qztest_clock.h"
#include "support/qztest_flightscript.h"

#include <cstdint>

// What a scripted pilot's model reports of itself besides its motion.
struct qztest_modelvalues
{
    double size = 1.0;             // m, size and reach
    double reference_speed = 30.0; // m/s: the model information's minimum speed, which the contests measure by
    int32_t flags = 1;             // kind flags: Airplane 0x1, Helicopter 0x2, Glider 0x8, Aerobatic 0x400
    double maximum_speed = 50.0;   // m/s, the model information's maximum speed
};

// Flies one pilot's model by a script: each Step, which the test calls before the extras step, writes the frame at
// the clock's time into the model (pose, velocities, flags, size, reference speed, kind flags) and sets the
// controller's "Autorotation" function by the switch flag. The model is a fake of a fake scene, or a real scene
// model through SetPose and SetVelocity. When something else placed the model since the last Step (a contest
// moving it to its start), the script goes on from there, shifted by the placed position minus the position last
// written; a placement also ends a scripted crash until the script's crash flag rises again, as a reset does.
// Model and clock outlive the pilot. Tests only.
class qztest_scriptedpilot
{
public:
    // Both write the frame at the clock's present time.
    qztest_scriptedpilot(const qztest_flightscript& script, qzsim_fakemodel& model, const qztest_clock& clock,
                         const qztest_modelvalues& values = {})
        : m_Script(script)
        , m_Clock(clock)
        , m_Values(values)
        , m_Fake(&model)
    {
        Write();
    }

    qztest_scriptedpilot(const qztest_flightscript& script, qzscenemodel& model, const qztest_clock& clock,
                         const qztest_modelvalues& values = {})
        : m_Script(script)
        , m_Clock(clock)
        , m_Values(values)
        , m_Scene(&model)
    {
        Write();
    }

    // Not owned; null leaves the switch alone.
    void SetController(qzcontrollerinterface* controller) { m_Controller = controller; }

    void Step()
    {
        const qzvector3d now = m_Fake != nullptr ? m_Fake->position : m_Scene->state.position;
        const qzvector3d& last = m_Frame.position;
        if (now.x != last.x || now.y != last.y || now.z != last.z)
        {
            m_Offset = {m_Offset.x + now.x - last.x, m_Offset.y + now.y - last.y, m_Offset.z + now.z - last.z};
            m_CrashCleared = true;
        }
        Write();
    }

    // The frame last written, offset and flags as the model got them.
    const qztest_flightframe& GetFrame() const { return m_Frame; }

    const qzvector3d& GetOffset() const { return m_Offset; } // m

private:
    void Write()
    {
        m_Frame = m_Script.Frame(m_Clock.GetTime(), m_Clock.GetFrameTime());
        if ((m_Frame.flags & qztest_flightscript::kCrashed) == 0)
        {
            m_CrashCleared = false;
        }
        else if (m_CrashCleared)
        {
            m_Frame.flags &= ~qztest_flightscript::kCrashed;
        }
        m_Frame.position = {m_Frame.position.x + m_Offset.x, m_Frame.position.y + m_Offset.y,
                            m_Frame.position.z + m_Offset.z};
        const bool crashed = (m_Frame.flags & qztest_flightscript::kCrashed) != 0;
        const bool contact = (m_Frame.flags & qztest_flightscript::kGroundContact) != 0;
        const bool held = (m_Frame.flags & qztest_flightscript::kInLauncher) != 0;
        if (m_Fake != nullptr)
        {
            m_Fake->position = m_Frame.position;
            m_Fake->velocity = m_Frame.velocity;
            m_Fake->orientation = m_Frame.orientation;
            m_Fake->angularVelocity = m_Frame.angular_rate;
            m_Fake->crashState = crashed ? 1 : 0;
            m_Fake->groundContact = contact;
            m_Fake->waitingInLauncher = held;
            m_Fake->size = m_Values.size;
            m_Fake->reach = m_Values.size;
            m_Fake->minimumSpeed = m_Values.reference_speed;
            m_Fake->maximumSpeed = m_Values.maximum_speed;
            m_Fake->flags = m_Values.flags;
        }
        else
        {
            // Both calls mark the state normal: the flags come after them.
            m_Scene->SetPose(m_Frame.position, qzmatrix3d::FromQuaternion(m_Frame.orientation));
            m_Scene->SetVelocity(m_Frame.velocity, m_Frame.angular_rate);
            m_Scene->state.status = crashed ? 1 : 0;
            m_Scene->state.kind17_flag = contact ? 1 : 0;
            m_Scene->launcher_attached = held ? 1 : m_Scene->launcher_attached;
            m_Scene->launch_started = held ? 0 : m_Scene->launcher_attached;
            m_Scene->radius = m_Values.size;
            m_Scene->speed_min = m_Values.reference_speed;
            m_Scene->speed_max = m_Values.maximum_speed;
            m_Scene->model_flags = m_Values.flags;
        }
        if (m_Controller != nullptr)
        {
            const bool on = (m_Frame.flags & qztest_flightscript::kAutorotation) != 0;
            m_Controller->SetFunctionValueByHash(qzstringhash("Autorotation").GetValue(), on ? 1.0f : -1.0f);
        }
    }

    qztest_flightscript m_Script;
    const qztest_clock& m_Clock;
    qztest_modelvalues m_Values;
    qzsim_fakemodel* m_Fake = nullptr; // one of the two, not owned
    qzscenemodel* m_Scene = nullptr;
    qzcontrollerinterface* m_Controller = nullptr;
    qztest_flightframe m_Frame;
    qzvector3d m_Offset;         // m, placed minus scripted
    bool m_CrashCleared = false; // a placement ended the scripted crash
};
