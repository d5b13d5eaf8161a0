#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"

#include <cstdint>
#include <vector>

// Shared fixtures of the body tests: a headless physics step over a list of components, a force producer
// and a message-name table.

// Steps its components as the scene's physics step does: offsets, state words and GetStates once per step,
// the integrator's sub-steps through the component callbacks, then EndStep on all. Prepare sizes every
// buffer, so Step itself allocates nothing.
class body_stepper
{
public:
    void Add(qzuniverse* component) { m_Components.PushBack(component); }

    void Prepare()
    {
        const int32_t n = qzuniverse_AssignStateOffsets(m_Components);
        m_Kinds.assign(static_cast<size_t>(n), 0);
        m_Y.assign(static_cast<size_t>(n), 0.0);
        m_Work.assign(static_cast<size_t>(n), 0.0);
        qzuniverse_DescribeStates(m_Components, m_Kinds.data());
    }

    // One physics step of subSteps sub-steps of h seconds.
    void Step(double h, int32_t subSteps = 1)
    {
        qzuniverse_GetStates(m_Components, m_Y.data());
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, m_Time, h, subSteps,
                                  static_cast<int32_t>(m_Y.size()), m_Y.data(), nullptr, nullptr, &m_Components,
                                  nullptr, m_Work.data(), nullptr, m_Kinds.data(), 15);
        m_Time += h * subSteps;
        for (qzuniverse* component : m_Components)
        {
            component->EndStep();
        }
    }

    const std::vector<int32_t>& GetKinds() const { return m_Kinds; }

private:
    qzlist<qzuniverse*> m_Components;
    std::vector<int32_t> m_Kinds;
    std::vector<double> m_Y;
    std::vector<double> m_Work;
    double m_Time = 0.0;
};

// Adds a fixed world force at a fixed world offset to its body in every force evaluation.
class body_pusher : public qzuniverse
{
public:
    void Compute(double) override
    {
        if (m_Body != nullptr)
        {
            m_Body->AddForceAtPoint(m_Force, m_Offset);
        }
    }

    rigidbody* m_Body = nullptr;
    qzvector3d m_Force;  // N, world
    qzvector3d m_Offset; // m, world, from the body's position
};

// Ids as the model hands them out: ((0 + 1) << 16) | (1024 + index), names appended in order.
class body_messagenames : public qzmessage_names
{
public:
    int32_t GetMessageID(const qzstring& name) override
    {
        uint64_t index = 0;
        while (index < m_Names.GetCount() && !(m_Names[index] == name))
        {
            ++index;
        }
        if (index == m_Names.GetCount())
        {
            m_Names.PushBack(name);
        }
        return static_cast<int32_t>((1u << 16) | (1024u + index));
    }

    qzlist<qzstring> m_Names;
};
