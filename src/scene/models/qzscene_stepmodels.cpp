#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"
#include "physics/visual/qzdebugdraw.h"
#include "scene/models/qzscene_integratorstate.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

#include <cassert>

namespace
{
// Positions advance with the velocity just updated: a link word's low four bits name the driving state.
constexpr int32_t kLinkMask = 15;

void ComputeDerivatives(double t, int32_t n, const double* y, double* dy, void* components, void* user2)
{
    qzuniverse_ComputeDerivatives(t, n, y, dy, components, user2);
}

int32_t StepAccepted(double t, int32_t n, double* y, void* components, void* user2)
{
    return qzuniverse_StepAccepted(t, n, y, components, user2);
}
} // namespace

void qzscene::StepModels(double stepTime, double step0, int32_t count0, double step1, int32_t count1)
{
    // The group states and component lists are shared by every call; two threads stepping at once would corrupt
    // them. The frame step guarantees it never happens.
    [[maybe_unused]] const bool wasStepping = m_Stepping.exchange(true);
    assert(!wasStepping && "StepModels runs on one thread at a time");
    time = stepTime;
    qzdebugdraw& debugDraw = qzdebugdraw::Get();
    // Debug lines show one frame of group 0, the pilots' aircraft; the finer group 1 would only repeat bodies.
    debugDraw.ClearLines();
    debugDraw.SetRecording(true);
    StepGroup(0, step0, count0);
    debugDraw.SetRecording(false);
    StepGroup(1, step1, count1);
    m_Stepping.store(false);
}

void qzscene::StepGroup(int32_t group, double step, int32_t count)
{
    qzlist<qzuniverse*>& components = group_components[group];
    components.Clear();
    uint64_t stateCount = 0;
    uint64_t auxCount = 0;
    for (qzscenemodel* sceneModel : physics_groups[group])
    {
        if (sceneModel->active == 0)
        {
            continue;
        }
        for (qzuniverse* component : sceneModel->components)
        {
            components.PushBack(component);
            stateCount += uint64_t(component->GetContinuousStateCount());
            auxCount += uint64_t(component->GetDiscreteStateSize());
        }
    }
    if (components.count == 0)
    {
        return;
    }
    qzscene_integratorstate*& state = group_states[group];
    if (state == nullptr || state->capacity < stateCount)
    {
        delete state;
        state = new qzscene_integratorstate(uint32_t(stateCount), uint32_t(auxCount));
    }
    qzuniverse_AssignStateOffsets(components);
    qzuniverse_DescribeStates(components, state->flags.data);
    for (qzuniverse* component : components)
    {
        component->CollideStatic(double(count) * step);
    }
    qzuniverse_GetStates(components, state->x.data);
    qzuniverse_IntegrateEuler(ComputeDerivatives, StepAccepted, time, step, count, int32_t(stateCount), state->x.data,
                              state->tolerance_a.data, state->tolerance_b.data, &components, nullptr, state->work.data,
                              state->iwork.data, state->flags.data, kLinkMask);
    for (qzuniverse* component : components)
    {
        component->EndStep();
    }
}
