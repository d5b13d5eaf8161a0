/*
 * Runs an edit session on a model and takes the whole model down. BeginEdit saves the running
 * state, returns to the initial one and puts an overview with the summed mass and centre into the
 * component list. CancelEdit restores what was saved, while EndEdit moves the edited totals into
 * the fuselage, initialises the components again and captures a new initial state. The overview
 * shares the list with the real components, so revert, cancel and end take it out before they
 * restore or capture that list.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qztype.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/overview.h"
#include "physics/model/overview_helicopter.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzmodel_utilities.h"
#include "physics/model/qzmodel_view.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzgraphics.h"

#include <cassert>

namespace
{
constexpr char kModelEditModule[] = "qzmodelmanager";

// Below this a model has no mass to take a centre of gravity from.
constexpr double kMinimumMass = 0.000001; // kg

template <typename T> void DeleteAll(qzlist<T*>& objects)
{
    for (T* object : objects)
    {
        qzmemory_Destroy(object);
    }
    objects.Clear();
}

// Adds to what the summary already holds, so callers pass a fresh one. Null entries are skipped.
void Summarise(qzlist<qzuniverse*>& components, qzmodel_summary& summary)
{
    for (qzuniverse* component : components)
    {
        if (component != nullptr)
        {
            component->AccumulateSummary(summary);
        }
    }
}

// Takes out the first match only and leaves the object itself alive; an object that is not in the
// list changes nothing.
void RemoveFromList(qzlist<qzuniverse*>& components, const qzuniverse* object)
{
    for (uint64_t i = 0; i < components.GetCount(); ++i)
    {
        if (components[i] == object)
        {
            components.RemoveAt(i);
            return;
        }
    }
}

// The push only makes room; the loop then shifts from the back so that no entry is overwritten
// before it is copied. With [a, b] and x: [a, b, x], [a, b, b], [a, a, b], then [x, a, b].
void InsertAtFront(qzlist<qzuniverse*>& components, qzuniverse* object)
{
    components.PushBack(object);
    for (uint64_t i = components.GetCount() - 1; i > 0; --i)
    {
        components[i] = components[i - 1];
    }
    components[0] = object;
}

// The edited mass and centre of gravity moved into the fuselage: the rest of the model keeps its moment and the
// fuselage takes what the target needs. A fuselage loses at most half its mass.
void MoveIntoFuselage(modelinformation& information, overview& edit, rigidbody& fuselage, bool airplane,
                      qzlist<qzuniverse*>& components)
{
    const double totalMass = information.m_Mass;
    const qzvector3d centre = information.m_CentreOfGravity;
    const double m = fuselage.GetMass();
    const qzvector3d p = fuselage.GetR0();
    double delta = edit.GetTotalMass() - totalMass;
    // With a 300 kg fuselage in a 500 kg model and 300 kg asked for, delta is -200 and is held at
    // -150; the overview is corrected to 350 kg to match.
    if (delta < -m / 2.0)
    {
        delta = -m / 2.0;
        edit.SetTotalMass(totalMass - m / 2.0);
    }
    const double newMass = m + delta;
    fuselage.SetMass(newMass);
    // A fuselage without mass has no centre to move; it keeps its place.
    if (!(newMass > 0.0))
    {
        // The new mass is already set at this point. The negated test sends a NaN mass this way
        // too, before the division below.
        return;
    }
    const double target = totalMass + delta;
    // For an airplane the overview holds the distance behind the foremost wing station, so this
    // undoes SetOverviewTotals: station 1.0 and CG 0.3 give x = 0.7.
    const qzvector3d goal =
        airplane ? qzvector3d{information.m_ForemostWingStation - edit.GetCG(), edit.GetCGy(), edit.GetCGz()}
                 : qzvector3d{edit.GetCG(), edit.GetCGy(), edit.GetCGz()};
    // The moment of everything except the fuselage, which the edit must not change.
    const qzvector3d rest = qzbodymath_Subtract(qzbodymath_Scale(centre, totalMass), qzbodymath_Scale(p, m));
    // Along x, with 500 kg at 0.2 and a 300 kg fuselage at 0.5, rest is 100 - 150 = -50. For 600
    // kg at 0.15 the 400 kg fuselage needs (90 + 50) / 400 = 0.35.
    const qzvector3d moved = qzbodymath_Scale(qzbodymath_Subtract(qzbodymath_Scale(goal, target), rest), 1.0 / newMass);
    fuselage.SetR0(moved);
    if (airplane)
    {
        // What hangs on the fuselage keeps its place in the model while the body's centre moves.
        const qzvector3d shift = qzbodymath_Subtract(p, moved);
        // The shift is old centre minus new. If the centre goes from 0.5 to 0.35, the shift is
        // 0.15, and a point at offset 1.0 has to be at 1.15 to stay at 1.5 in the model.
        for (qzuniverse* component : components)
        {
            if (component != nullptr)
            {
                component->ShiftBodyOrigin(shift, &fuselage);
            }
        }
    }
}
} // namespace

// At most one of the two pointers is set, and null means that no edit is open; the session methods
// use the result as that flag.
overview* qzmodel::GetEditOverview() const
{
    return m_EditOverviewAirplane != nullptr ? m_EditOverviewAirplane : m_EditOverviewHelicopter;
}

// Either state may still be null after Renew, so each is tested before its capture; BeginEdit
// tests the same pointers before restoring from them.
void qzmodel::CaptureInitialStates()
{
    qzuniverse_state::Renew(m_InitialState, m_Components);
    qzuniverse_state::Renew(m_InitialMergedState, m_MergedBodies);
    if (m_InitialState != nullptr)
    {
        m_InitialState->Capture(0.0, m_Components);
    }
    if (m_InitialMergedState != nullptr)
    {
        m_InitialMergedState->Capture(0.0, m_MergedBodies);
    }
}

// Refreshes m_Information, which SetOverviewTotals and MoveIntoFuselage read afterwards. The edit
// methods call it while the overview is out of the list, so the sums cover only the model's own
// components.
void qzmodel::ComputeTotals()
{
    // Merged bodies are reported by the body system or chain that holds them.
    qzmodel_summary summary;
    Summarise(m_Components, summary);
    m_Information.m_Mass = summary.totalMass;
    m_Information.m_CameraNames = summary.cameraNames;
    m_Information.m_MassMoments = summary.moment;
    // The centre is moment over mass: 100 kg m over 500 kg gives 0.2 m. At or below the minimum
    // mass a default vector is used instead of dividing by almost nothing.
    m_Information.m_CentreOfGravity =
        summary.totalMass > kMinimumMass ? qzbodymath_Scale(summary.moment, 1.0 / summary.totalMass) : qzvector3d{};
    m_Information.m_ForemostWingStation = summary.foremostWingStation;
    if (m_Telemetry != nullptr)
    {
        m_Telemetry->SetSummary(summary.totalMass, m_Information.m_CentreOfGravity, m_Height);
    }
}

// A call while an edit is open returns at once; going on would overwrite the saved state that
// CancelEdit needs.
void qzmodel::BeginEdit()
{
    if (GetEditOverview() != nullptr)
    {
        return;
    }
    // The two edit states are created once and stay until Clear; later sessions capture into the
    // same objects.
    if (m_EditState == nullptr)
    {
        m_EditState = qzuniverse_state::Create(m_Components);
    }
    if (m_EditMergedState == nullptr)
    {
        m_EditMergedState = qzuniverse_state::Create(m_MergedBodies);
    }
    if (m_EditState != nullptr)
    {
        m_EditState->Capture(0.0, m_Components);
    }
    if (m_EditMergedState != nullptr)
    {
        m_EditMergedState->Capture(0.0, m_MergedBodies);
    }
    // Must follow the captures above, since it overwrites the running state they save.
    if (m_InitialState != nullptr)
    {
        m_InitialState->Restore(m_Components);
    }
    if (m_InitialMergedState != nullptr)
    {
        m_InitialMergedState->Restore(m_MergedBodies);
    }
    // No edit has changed the model before its first one.
    if (m_LoadedValues.IsEmpty())
    {
        m_LoadedValues.Capture(m_Components);
        m_LoadedValues.Capture(m_MergedBodies);
    }
    // Empty means that this session has had no revert yet; RevertEditToLoaded and CancelEdit both
    // test for that.
    m_EditValues.Clear();
    ComputeTotals();

    overview* edit = nullptr;
    if ((m_Information.m_Flags & modelinformation::kHelicopter) != 0)
    {
        m_EditOverviewHelicopter = qzmemory_Create<overview_helicopter>();
        m_EditOverviewAirplane = nullptr;
        edit = m_EditOverviewHelicopter;
    }
    else
    {
        m_EditOverviewAirplane = qzmemory_Create<overview>();
        m_EditOverviewHelicopter = nullptr;
        edit = m_EditOverviewAirplane;
    }
    // Without an overview both pointers are null, so revert and cancel do nothing and EndEdit
    // skips the fuselage step.
    if (edit == nullptr)
    {
        return;
    }
    SetOverviewTotals(*edit);
    // First in the list, so that the editor shows it first.
    InsertAtFront(m_Components, edit);
}

// Tells the two kinds apart by comparing addresses, so the overview must already be stored in its
// member. For an airplane, a station at 1.0 and a centre at 0.7 give a CG of 0.3.
void qzmodel::SetOverviewTotals(overview& edit) const
{
    const qzvector3d& centre = m_Information.m_CentreOfGravity;
    if (&edit == m_EditOverviewHelicopter)
    {
        edit.SetCG(centre.x, centre.y, centre.z);
    }
    else
    {
        // How far the centre of gravity lies behind the foremost leading edge.
        edit.SetCG(m_Information.m_ForemostWingStation - centre.x, centre.y, centre.z);
    }
    edit.SetTotalMass(m_Information.m_Mass);
}

bool qzmodel::RevertEditToLoaded()
{
    overview* edit = GetEditOverview();
    if (edit == nullptr)
    {
        return false;
    }
    // The overview is no part of the model: it sums the rest.
    RemoveFromList(m_Components, edit);
    // Only the first revert of a session captures; a second capture would replace the values that
    // CancelEdit puts back.
    if (m_EditValues.IsEmpty())
    {
        m_EditValues.Capture(m_Components);
        m_EditValues.Capture(m_MergedBodies);
    }
    m_LoadedValues.Restore();
    // Totals typed into the overview are dropped here: it is filled again from the restored
    // components.
    ComputeTotals();
    SetOverviewTotals(*edit);
    InsertAtFront(m_Components, edit);
    return true;
}

void qzmodel::CancelEdit()
{
    overview* edit = GetEditOverview();
    if (edit == nullptr)
    {
        return;
    }
    // The edit state was captured without the overview, so the list must be back in that form
    // before the restore below.
    RemoveFromList(m_Components, edit);
    qzmemory_Destroy(edit);
    m_EditOverviewAirplane = nullptr;
    m_EditOverviewHelicopter = nullptr;
    if (m_EditState != nullptr)
    {
        m_EditState->Restore(m_Components);
    }
    if (m_EditMergedState != nullptr)
    {
        m_EditMergedState->Restore(m_MergedBodies);
    }
    // A revert within the edit goes too.
    if (!m_EditValues.IsEmpty())
    {
        m_EditValues.Restore();
        m_EditValues.Clear();
        // Both the revert and the values put back here change what the totals are summed from.
        ComputeTotals();
    }
}

// The second half runs even when no edit is open: the components are initialised again and the
// initial states are captured anew.
void qzmodel::EndEdit()
{
    m_EditValues.Clear();
    overview* edit = GetEditOverview();
    if (edit != nullptr)
    {
        qzuniverse* named = FindComponent(qzstring("Fuselage"));
        // The type test guards the static_cast, because a component of any class could carry this
        // name.
        if (named != nullptr && named->GetObjectType().IsDerivedFrom(rigidbody::GetType()))
        {
            MoveIntoFuselage(m_Information, *edit, *static_cast<rigidbody*>(named), edit == m_EditOverviewAirplane,
                             m_Components);
        }
        else if (named != nullptr)
        {
            qzsysdebug::Debug(false, kModelEditModule, "WARNING:  Fuselage is not a rigid body, mass edit ignored\n");
        }
        RemoveFromList(m_Components, edit);
        qzmemory_Destroy(edit);
        m_EditOverviewAirplane = nullptr;
        m_EditOverviewHelicopter = nullptr;
    }

    // A pass of its own, so that every component has handled its changed properties before the
    // first one initialises.
    for (qzuniverse* component : m_Components)
    {
        if (component != nullptr)
        {
            component->PropertiesChanged();
        }
    }
    for (qzuniverse* component : m_Components)
    {
        if (component != nullptr)
        {
            component->Initialise();
            component->RegisterMessages(*this);
        }
    }
    // The rebuilt model is the state every later reset returns to.
    CaptureInitialStates();
}

// Appends to views without clearing it. The index is the camera's place in the summary's name
// list, so it follows component order.
void qzmodel::CollectCameraViews(qzlist<qzmodel_view, 4>& views)
{
    qzmodel_summary summary;
    Summarise(m_Components, summary);
    for (uint64_t i = 0; i < summary.cameraNames.GetCount(); ++i)
    {
        qzmodel_view view;
        view.index = i;
        view.nameHash = qzstringhash::FromString(summary.cameraNames[i]).value;
        views.PushBack(view);
    }
}

void qzmodel::Clear()
{
    // Links into other models first, while the components they name still live.
    qzmodel_RemoveLinks(this);
    m_SceneObjectIDs.Clear();

    // Only the pointers are dropped: an open edit's overview is in m_Components and is destroyed
    // with that list, so destroying it here as well would free it twice.
    m_EditOverviewAirplane = nullptr;
    m_EditOverviewHelicopter = nullptr;
    m_Telemetry = nullptr;
    m_CurrentComponent = nullptr;
    m_CurrentGraphics = nullptr;
    m_CurrentSound = nullptr;
    // The entries point at nodes and geometries that go below.
    m_DrawList.FreeAll();
    qzmodel_DeleteObjects(m_Components);
    qzmodel_DeleteObjects(m_MergedBodies);
    DeleteAll(m_VisualNodes);
    DeleteAll(m_Sounds);

    // The glider sounds go back to the sound system that made them, the second first.
    const qzmodel_services* services = qzmodel_services::Get();
    for (int i = 1; i >= 0; --i)
    {
        if (m_GliderSounds[i] != nullptr && services != nullptr)
        {
            services->DeleteSound(m_GliderSounds[i]);
        }
        // Nulled even when no sound service is installed to take the sound back.
        m_GliderSounds[i] = nullptr;
    }

    qzmemory_Destroy(m_AirData);
    m_AirData = nullptr;

    m_Information = modelinformation();
    m_Directory = qzstring();
    m_Name = qzstring();
    qzmodel_link::FreeList(m_ComponentLinks);
    qzmodel_link::FreeList(m_GraphicsLinks);
    qzmodel_link::FreeList(m_SoundLinks);
    qzmodel_link::FreeList(m_ControlsLinks);
    m_InputGraph.Clear();
    m_MessageNames.FreeAll();
    m_SceneObjectIDs.FreeAll();
    // Goes after the draw list and the visual nodes.
    qzmemory_Destroy(m_Geometry);
    m_Geometry = nullptr;
    m_LinkContext.ClearErrorText();
    m_LinkContext.ClearResolvers();

    m_LoadedValues.Clear();
    m_EditValues.Clear();
    qzuniverse_state::Delete(m_EditState);
    qzuniverse_state::Delete(m_EditMergedState);
    qzuniverse_state::Delete(m_InitialMergedState);
    qzuniverse_state::Delete(m_InitialState);
    m_EditState = m_EditMergedState = m_InitialMergedState = m_InitialState = nullptr;

    m_Components.FreeAll();
    m_MergedBodies.FreeAll();
    m_VisualNodes.FreeAll();
    m_Sounds.FreeAll();
    m_QueuedMessages.FreeAll();
    m_MessageBytes.FreeAll();
    // Swapped out rather than cleared, so that the bucket array goes too.
    std::unordered_map<uint32_t, qzmodel_messageentry>().swap(m_MessageReceivers);
}
