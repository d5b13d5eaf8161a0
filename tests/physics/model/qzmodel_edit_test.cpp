/*
 * Follows a model through totals, editing, reset, camera collection and clearing. Helpers build
 * small models from rigid bodies, point masses and a reporting component whose counters show which
 * callbacks ran. BeginEdit puts an overview component in the model, the tests change its mass or
 * centre of gravity, and EndEdit applies the change to the component named Fuselage while
 * CancelEdit drops it. State snapshots compared bit for bit show what an edit or a reset has left
 * behind.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/overview.h"
#include "physics/model/overview_helicopter.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/model/qzmodel_view.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzgraphics.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A component that reports a wing station or a camera to the model's totals.
class qzmodel_editpart : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzmodel_editpart, qzuniverse, "qzmodel_editpart");

    // Called while the model gathers its totals. Every part offers its station, so the default of
    // -1000 matters only where no other part lies further forward.
    void AccumulateSummary(qzmodel_summary& summary) override
    {
        summary.RaiseForemostWingStation(station);
        if (camera)
        {
            summary.cameraNames.PushBack(GetName());
        }
    }

    void Initialise() override { ++initialised; }

    // Registers one message under the part's own name, which accounts for one entry in the message
    // count checked further down.
    void RegisterMessages(qzmodel& model) override { model.GetMessageID(GetName()); }

    void PropertiesChanged() override { ++changed; }

    double station = -1000.0; // m
    bool camera = false;
    int initialised = 0;
    int changed = 0;
};

void qzmodel_editpart::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(qzmodel_editpart);

namespace
{
// Creates the component with the library's allocator, names it and hands it to the model, which
// frees it when cleared. It does not call Initialise, so a part's counter starts at 0 and shows
// later calls by the model.
template <typename T> T* Add(qzmodel& model, const char* name)
{
    T* component = qzmemory_Create<T>();
    component->SetName(qzstring::ConstructFromChars(64, name));
    model.AppendComponent({&component->GetObjectType(), component});
    return component;
}

rigidbody* AddRigidBody(qzmodel& model, const char* name, double mass, const qzvector3d& r0)
{
    rigidbody* body = Add<rigidbody>(model, name);
    body->SetMass(mass);
    body->SetR0(r0);
    // Runs after mass and R0 are set, so the body starts from the values given.
    body->Initialise();
    return body;
}

pointmass* AddMass(qzmodel& model, const char* name, double mass, const qzvector3d& r0)
{
    pointmass* point = Add<pointmass>(model, name);
    point->SetMass(mass);
    point->SetR0(r0);
    point->Initialise();
    return point;
}

// The current states of a list, captured into a fresh snapshot.
struct states
{
    explicit states(qzlist<qzuniverse*>& list)
        : snapshot(list)
    {
        // The constructor above is given the list to lay the snapshot out; the values are read
        // here, so each states object is a picture of the moment it was made.
        snapshot.Capture(0.0, list);
    }

    bool operator==(const states& other) const
    {
        return Same(snapshot.values, other.snapshot.values) && Same(snapshot.bytes, other.snapshot.bytes);
    }

    // Bit for bit; empty arrays hold no storage.
    template <typename T> static bool Same(const qzlist<T>& a, const qzlist<T>& b)
    {
        // A byte comparison is stricter than ==: 0.0 and -0.0 differ, while a NaN equals an
        // identical NaN. The count test comes first, so memcmp is not called for empty arrays.
        return a.count == b.count && (a.count == 0 || std::memcmp(a.data, b.data, a.count * sizeof(T)) == 0);
    }

    qzuniverse_state snapshot;
};

// The editor's cancel step: the overview goes and the edit snapshots come back.
void ExpectEditVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    // A tolerance of 0.0 asks for exact equality.
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}
} // namespace

TEST(qzmodel, TotalsSumTheComponentsAndFeedTheTelemetry)
{
    qzmodel model;
    AddRigidBody(model, "Fuselage", 2.0, {0.5, 0.0, 0.2});
    AddMass(model, "Battery", 2.0, {0.5, 0.0, -0.2});
    Add<qzmodel_editpart>(model, "Wing")->station = 0.6;
    Add<qzmodel_editpart>(model, "Tail")->station = -0.4;
    auto* hub = Add<telemetry>(model, "Telemetry");
    // Set before ComputeTotals, because that call passes the totals on to the telemetry.
    model.SetTelemetry(hub);
    model.ComputeTotals();
    const modelinformation& information = model.GetInformation();
    // Mass 2 + 2 = 4. The centre has x = (2 × 0.5 + 2 × 0.5) / 4 = 0.5, and the z parts 0.4 and
    // -0.4 cancel. The moments are mass times centre, so x gives 2.
    EXPECT_EQ(information.m_Mass, 4.0);
    ExpectEditVector(information.m_CentreOfGravity, {0.5, 0.0, 0.0});
    ExpectEditVector(information.m_MassMoments, {2.0, 0.0, 0.0});
    // The larger of 0.6 and -0.4.
    EXPECT_EQ(information.m_ForemostWingStation, 0.6);
    EXPECT_EQ(hub->GetTotalMass(), 4.0);
    ExpectEditVector(hub->GetCentreOfGravity(), {0.5, 0.0, 0.0});
    EXPECT_EQ(hub->GetWingspan(), model.GetHeight()); // the bounding box's height

    model.BeginEdit();
    overview* edit = model.GetEditOverview();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(&edit->GetObjectType(), &overview::GetType());
    // The overview goes in at the front, so while an edit is open the other components sit one
    // index higher.
    EXPECT_EQ(model.GetComponents()[0], edit);
    EXPECT_EQ(edit->GetName(), qzstring("Summary"));
    EXPECT_EQ(edit->GetTotalMass(), 4.0);
    // For an airplane overview the figure is the distance from the foremost wing station back to
    // the centre: 0.6 - 0.5 = 0.1. The tolerance covers binary rounding of 0.6.
    EXPECT_NEAR(edit->GetCG(), 0.1, 1e-15);
    EXPECT_EQ(edit->GetWingspan(), 1.0);
    model.EndEdit();
    EXPECT_EQ(model.GetEditOverview(), nullptr);
}

TEST(qzmodel, TotalsWithoutMassLeaveTheCentreAtTheOrigin)
{
    qzmodel model;
    Add<qzmodel_editpart>(model, "Wing");
    model.ComputeTotals();
    EXPECT_EQ(model.GetInformation().m_Mass, 0.0);
    // With a total mass of zero there is nothing to divide by, and the centre has to be exactly
    // zero, not NaN.
    ExpectEditVector(model.GetInformation().m_CentreOfGravity, {0.0, 0.0, 0.0}, 0.0);
    EXPECT_EQ(model.GetInformation().m_ForemostWingStation, -1000.0);
}

TEST(qzmodel, AFuselageLosesAtMostHalfItsMass)
{
    qzmodel model;
    rigidbody* fuselage = AddRigidBody(model, "Fuselage", 2.0, {0.5, 0.0, 0.0});
    AddMass(model, "Battery", 2.0, {0.5, 0.0, 0.0});
    Add<qzmodel_editpart>(model, "Wing")->station = 0.6;
    model.CaptureInitialStates();
    model.BeginEdit();
    model.GetEditOverview()->SetTotalMass(2.5);
    model.EndEdit();
    // Going from 4.0 to 2.5 asks the fuselage to lose 1.5 and end at 0.5. The loss stops at half
    // its mass, so it keeps 1.0 and the model weighs 1.0 + 2.0 = 3.0, not the 2.5 asked for.
    EXPECT_EQ(fuselage->GetMass(), 1.0);
    model.ComputeTotals();
    EXPECT_EQ(model.GetInformation().m_Mass, 3.0);
    // The centre asked for stays where it was.
    EXPECT_NEAR(model.GetInformation().m_CentreOfGravity.x, 0.5, 1e-12);
}

TEST(qzmodel, AddedMassKeepsTheCentreOfGravity)
{
    for (const uint32_t flags : {modelinformation::kAirplane, modelinformation::kHelicopter})
    {
        SCOPED_TRACE(flags);
        qzmodel model;
        // Set before BeginEdit, which picks the overview class from these flags.
        model.GetInformation().m_Flags = flags;
        rigidbody* fuselage = AddRigidBody(model, "Fuselage", 2.0, {0.2, 0.1, 0.3});
        AddMass(model, "Battery", 1.5, {0.8, -0.1, 0.1});
        Add<qzmodel_editpart>(model, "Wing")->station = 0.9;
        model.CaptureInitialStates();
        model.ComputeTotals();
        // A copy, not a reference, since the second ComputeTotals overwrites the information
        // record.
        const qzvector3d before = model.GetInformation().m_CentreOfGravity;

        model.BeginEdit();
        overview* edit = model.GetEditOverview();
        ASSERT_NE(edit, nullptr);
        const bool helicopter = flags == modelinformation::kHelicopter;
        EXPECT_EQ(&edit->GetObjectType(), helicopter ? &overview_helicopter::GetType() : &overview::GetType());
        // The two overviews measure differently. Here before.x is (2 × 0.2 + 1.5 × 0.8) / 3.5,
        // about 0.457: the helicopter shows that value, the airplane 0.9 less it, about 0.443.
        EXPECT_NEAR(edit->GetCG(), helicopter ? before.x : 0.9 - before.x, 1e-15);
        edit->SetTotalMass(edit->GetTotalMass() + 1.0);
        model.EndEdit();

        // The fuselage takes the whole extra 1.0. For the centre to stay put it must also move:
        // its x becomes (4.5 × 0.457 - 1.2) / 3, about 0.286 instead of 0.2.
        EXPECT_EQ(fuselage->GetMass(), 3.0);
        model.ComputeTotals();
        EXPECT_EQ(model.GetInformation().m_Mass, 4.5);
        ExpectEditVector(model.GetInformation().m_CentreOfGravity, before);
    }
}

TEST(qzmodel, AMovedCentreOfGravityMovesTheFuselage)
{
    qzmodel model;
    model.GetInformation().m_Flags = modelinformation::kHelicopter;
    rigidbody* fuselage = AddRigidBody(model, "Fuselage", 1.0, {0.0, 0.0, 0.0});
    AddMass(model, "Battery", 1.0, {1.0, 0.0, 0.0});
    model.CaptureInitialStates();
    model.BeginEdit();
    // The helicopter overview takes x as a plain model coordinate, so no wing station is needed in
    // this model.
    model.GetEditOverview()->SetCG(0.25, 0.5, -0.5);
    model.EndEdit();
    // The model's moment 2 × (0.25, 0.5, -0.5) less the battery's (1, 0, 0).
    ExpectEditVector(fuselage->GetR0(), {-0.5, 1.0, -1.0});
    model.ComputeTotals();
    ExpectEditVector(model.GetInformation().m_CentreOfGravity, {0.25, 0.5, -0.5});
}

TEST(qzmodel, CancelledEditLeavesEveryStateAsItWas)
{
    qzmodel model;
    AddRigidBody(model, "Fuselage", 2.0, {0.5, 0.0, 0.0});
    auto* merged = qzmemory_Create<pointmass>();
    merged->SetMass(1.0);
    merged->Initialise();
    // This body is in the merged list only, not among the components, so it needs its own snapshot
    // and comparison.
    model.GetMergedBodies().PushBack(merged);
    model.CaptureInitialStates();
    // Moves the current state away from the captured initial one. Without it, the check that an
    // open edit shows something else could not succeed.
    model.SetVelocity({1.0, 2.0, 3.0}, {0.1, 0.2, 0.3});
    const states components(model.GetComponents());
    const states bodies(model.GetMergedBodies());

    model.BeginEdit();
    EXPECT_FALSE(states(model.GetMergedBodies()) == bodies); // the edit shows the initial state
    // Counted while the overview is present, so one less is the model's own count.
    const uint64_t withOverview = model.GetComponents().GetCount();
    model.CancelEdit();
    EXPECT_EQ(model.GetEditOverview(), nullptr);
    EXPECT_EQ(model.GetComponents().GetCount(), withOverview - 1);
    EXPECT_TRUE(states(model.GetComponents()) == components);
    EXPECT_TRUE(states(model.GetMergedBodies()) == bodies);
    // A cancelled edit leaves nothing open: the next one begins with its own overview, and a second cancel
    // does nothing.
    model.BeginEdit();
    EXPECT_NE(model.GetEditOverview(), nullptr);
    EXPECT_EQ(model.GetComponents().GetCount(), withOverview);
    model.CancelEdit();
    model.CancelEdit();
    EXPECT_EQ(model.GetComponents().GetCount(), withOverview - 1);
}

TEST(qzmodel, ClosedEditBecomesTheStateAResetReturnsTo)
{
    qzmodel model;
    rigidbody* fuselage = AddRigidBody(model, "Fuselage", 2.0, {0.5, 0.0, 0.0});
    AddMass(model, "Battery", 2.0, {0.0, 0.0, 0.0});
    auto* part = Add<qzmodel_editpart>(model, "Wing");
    model.CaptureInitialStates();
    // Gives the model a motion before the edit, so that the edit does not simply start from the
    // captured state.
    model.SetVelocity({1.0, 0.0, 0.0}, {});

    model.BeginEdit();
    model.GetEditOverview()->SetTotalMass(5.0);
    model.EndEdit();
    // Add never initialises the part, so both counts of 1 come from the edit: one rebuild and one
    // change notice, neither repeated.
    EXPECT_EQ(part->changed, 1);
    EXPECT_EQ(part->initialised, 1);
    EXPECT_EQ(model.GetMessageNames().GetCount(), 6u); // the bodies' three and two, the part's own
    // The total goes from 4 to 5, and the fuselage takes the difference: 2 + 1 = 3.
    EXPECT_EQ(fuselage->GetMass(), 3.0);
    const states rebuilt(model.GetComponents());
    // Capturing twice with nothing in between must give equal snapshots; otherwise the comparisons
    // below would prove nothing.
    EXPECT_TRUE(states(*const_cast<qzlist<qzuniverse*>*>(&model.GetComponents())) == rebuilt);

    model.SetVelocity({4.0, 0.0, 0.0}, {});
    EXPECT_FALSE(states(model.GetComponents()) == rebuilt);
    model.Reset({}, qzmatrix3d{});
    // The reset returns to the state left by EndEdit and not to the capture made before the edit,
    // so the new mass of 3.0 survives as well.
    EXPECT_TRUE(states(model.GetComponents()) == rebuilt);
    EXPECT_EQ(fuselage->GetMass(), 3.0);
}

TEST(qzmodel, EditWithoutARigidFuselageOnlyRebuilds)
{
    // Both cases hold a point mass. Under the name Fuselage it is found but is of the wrong class,
    // which brings the warning; under the name Body no fuselage is found and the log stays quiet.
    for (const char* name : {"Fuselage", "Body"})
    {
        SCOPED_TRACE(name);
        qzmodel model;
        pointmass* point = AddMass(model, name, 2.0, {0.5, 0.0, 0.0});
        auto* part = Add<qzmodel_editpart>(model, "Wing");
        model.CaptureInitialStates();
        model.BeginEdit();
        model.GetEditOverview()->SetTotalMass(9.0);
        // Starts capturing just before EndEdit, so the count covers messages from that call on.
        qztest_logcapture log;
        model.EndEdit();
        EXPECT_EQ(log.Count("WARNING:  Fuselage is not a rigid body, mass edit ignored\n"),
                  std::string(name) == "Fuselage" ? 1 : 0);
        EXPECT_EQ(point->GetMass(), 2.0);
        EXPECT_EQ(model.GetEditOverview(), nullptr);
        EXPECT_EQ(model.GetComponents().GetCount(), 2u);
        EXPECT_EQ(part->initialised, 1);
    }
}

TEST(qzmodel, CollectsOneViewPerCamera)
{
    qzmodel model;
    Add<qzmodel_editpart>(model, "Chase")->camera = true;
    Add<qzmodel_editpart>(model, "Wing");
    Add<qzmodel_editpart>(model, "Cockpit")->camera = true;
    Add<qzmodel_editpart>(model, "Tail")->camera = true;
    qzlist<qzmodel_view, 4> views;
    model.CollectCameraViews(views);
    ASSERT_EQ(views.GetCount(), 3u);
    const char* names[] = {"Chase", "Cockpit", "Tail"};
    for (uint64_t i = 0; i < 3; ++i)
    {
        // The index counts cameras, not components: Cockpit is the third component but the second
        // view, so it gets index 1.
        EXPECT_EQ(views[i].index, i);
        EXPECT_EQ(views[i].nameHash, qzstringhash::FromBytes(names[i], std::strlen(names[i])).value);
        EXPECT_EQ(views[i].enabled, 1);
        EXPECT_EQ(views[i].pairs[2][1], 1.0);
        EXPECT_EQ(views[i].pairs[5][0], 1.0);
        EXPECT_EQ(views[i].closing, 0);
    }
}

TEST(qzmodel, ClearFreesEverythingTheModelBuilt)
{
    const auto build = [](qzmodel& model)
    {
        model.SetModelID(3);
        AddRigidBody(model, "Fuselage", 2.0, {0.5, 0.0, 0.0});
        AddMass(model, "Battery", 2.0, {});
        model.GetMergedBodies().PushBack(qzmemory_Create<pointmass>());
        model.AppendGraphics({&qzgraphics::GetType(), qzmemory_Create<qzgraphics>()});
        model.AppendSound({&qzsound::GetType(), qzmemory_Create<qzsound>()});
        model.GetMessageID(qzstring("A rather long message name of more than thirty-two units"));
        const uint8_t payload[40] = {};
        model.QueueMessage(model.GetMessageID(qzstring("Fuselage.R")), sizeof(payload), payload);
        model.DeliverMessages();
        // Queued after delivery, so it is still waiting when the model is cleared. The first
        // message has already gone through by then, so both paths are covered.
        model.QueueMessage(5, sizeof(payload), payload);
        model.CaptureInitialStates();
        // The edit is left open on purpose, so clearing must also release the overview and the
        // edit's snapshots.
        model.BeginEdit();
    };
    {
        qzmodel warm; // type records, the id pool's free list and the log grow once and live on
        build(warm);
    }
    // Read after the warm-up model is destroyed, so the baseline holds the lasting allocations but
    // none of a model's own.
    const int64_t blocks = qzmemory_GetLiveBlocks();
    {
        qzmodel model;
        build(model);
        model.Clear();
        // Checked while the model is still alive, so the credit goes to Clear and not to the
        // destructor.
        EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
        EXPECT_EQ(model.GetAirData(), nullptr);
        EXPECT_TRUE(model.GetComponents().IsEmpty());
        EXPECT_EQ(model.GetEditOverview(), nullptr);
        EXPECT_EQ(model.GetInitialState(), nullptr);
    } // the destructor clears an empty model once more
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
}
