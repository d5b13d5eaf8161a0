#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"

#include <cstring>
#include <vector>

// Test support of the power-train components: a group stepped as the physics step steps one (offsets,
// state kinds, the three walks per sub-step, the accepted-step walk), a constant-torque engine that
// couples to a shaft, and the links of the model loader made by member name.

// Binds link member linkKey of from (an input or a pushing link) to member targetKey of to (an output or
// a published function), as the loader's link pass does. False when either key is unknown.
inline bool qzpowertrain_Connect(qzuniverse& from, const char* linkKey, qzuniverse& to, const char* targetKey)
{
    qzmemberbase* link = from.GetObjectType().FindProperty(linkKey, std::strlen(linkKey));
    qzmemberbase* target = to.GetObjectType().FindProperty(targetKey, std::strlen(targetKey));
    if (link == nullptr || target == nullptr)
    {
        return false;
    }
    target->ConnectInput(&to, *link, &from);
    return true;
}

// Binds a bare input record to an output member of source.
inline bool qzpowertrain_BindInput(qzgetinput<double>& input, qzuniverse& source, const char* key)
{
    qzmemberbase* member = source.GetObjectType().FindProperty(key, std::strlen(key));
    return member != nullptr && member->ConnectInputIfType(&source, &input, &qztype::Get<double>());
}

// Binds a bare pushing link to a published function of target.
inline bool qzpowertrain_BindOutput(qzsetoutput<double>& link, qzuniverse& target, const char* key)
{
    qzmemberbase* member = target.GetObjectType().FindProperty(key, std::strlen(key));
    return member != nullptr && member->ConnectOutputIfType(&target, &link, &qztype::Get<double>());
}

// Binds an input of a component to a constant or a test-owned value.
inline void qzpowertrain_SetInput(qzuniverse& object, const char* key, const double* value)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    if (member == nullptr)
    {
        return;
    }
    auto* record = static_cast<qzgetinput<double>*>(member->GetAddress(&object));
    qzmember_BindInput(
        *record, [value]() { return *value; }, nullptr);
}

// The value of a plain property (float64, bool, int32) of a component by key; null when unknown.
template <typename T> T* qzpowertrain_Property(qzuniverse& object, const char* key)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    if (member == nullptr || member->GetValueType() != &qztype::Get<T>())
    {
        return nullptr;
    }
    return static_cast<T*>(member->GetAddress(&object));
}

// A coupled part with a constant torque and inertia, added in every Compute through its two links.
class qzpowertrain_testengine : public qzuniverse
{
public:
    qzpowertrain_testengine(double torque, double inertia)
        : m_Torque(torque)
        , m_Inertia(inertia)
    {
    }

    void Compute(double) override
    {
        m_SeenSpeed = m_RotationSpeed.Get();
        m_AddTorque.Set(m_Torque);
        m_AddInertia.Set(m_Inertia);
    }

    double m_Torque = 0.0;  // N·m
    double m_Inertia = 0.0; // kg·m²
    double m_SeenSpeed = 0.0;
    qzgetinput<double> m_RotationSpeed;
    qzsetoutput<double> m_AddTorque;
    qzsetoutput<double> m_AddInertia;
};

// Message ids as the model hands them out: ((index + 1) << 16) | (1024 + position), for model index 0.
class qzpowertrain_testnames : public qzmessage_names
{
public:
    int32_t GetMessageID(const qzstring& name) override
    {
        for (size_t i = 0; i < m_Names.size(); ++i)
        {
            if (m_Names[i] == name)
            {
                return static_cast<int32_t>((1u << 16) | (1024u + i));
            }
        }
        m_Names.push_back(name);
        return static_cast<int32_t>((1u << 16) | (1024u + m_Names.size() - 1));
    }

    std::vector<qzstring> m_Names;
};

// One group of components, stepped as the physics step steps one: offsets, state kinds and states
// gathered, then the body integrator with the group's two solver callbacks.
class qzpowertrain_group
{
public:
    void Add(qzuniverse& component) { m_Components.PushBack(&component); }

    const qzlist<qzuniverse*>& GetComponents() const { return m_Components; }

    // What the physics step does before it integrates: offsets, kinds, states gathered.
    void Gather()
    {
        const int32_t count = qzuniverse_AssignStateOffsets(m_Components);
        m_Y.assign(static_cast<size_t>(count) + 1, 0.0);
        m_Dy.assign(m_Y.size(), 0.0);
        m_Kinds.assign(m_Y.size(), 0);
        m_Scratch.assign(m_Y.size(), 0.0);
        m_IntScratch.assign(m_Y.size(), 0);
        qzuniverse_DescribeStates(m_Components, m_Kinds.data());
        qzuniverse_GetStates(m_Components, m_Y.data());
        m_Count = count;
    }

    // steps sub-steps of h seconds from the group's own clock; Gather first, as every physics step does.
    void Step(double h, int32_t steps)
    {
        Gather();
        qzuniverse_IntegrateEuler(static_cast<qzuniverse_DerivativeFunction>(&qzuniverse_ComputeDerivatives),
                                  static_cast<qzuniverse_StepAcceptedFunction>(&qzuniverse_StepAccepted), m_Time, h,
                                  steps, m_Count, m_Y.data(), m_Scratch.data(), m_Scratch.data(), &m_Components,
                                  nullptr, m_Dy.data(), m_IntScratch.data(), m_Kinds.data(), 15);
        m_Time += h * steps;
    }

    double GetTime() const { return m_Time; }

private:
    qzlist<qzuniverse*> m_Components;
    std::vector<double> m_Y; // one spare slot, so a group without states still has storage
    std::vector<double> m_Dy;
    std::vector<double> m_Scratch;
    std::vector<int32_t> m_IntScratch;
    std::vector<int32_t> m_Kinds;
    int32_t m_Count = 0;
    double m_Time = 0.0;
};
