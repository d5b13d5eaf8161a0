#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "physics/bodies/bodysystem.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/swimmer.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_composites_testing.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "physics/visual/qzxglmesh.h"
#include "support/qztest_closedmesh.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_weldvertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace
{
// The composites and the mesh library's welder, installed as the program installs them, for one test.
class installed_composites
{
public:
    installed_composites()
    {
        qzmodel_composites::Set(&m_Composites);
        qzmodel_hullmesh::SetWelder(qzxgl_WeldHullMesh);
    }

    ~installed_composites()
    {
        qzmodel_composites::Set(nullptr);
        qzmodel_hullmesh::SetWelder(nullptr);
    }

    installed_composites(const installed_composites&) = delete;
    installed_composites& operator=(const installed_composites&) = delete;

private:
    qzmodel_bodycomposites m_Composites;
};

qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

using qzmodel_testing::Names;

// One component of a definition: class, Name and "<[tag][key][value]>" lines.
std::string Object(const std::string& type, const std::string& name, const std::string& properties = "")
{
    return "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n" + properties + ">\n";
}

std::string Property(const std::string& tag, const std::string& key, const std::string& value)
{
    return "<[" + tag + "][" + key + "][" + value + "]>\n";
}

std::string Body(const std::string& name, const std::string& r0, double mass = 1.0,
                 const std::string& lengths = "0.2 0.2 0.2")
{
    return Object("rigidbody", name,
                  Property("float64", "Mass", std::to_string(mass)) + Property("qzvector3d", "R0", r0) +
                      Property("qzvector3d", "InertiaLength", lengths));
}

std::string RigidJoint(const std::string& name, const std::string& body0, const std::string& body1, int rigid = 1)
{
    std::string properties = Property("string8", "Body0", body0) + Property("int32", "Rigid", std::to_string(rigid));
    if (!body1.empty())
    {
        properties += Property("string8", "Body1", body1);
    }
    return Object("jointlinear", name, properties);
}

std::string Hinge(const std::string& name, const std::string& body0, const std::string& body1,
                  const std::string& position, const std::string& axis = "0 0 1", const std::string& extra = "")
{
    return Object("jointmulti", name,
                  Property("string8", "Body0", body0) + Property("string8", "Body1", body1) +
                      Property("int32", "Type", "2") + Property("qzvector3d", "Position", position) +
                      Property("qzvector3d", "Axis", axis) + extra);
}

std::string Repeat(const std::string& value, int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
    {
        list += value + " ";
    }
    return list;
}

// A fuselage on the body Hull: n stations 0.5 m apart, 0.2 m wide and 0.3 m high.
std::string Fuselage(const std::string& name, int stations, bool hasSwimmer)
{
    std::string x;
    for (int i = 0; i < stations; ++i)
    {
        x += std::to_string(0.5 * i) + " ";
    }
    return Object("aerofuselage", name,
                  Property("string8", "Body", "Hull") + Property("list_float64", "StationX", x) +
                      Property("list_float64", "StationY", Repeat("0", stations)) +
                      Property("list_float64", "StationZ", Repeat("0.1", stations)) +
                      Property("list_float64", "StationWidth", Repeat("0.2", stations)) +
                      Property("list_float64", "StationHeight", Repeat("0.3", stations)) +
                      Property("bool", "HasSwimmer", hasSwimmer ? "true" : "false"));
}

// A wing on the body Hull, 0.3 m chord at every station.
std::string Wing(const std::string& name, const std::string& y, const std::string& z, bool noSplash)
{
    const int stations = int(std::count(y.begin(), y.end(), ' ')) + 1;
    return Object("aerowing", name,
                  Property("string8", "Body", "Hull") + Property("list_float64", "StationY", y) +
                      Property("list_float64", "StationZ", z) +
                      Property("list_float64", "StationLE", Repeat("0.2", stations)) +
                      Property("list_float64", "StationTE", Repeat("-0.1", stations)) +
                      Property("bool", "NoSplash", noSplash ? "true" : "false"));
}

// Reads the definition as the loader does, resolves its references and initialises every component, so the
// builders meet the model as it is when it is completed.
class loaded_model
{
public:
    explicit loaded_model(const std::string& components)
    {
        const std::string path = m_Folder.File("model.qzd");
        std::ofstream(path) << "<[file][][]\n<[section][dynamics][]\n" << components << ">\n>\n";
        m_Loaded = model.LoadDynamics(qzstring_path::ConstructFromChars(path.size(), path.c_str()));
        for (const qzmodel_link& link : model.GetComponentLinks())
        {
            model.LinkComponentProperty(link);
        }
        for (qzuniverse* component : model.GetComponents())
        {
            component->Initialise();
        }
    }

    bool IsLoaded() const { return m_Loaded; }

    qzuniverse* Find(const std::string& name) const { return model.FindComponent(Text(name)); }

    template <typename C> C* Find(const std::string& name) const { return qzuniverse_As<C>(Find(name)); }

    qzmodel model;

private:
    qztest_tempfolder m_Folder{"qzmodel_bodycomposites"};
    bool m_Loaded = false;
};

bool IsClosedAndConsistentlyWound(const qzxglmesh& mesh)
{
    const qzlist<uint32_t>& indices = mesh.face_indices_list;
    return qztest_IsClosedAndConsistent(indices.data, indices.count, mesh.point_list.count);
}

// Six times the enclosed volume: positive when the faces turn counter-clockwise seen from outside, so that the
// water pushes the hull up.
double SignedVolume(const qzxglmesh& mesh)
{
    const qzlist<uint32_t>& t = mesh.face_indices_list;
    double volume = 0.0;
    for (uint64_t i = 0; i + 2 < t.count; i += 3)
    {
        const qzvector3f& a = mesh.point_list[t[i]];
        const qzvector3f& b = mesh.point_list[t[i + 1]];
        const qzvector3f& c = mesh.point_list[t[i + 2]];
        volume += a.x * (double(b.y) * c.z - double(b.z) * c.y) + a.y * (double(b.z) * c.x - double(b.x) * c.z) +
                  a.z * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return volume;
}
} // namespace

TEST(qzmodel_bodycomposites, RigidJointsMergeIntoOneBodySystemPerGroup)
{
    struct Case
    {
        bool joinBC;
        std::string components; // names after building; body systems have no name
        int systems;
        int systemLinesOfOne; // "rigid body systems: 1 systems"
    };

    const Case cases[] = {
        {false, "E JAB JCD JX   ", 2, 1},
        {true, "E JAB JCD JX JBC  ", 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.joinBC);
        installed_composites installed;
        std::string definition = Body("A", "0 0 0") + Body("B", "1 0 0") + Body("C", "2 0 0") + Body("D", "3 0 0") +
                                 Body("E", "4 0 0") + RigidJoint("JAB", "A", "B") + RigidJoint("JCD", "C", "D") +
                                 RigidJoint("JX", "D", "E", 0); // not rigid: no part in any system
        if (c.joinBC)
        {
            definition += RigidJoint("JBC", "B", "C");
        }
        loaded_model loaded(definition);
        ASSERT_TRUE(loaded.IsLoaded());
        qzuniverse* bodyC = loaded.Find("C");
        qztest_logcapture log;
        loaded.model.BuildBodySystems();

        qzlist<qzuniverse*>& list = loaded.model.GetComponents();
        EXPECT_EQ(Names(list), c.components);
        EXPECT_EQ(Names(loaded.model.GetMergedBodies()), "A B C D ");
        int members = 0;
        for (uint64_t i = list.count - c.systems; i < list.count; ++i)
        {
            const bodysystem* system = qzuniverse_As<bodysystem>(list[i]);
            ASSERT_NE(system, nullptr);
            EXPECT_TRUE(system->IsAutoCreated());
            EXPECT_EQ(system->GetAirData(), loaded.model.GetAirData());
            members += system->GetMemberCount();
        }
        EXPECT_EQ(members, 4);
        // The merged bodies are still found by name, after the components.
        EXPECT_EQ(loaded.Find("C"), bodyC);
        EXPECT_TRUE(qzuniverse_As<rigidbody>(bodyC)->IsInBodySystem());
        EXPECT_FALSE(loaded.Find<rigidbody>("E")->IsInBodySystem());
        // One count line per group number, the group emptied by the merge included.
        EXPECT_EQ(log.Count(" systems\n"), 2) << log.GetText();
        EXPECT_EQ(log.Count("rigid body systems: 1 systems\n"), c.systemLinesOfOne);
        EXPECT_TRUE(log.Contains("    rigid body systems: B <-> C\n") == c.joinBC);
        EXPECT_FALSE(log.Contains("D <-> E"));
        EXPECT_EQ(log.Count("ERROR"), 0);
    }
}

TEST(qzmodel_bodycomposites, BodySystemTotalsFollowTheParallelAxisTheorem)
{
    installed_composites installed;
    loaded_model loaded(Body("A", "0 0 0", 2.0, "1 0.5 0.2") + Body("B", "1.5 0.6 0", 1.0, "0.4 0.4 0.4") +
                        RigidJoint("J", "A", "B"));
    ASSERT_TRUE(loaded.IsLoaded());
    qztest_logcapture log;
    loaded.model.BuildBodySystems();
    const bodysystem* system = qzuniverse_As<bodysystem>(loaded.model.GetComponents().Back());
    ASSERT_NE(system, nullptr);

    // Centre (0.5, 0.2, 0); offsets (-0.5, -0.2, 0) for A and (1, 0.4, 0) for B. Box inertias m/12 (b² + c²)
    // plus m (|d|² δ - d dᵀ) per member.
    EXPECT_DOUBLE_EQ(system->GetMass(), 3.0);
    EXPECT_NEAR(system->GetPosition().x, 0.5, 1e-12);
    EXPECT_NEAR(system->GetPosition().y, 0.2, 1e-12);
    EXPECT_NEAR(system->GetPosition().z, 0.0, 1e-12);
    // clang-format off
    const double expected[9] = {2.0 / 12 * 0.29 + 0.32 / 12 + 2.0 * 0.04 + 0.16, -0.6, 0.0,
                                -0.6, 2.0 / 12 * 1.04 + 0.32 / 12 + 2.0 * 0.25 + 1.0, 0.0,
                                0.0, 0.0, 2.0 / 12 * 1.25 + 0.32 / 12 + 2.0 * 0.29 + 1.16};
    // clang-format on
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(system->GetInertia().m[i], expected[i], 1e-12) << i;
    }
    EXPECT_TRUE(log.Contains("rigid body system 0: 2 bodies\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("rigid body system 0: 3.000 kg  at ( 0.500 0.200 0.000 )\n"));
    EXPECT_TRUE(log.Contains("rigid body system 0: ( 0.315 -0.600 0.000 )\n"));
    EXPECT_TRUE(log.Contains("rigid body system 0: ( -0.600 1.700 0.000 ) kg m2\n"));
    EXPECT_TRUE(log.Contains("rigid body system 0: ( 0.000 0.000 1.975 )\n"));
}

TEST(qzmodel_bodycomposites, MultibodyChainGrowsFromTheRoot)
{
    installed_composites installed;
    // B is turned a quarter round x (its y along the model's z), C a quarter round z (its x along the model's y),
    // so the joint frames differ and the order of the turns matters.
    loaded_model loaded(Body("A", "0 0 0") +
                        Object("rigidbody", "B",
                               Property("float64", "Mass", "1") + Property("qzvector3d", "R0", "1 0 0") +
                                   Property("qzmatrix3d", "B0", "1 0 0 0 0 1 0 -1 0")) +
                        Object("rigidbody", "C",
                               Property("float64", "Mass", "1") + Property("qzvector3d", "R0", "0 2 0") +
                                   Property("qzmatrix3d", "B0", "0 1 0 -1 0 0 0 0 1")) +
                        Hinge("J1", "A", "B", "0.5 0 0") +
                        Hinge("J2", "C", "B", "0.5 1 0", "0 0 1", Property("float64", "Kp", "7")));
    ASSERT_TRUE(loaded.IsLoaded());
    rigidbody* a = loaded.Find<rigidbody>("A");
    rigidbody* b = loaded.Find<rigidbody>("B");
    rigidbody* c = loaded.Find<rigidbody>("C");
    ASSERT_NE(c, nullptr);
    const qzmatrix3d bAxes = b->GetAxes();
    const qzmatrix3d cAxes = c->GetAxes();
    ASSERT_NEAR(bAxes.m[5], 1.0, 1e-12) << "B's orientation was not read";
    ASSERT_NEAR(cAxes.m[1], 1.0, 1e-12) << "C's orientation was not read";
    qztest_logcapture log;
    loaded.model.BuildMultibodyJoints(true);

    EXPECT_EQ(Names(loaded.model.GetComponents()), "J1 J2  ");
    EXPECT_EQ(Names(loaded.model.GetMergedBodies()), "A B C ");
    auto* chain = dynamic_cast<qzmultibody*>(loaded.model.GetComponents().Back());
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->IsAutoCreated());
    EXPECT_EQ(chain->GetAirData(), loaded.model.GetAirData());
    ASSERT_EQ(chain->GetBodyCount(), 3);
    EXPECT_EQ(chain->GetBody(0), a);
    EXPECT_EQ(chain->GetBody(1), b);
    EXPECT_EQ(chain->GetBody(2), c);
    EXPECT_EQ(chain->GetParent(1), 0);
    EXPECT_EQ(chain->GetParent(2), 1);
    auto* j1 = loaded.Find<jointmulti>("J1");
    auto* j2 = loaded.Find<jointmulti>("J2");
    EXPECT_EQ(chain->GetJoint(1), j1);
    EXPECT_EQ(chain->GetJoint(2), j2);
    EXPECT_EQ(j1->GetChain(), chain);
    EXPECT_EQ(j1->GetChainIndex(), 1u);
    EXPECT_EQ(j2->GetChainIndex(), 2u);
    EXPECT_EQ(chain->GetKp(2), 7.0);
    // J2's point (0.5, 1, 0) from B's centre, (-0.5, 1, 0), in B's frame; C's axis z unchanged by its turn.
    EXPECT_NEAR(chain->GetParentOffset(2).x, -0.5, 1e-12);
    EXPECT_NEAR(chain->GetParentOffset(2).y, 0.0, 1e-12);
    EXPECT_NEAR(chain->GetParentOffset(2).z, -1.0, 1e-12);
    EXPECT_NEAR(chain->GetAxis(2).z, 1.0, 1e-12);
    // The rotation from B's frame into C's at the load pose.
    const qzmatrix3d fixed = qzmultibody::MakeFixedRotation(bAxes, cAxes);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(chain->GetFixedRotation(2).m[i], fixed.m[i], 1e-12) << i;
    }
    // The merged bodies are still found by name.
    EXPECT_EQ(loaded.Find("B"), b);
    EXPECT_TRUE(log.Contains("    mbs joint 0 <- 1 B\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("    mbs joint 1 <- 2 C\n"));
    EXPECT_TRUE(log.Contains("    2 multibody joints / 1 components\n"));
    EXPECT_EQ(log.Count("ERROR"), 0);
}

TEST(qzmodel_bodycomposites, BuiltHingeSwingsAsAPendulum)
{
    installed_composites installed;
    constexpr double kLength = 1.0;  // m, hinge to bob
    constexpr double kAngle0 = 0.3;  // rad from the vertical
    constexpr double kPivot = 1.0e6; // kg: the pivot body barely moves
    const std::string bob =
        std::to_string(kLength * std::sin(kAngle0)) + " 0 " + std::to_string(-kLength * std::cos(kAngle0));
    loaded_model loaded(Body("Pivot", "0 0 0", kPivot, "1 1 1") + Body("Bob", bob, 1.0, "0.01 0.01 0.01") +
                        Hinge("J", "Pivot", "Bob", "0 0 0", "0 1 0"));
    ASSERT_TRUE(loaded.IsLoaded());
    loaded.model.BuildMultibodyJoints(false);
    auto* chain = dynamic_cast<qzmultibody*>(loaded.model.GetComponents().Back());
    ASSERT_NE(chain, nullptr);
    rigidbody* pivot = loaded.Find<rigidbody>("Pivot");
    rigidbody* bobBody = loaded.Find<rigidbody>("Bob");

    // The pivot is held up against the weight of both, so the bob swings about a point at rest.
    body_pusher holder;
    holder.m_Body = pivot;
    holder.m_Force = {0.0, 0.0, (kPivot + 1.0) * rigidbody::kGravity};
    body_stepper stepper;
    stepper.Add(chain);
    stepper.Add(&holder);
    stepper.Prepare();
    constexpr double kStep = 0.001; // s
    constexpr int kSteps = 300;
    for (int i = 0; i < kSteps; ++i)
    {
        stepper.Step(kStep);
    }

    const qzvector3d arm = qzbodymath_Subtract(bobBody->GetPosition(), pivot->GetPosition());
    EXPECT_NEAR(std::sqrt(qzbodymath_Dot(arm, arm)), kLength, 1e-3);
    EXPECT_NEAR(arm.y, 0.0, 1e-9);
    // Small swings: θ(t) = θ0 cos(ωt) with ω² = m g L / (m L² + I), I the bob's own inertia about the hinge axis.
    const double omega = std::sqrt(rigidbody::kGravity * kLength / (kLength * kLength + bobBody->GetInertia().m[4]));
    const double expected = kAngle0 * std::cos(omega * kStep * kSteps);
    EXPECT_NEAR(std::atan2(arm.x, -arm.z), expected, 0.01);
    EXPECT_FALSE(chain->HasSingularInertia());
}

TEST(qzmodel_bodycomposites, HullsFollowEveryOtherComponent)
{
    installed_composites installed;
    loaded_model loaded(Body("Hull", "0 0 0") + Body("Float", "0 0.5 0") + Fuselage("Fuselage", 2, false) +
                        Fuselage("Stub", 1, false) + Fuselage("Floats", 3, true) + Wing("Wing", "0 0.5", "0 0", false) +
                        Wing("Tail", "0 0.2 0.4", "0 0 0.1", true) +
                        Object("wheelhull", "Wheel",
                               Property("string8", "Body", "Hull") + Property("float64", "Radius", "0.5") +
                                   Property("qzvector3d", "R0", "0 0 0")) +
                        RigidJoint("Strut", "Hull", "Float"));
    ASSERT_TRUE(loaded.IsLoaded());
    rigidbody* hullBody = loaded.Find<rigidbody>("Hull");
    // The composites first, as the model is completed; the hulls come after them.
    loaded.model.BuildBodySystems();
    loaded.model.BuildMultibodyJoints(false);
    loaded.model.CreateHulls();
    EXPECT_EQ(Names(loaded.model.GetComponents()),
              "Fuselage Stub Floats Wing Tail Wheel Strut  FuselageHull WingHull TailHull WheelHull ");

    struct Expected
    {
        const char* name;
        uint64_t vertices;
        uint64_t triangles;
        bool report;
    };

    const Expected expected[] = {
        {"FuselageHull", 18, 32, false}, // eight per station and the two end centres
        {"WingHull", 8, 12, true},
        {"TailHull", 12, 20, false}, // NoSplash
        {"WheelHull", 8, 12, false},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const swimmer* hull = loaded.Find<swimmer>(e.name);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->GetBody(), hullBody);
        EXPECT_TRUE(hull->IsAutoCreated());
        EXPECT_EQ(hull->GetAirData(), loaded.model.GetAirData());
        EXPECT_EQ(hull->GetHullMesh().point_list.count, e.vertices);
        EXPECT_EQ(hull->GetHullMesh().face_indices_list.count, 3 * e.triangles);
        EXPECT_EQ(hull->GetReportFlag(), e.report);
        EXPECT_TRUE(IsClosedAndConsistentlyWound(hull->GetHullMesh()));
        EXPECT_GT(SignedVolume(hull->GetHullMesh()), 0.0); // the fixture's fuselage is listed tail first
    }

    // The wheel's box: 0.7071 r across x and z, half that across y, around R0, in float32.
    const qzlist<qzvector3f>& box = loaded.Find<swimmer>("WheelHull")->GetHullMesh().point_list;
    qzvector3f low{1e9f, 1e9f, 1e9f};
    qzvector3f high{-1e9f, -1e9f, -1e9f};
    for (const qzvector3f& p : box)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    EXPECT_FLOAT_EQ(low.x, -0.35355f);
    EXPECT_FLOAT_EQ(low.y, -0.176775f);
    EXPECT_FLOAT_EQ(low.z, -0.35355f);
    EXPECT_FLOAT_EQ(high.x, 0.35355f);
    EXPECT_FLOAT_EQ(high.y, 0.176775f);
    EXPECT_FLOAT_EQ(high.z, 0.35355f);
}

TEST(qzmodel_bodycomposites, FaultyJoinsAreReportedAndLeftOut)
{
    struct Case
    {
        const char* name;
        std::string definition;
        std::string error;
        uint64_t merged;
    };

    std::string manyGroups;
    for (int i = 0; i < 33; ++i)
    {
        const std::string n = std::to_string(i);
        manyGroups += Body("P" + n, "0 0 0") + Body("Q" + n, "1 0 0") + RigidJoint("J" + n, "P" + n, "Q" + n);
    }
    std::string bigGroup = Body("Root", "0 0 0");
    for (int i = 0; i < 32; ++i)
    {
        const std::string n = std::to_string(i);
        bigGroup += Body("B" + n, "1 0 0") + RigidJoint("K" + n, "Root", "B" + n);
    }
    const Case cases[] = {
        {"rigid joint without Body1", Body("A", "0 0 0") + RigidJoint("Loose", "A", ""),
         "(joint 'Loose' has no body)\n", 0},
        {"hinge without Body0", Body("A", "0 0 0") + Object("jointmulti", "Loose", Property("string8", "Body1", "A")),
         "(joint 'Loose' has no body)\n", 0},
        {"closed loop of hinges",
         Body("A", "0 0 0") + Body("B", "1 0 0") + Body("C", "0 1 0") + Hinge("H1", "A", "B", "0.5 0 0") +
             Hinge("H2", "B", "C", "0.5 0.5 0") + Hinge("H3", "C", "A", "0 0.5 0"),
         "(multibody group 1 cannot be ordered)\n", 0},
        {"thirty-three rigid groups", manyGroups, "(too many rigid body systems: joint 'J32' left out)\n", 64},
        {"thirty-three bodies in one rigid group", bigGroup, "(too many bodies in rigid body system 0)\n", 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        installed_composites installed;
        loaded_model loaded(c.definition);
        ASSERT_TRUE(loaded.IsLoaded());
        const uint64_t before = loaded.model.GetComponents().count;
        qztest_logcapture log;
        loaded.model.BuildBodySystems();
        loaded.model.BuildMultibodyJoints(false);
        EXPECT_EQ(log.Count(c.error), 1) << log.GetText();
        EXPECT_EQ(log.Count("ERROR"), 1);
        EXPECT_EQ(loaded.model.GetMergedBodies().count, c.merged);
        // What was left out stays a free component: nothing is lost.
        uint64_t composites = 0;
        for (qzuniverse* component : loaded.model.GetComponents())
        {
            composites += component->IsAutoCreated() ? 1 : 0;
        }
        EXPECT_EQ(loaded.model.GetComponents().count + c.merged, before + composites);
    }
}

TEST(qzmodel_bodycomposites, HingeOntoABodySystemMemberBuildsNoChain)
{
    struct Case
    {
        const char* name;
        std::string hinge;
    };

    // B belongs to the body system, whether the hinge would make it the chain's second body or its root.
    const Case cases[] = {
        {"member as child", Hinge("H", "A", "B", "0.5 0 0")},
        {"member as root", Hinge("H", "B", "A", "0.5 0 0")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        installed_composites installed;
        loaded_model loaded(Body("A", "0 0 0") + Body("B", "1 0 0") + Body("C", "2 0 0") + RigidJoint("JBC", "B", "C") +
                            c.hinge);
        ASSERT_TRUE(loaded.IsLoaded());
        rigidbody* a = loaded.Find<rigidbody>("A");
        qztest_logcapture log;
        loaded.model.BuildBodySystems();
        loaded.model.BuildMultibodyJoints(true);

        EXPECT_EQ(log.Count("(body 'B' of multibody group 1 is already in a rigid body system)\n"), 1) << log.GetText();
        EXPECT_EQ(log.Count("ERROR"), 1);
        // A stays a free component, the body system keeps B and C, and no chain is made.
        EXPECT_EQ(Names(loaded.model.GetComponents()), "A JBC H  ");
        EXPECT_EQ(Names(loaded.model.GetMergedBodies()), "B C ");
        ASSERT_NE(qzuniverse_As<bodysystem>(loaded.model.GetComponents().Back()), nullptr);
        EXPECT_EQ(qzuniverse_As<bodysystem>(loaded.model.GetComponents().Back())->GetMemberCount(), 2);
        EXPECT_FALSE(a->IsInBodySystem());
        const jointmulti* hinge = loaded.Find<jointmulti>("H");
        EXPECT_EQ(hinge->GetChain(), nullptr);
        EXPECT_EQ(hinge->GetChainIndex(), 0u);
    }
}

TEST(qzmodel_bodycomposites, WingStationWithoutSpanDirectionStaysFinite)
{
    installed_composites installed;
    // The first two stations coincide: the root section has no span direction, so it gets no thickness and
    // welds to a line, while the rest of the wing keeps its wedge.
    loaded_model loaded(Body("Hull", "0 0 0") + Wing("Odd", "0 0 0.5", "0 0 0", false) +
                        Wing("Flat", "0.3 0.3", "0 0", false));
    ASSERT_TRUE(loaded.IsLoaded());
    qztest_logcapture log;
    loaded.model.CreateHulls();
    const swimmer* hull = loaded.Find<swimmer>("OddHull");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetHullMesh().point_list.count, 10u);
    for (const qzvector3f& p : hull->GetHullMesh().point_list)
    {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // A wing with no span at all welds to no surface: no hull rather than an empty one.
    EXPECT_EQ(loaded.Find("FlatHull"), nullptr);
    EXPECT_TRUE(log.Contains("(hull 'FlatHull' has no triangles)\n")) << log.GetText();
}
