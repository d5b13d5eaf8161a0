/*
 * Checks the two rotor nodes, propellergraphics and propellerbladegraphics, along their whole path
 * from message to draw. Angle, speed and damage arrive through HandleMessage; UpdateTransform
 * turns them into a drawn angle, a fade or fold factor and a world matrix; BeforeDraw and the
 * shader callbacks then copy the results into uniform buffers. Expected points come from a
 * separate Rodrigues rotation, so an error in the node's matrix code is not repeated in the test.
 * Where matrices are compared with it or shaders are checked, AfterLoading and SetUp run first,
 * because axes are normalised and shaders assigned by then.
 */
#include "core/memory/qzmemory.h"
#include "core/qzcamera_insideview.h"
#include "core/types/qzmemberbase.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/rotors/propellerbladegraphics.h"
#include "graphics/rotors/propellergraphics.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

namespace
{
// The values are free as long as the three ids differ from each other, from the body's 11 and 12
// and from the 999 that a node must refuse.
constexpr uint32_t kAngleID = 301;
constexpr uint32_t kSpeedID = 302;
constexpr uint32_t kDamageID = 303;
constexpr double kPropellerPi = std::numbers::pi;
constexpr double kPropellerNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns whether the node took the message. A size below eight announces a truncated payload,
// although the full double is still behind the pointer; the pointer is to a parameter and is good
// for the length of this call alone.
bool SendPropeller(qzgraphics& node, uint32_t id, double value, uint32_t size = sizeof(double))
{
    return node.HandleMessage({id, &value, size});
}

template <typename Node> void SetIDs(Node& node)
{
    node.m_AngleID.id = kAngleID;
    node.m_RotationSpeedID.id = kSpeedID;
    node.m_DamageID.id = kDamageID;
}

// Column-major: m[0] to m[2] are the image of the x axis and m[12] to m[14] the translation. The
// bottom row is ignored, so this suits affine matrices.
qzvector3d PropellerApply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

qzvector3d PropellerSub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double PropellerDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d PropellerCross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rodrigues: p turned by angle about the unit axis through pivot, right-handed.
qzvector3d PropellerRodrigues(const qzvector3d& p, const qzvector3d& axis, const qzvector3d& pivot, double angle)
{
    // The axis has to be of unit length, because it is used unscaled in the cross and the dot
    // product; callers pass unit vectors.
    const qzvector3d v = PropellerSub(p, pivot);
    const qzvector3d k = PropellerCross(axis, v);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // This is the share of v along the axis that v × cos takes away. At angle 0 the cosine is 1, d
    // and the sine are 0, and p comes back unchanged.
    const double d = PropellerDot(axis, v) * (1.0 - c);
    return {pivot.x + v.x * c + k.x * s + axis.x * d, pivot.y + v.y * c + k.y * s + axis.y * d,
            pivot.z + v.z * c + k.z * s + axis.z * d};
}

void ExpectPropellerPoint(const qzvector3d& got, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// Component n of a vector uniform lies 4 × n bytes after the uniform's offset, so index 0,
// component 3 reads the scaling 12 bytes in. The value is whatever the last callback wrote, so
// PropellerCallback has to come first.
float PropellerUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

bool PropellerCallback(qzxglshader& shader)
{
    // The cast is unchecked, so the shader must really be a qzxglshader_withcallback, as the
    // colour shaders tested here are.
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

std::string PropellerShaderName(const qzxglshader* shader)
{
    // A patch without a shader in a slot reads as "-", which lets the table of expected names
    // state a gap, as for the disc's depth slot.
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

// "Key:type:flags " for each own property, in registration order.
std::string PropellerProperties(const qztype& type)
{
    std::string out;
    for (const qzmemberbase* member : type.GetMembers())
    {
        const qzstring_u8 typeName = member->GetTypeName();
        out += std::string(member->GetName().text, member->GetName().length) + ":" +
               std::string(typeName.GetData(), typeName.GetLength());
        if (member->GetFlags() != 0)
        {
            char flags[16];
            std::snprintf(flags, sizeof(flags), ":%x", unsigned(member->GetFlags()));
            out += flags;
        }
        out += " ";
    }
    return out;
}

qzcamera_insideview Outside()
{
    return qzcamera_insideview{};
}
} // namespace

// Definition texts address a property by type and key, so a changed key, type, flag or position
// shows up as a changed string here. Both classes derive directly from graphics_body and register
// the id, axis and pivot properties as their own.
TEST(propellergraphics, PropertiesInOrderWithFlagsAndDefaults)
{
    EXPECT_EQ(PropellerProperties(qztype::Get<propellergraphics>()),
              "AngleID:qzmessagepumpid:2000000 RotationSpeedID:qzmessagepumpid:2000000 "
              "DamageID:qzmessagepumpid:2000000 Axis:vector3_float64 Pivot:vector3_float64 BladeNumber:uint32 "
              "GeometryBlurred:pointer_list_qzxglgeometry:40000 GeometryDisk:pointer_list_qzxglgeometry:40000 "
              "Radius:float64 BladePitch:float64 RotationSpeedFade:float64 NumberStops:uint32 "
              "InputTransform:qzgetinput<qzmatrix4d>:4000000 ");
    EXPECT_EQ(PropellerProperties(qztype::Get<propellerbladegraphics>()),
              "AngleID:qzmessagepumpid:2000000 RotationSpeedID:qzmessagepumpid:2000000 "
              "DamageID:qzmessagepumpid:2000000 Axis:vector3_float64 Pivot:vector3_float64 "
              "FoldingAxis:vector3_float64 FoldingPivot:vector3_float64 FoldingAngle:float64 Radius:float64 "
              "BladePitch:float64 RotationSpeedFade:float64 ");
    for (const qztype* type : {&qztype::Get<propellergraphics>(), &qztype::Get<propellerbladegraphics>()})
    {
        ASSERT_EQ(type->GetBases().GetCount(), 1u);
        EXPECT_EQ(type->GetBases()[0], &qztype::Get<graphics_body>());
    }

    const char* name = "propellergraphics";
    const qztyped_pointer created = qzgraphics::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<propellergraphics> p(static_cast<propellergraphics*>(created.object));
    EXPECT_EQ(p->m_Axis.x, 1.0);
    EXPECT_EQ(p->m_Radius, 1.0);
    EXPECT_EQ(p->m_BladePitch, 0.5);
    EXPECT_EQ(p->m_RotationSpeedFade, 50.0);
    EXPECT_EQ(p->m_NumberStops, 0u);
    EXPECT_EQ(p->m_BladeNumber, 1u);
    propellerbladegraphics blade;
    EXPECT_EQ(blade.m_FoldingAxis.y, 1.0);
    EXPECT_EQ(blade.m_FoldingAngle, 0.0);
    EXPECT_EQ(blade.m_RotationSpeedFade, 50.0);
}

TEST(propellergraphics, StoppedPropellerRestsAtAStop)
{
    const struct
    {
        uint32_t stops;
        double speed;
        double angle;
        // Below speed 1 the angle falls to the next lower multiple of 2π / stops. With 4 stops a
        // step is 1.571, so −0.1 / 1.571 = −0.064 floors to −1 and the propeller rests at −1.571;
        // truncation would give 0.
        double drawn;
    } cases[] = {
        {3, 0.5, 7.0, 2.0 * kPropellerPi},           // floor(7 / (2π/3)) = 3
        {3, 1.0, 7.0, 7.0},                          // running: not snapped
        {3, -50.0, 7.0, 2.0 * kPropellerPi},         // the signed speed is compared
        {4, -0.1, -0.1, -0.5 * kPropellerPi},        // floor, not truncation
        {4, 0.0, -0.1, -0.5 * kPropellerPi},         // at rest
        {0, 0.0, 7.0, 7.0},                          // no stops
        {2, 0.0, kPropellerPi + 1e-9, kPropellerPi}, // two blades rest level
        {2, kPropellerNaN, 7.0, 7.0},                // not below 1: running
        {2, 0.0, kPropellerNaN, kPropellerNaN},      // no int64 quotient: left alone
        {2, 0.0, kInf, kInf},                        //
        {2, 0.0, -kInf, -kInf},                      //
        {1, 0.0, 1e300, 1e300},                      //
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stops << " " << c.speed << " " << c.angle);
        propellergraphics node;
        SetIDs(node);
        node.m_NumberStops = c.stops;
        node.AfterLoading();
        EXPECT_TRUE(SendPropeller(node, kAngleID, c.angle));
        EXPECT_TRUE(SendPropeller(node, kSpeedID, c.speed));
        node.UpdateTransform();
        // 1e300 is finite and takes the other branch: its quotient by 2π is beyond int64, so it
        // must come back exactly as sent.
        if (!std::isfinite(c.drawn))
        {
            // Left as received; the scene does not draw an object whose matrix is not finite.
            EXPECT_EQ(std::isnan(node.GetDrawnAngle()), std::isnan(c.drawn));
            // NaN equals nothing, not even itself, so equality is expected for the infinities and
            // refused for NaN.
            EXPECT_EQ(node.GetDrawnAngle() == c.drawn, !std::isnan(c.drawn));
            // With the default axis along x, m[5] is the cosine of the angle, which is NaN for NaN
            // and for both infinities.
            EXPECT_FALSE(std::isfinite(node.GetTransform().m[5]));
        }
        else
        {
            EXPECT_NEAR(node.GetDrawnAngle(), c.drawn, 1e-12);
        }
    }
}

TEST(propellergraphics, SpeedFadesBladesIntoTheDisc)
{
    qzxglgeometry sharp;
    qzxglgeometry blurred;
    qzxglgeometry disc;

    const struct
    {
        double speed;
        double stored;
        // The fade is 1 − |speed| / 100, held at 0 from 100 on: −80 is stored as 80 and gives 0.2,
        // 49.9 gives 0.501.
        double fade;
        // The blurred blades need a speed strictly below RotationSpeedFade, 50 by default, so 49.9
        // shows them and 50.0 does not.
        bool blurredShown;
    } cases[] = {
        {0.0, 0.0, 1.0, true},     {-80.0, 80.0, 0.2, false},  {50.0, 50.0, 0.5, false},
        {49.9, 49.9, 0.501, true}, {100.0, 100.0, 0.0, false}, {400.0, 400.0, 0.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        propellergraphics node;
        SetIDs(node);
        node.GetGeometries().PushBack(&sharp);
        node.m_GeometryBlurred.PushBack(&blurred);
        node.m_GeometryDisk.PushBack(&disc);
        node.AfterLoading();
        SendPropeller(node, kSpeedID, c.speed);
        node.UpdateTransform();
        EXPECT_DOUBLE_EQ(node.GetRotationSpeed(), c.stored);
        EXPECT_NEAR(node.GetBladeFade(), c.fade, 1e-12);
        EXPECT_EQ(node.IsGeometryVisible(&blurred, Outside()), c.blurredShown);
        EXPECT_TRUE(node.IsGeometryVisible(&sharp, Outside()));
        EXPECT_TRUE(node.IsGeometryVisible(&disc, Outside()));
    }
}

TEST(propellergraphics, DamageAboveOneHalfHidesEverything)
{
    qzxglgeometry sharp;
    qzxglgeometry blurred;
    qzxglgeometry disc;
    propellergraphics node;
    SetIDs(node);
    node.GetGeometries().PushBack(&sharp);
    node.m_GeometryBlurred.PushBack(&blurred);
    node.m_GeometryDisk.PushBack(&disc);
    node.GetShowInside().PushBack("cockpit"); // not this class's filter
    qzcamera_insideview inside;
    inside.inside = true;
    // The limit is strict: 0.5 still shows the parts and 0.51 hides them. The last step back to
    // 0.0 proves that hiding is not permanent.
    for (const auto& [damage, shown] : {std::pair{0.5, true}, std::pair{0.51, false}, std::pair{0.0, true}})
    {
        SCOPED_TRACE(damage);
        EXPECT_TRUE(SendPropeller(node, kDamageID, damage));
        EXPECT_EQ(node.IsDamaged(), !shown);
        for (const qzxglgeometry* g : {&sharp, &blurred, &disc})
        {
            EXPECT_EQ(node.IsGeometryVisible(g, inside), shown);
        }
    }
    // A short payload is taken by its id but not read.
    SendPropeller(node, kDamageID, 1.0);
    // Had the 0.0 been read, it would have cleared the damage that the full 1.0 message set just
    // before, so the flag still being up proves the point.
    EXPECT_TRUE(SendPropeller(node, kDamageID, 0.0, 4));
    EXPECT_TRUE(node.IsDamaged());
    // Seven and zero bytes stay below the eight needed, so angle and speed keep their initial 0.
    EXPECT_TRUE(SendPropeller(node, kAngleID, 3.0, 7));
    EXPECT_TRUE(SendPropeller(node, kSpeedID, 3.0, 0));
    EXPECT_EQ(node.GetAngle(), 0.0);
    EXPECT_EQ(node.GetRotationSpeed(), 0.0);
    EXPECT_FALSE(SendPropeller(node, 999, 1.0));

    propellerbladegraphics blade;
    SetIDs(blade);
    EXPECT_TRUE(SendPropeller(blade, kDamageID, 0.5));
    EXPECT_TRUE(blade.IsGeometryVisible(&sharp, Outside()));
    EXPECT_TRUE(SendPropeller(blade, kDamageID, 0.51));
    EXPECT_FALSE(blade.IsGeometryVisible(&sharp, Outside()));
}

TEST(propellergraphics, LoadedFadeThresholdHoldsUntilTheFirstUpdate)
{
    // Geometry names are those LoadedModel writes to the mesh file, and each list takes a
    // different one so that a mixed-up link shows. NumberStops and RotationSpeedFade differ from
    // their defaults of 0 and 50 to prove that they were read.
    qzgraphics_testing::LoadedModel model("    <[propellergraphics][][propellergraphics]\n"
                                          "      <[string8][Name][prop]>\n"
                                          "      <[qzmessagepumpid][AngleID][Propeller.RotationAngle]>\n"
                                          "      <[qzmessagepumpid][RotationSpeedID][Propeller.RotationSpeed]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryBlurred][tail]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryDisk][canopy]>\n"
                                          "      <[float64][RotationSpeedFade][20]>\n"
                                          "      <[uint32][NumberStops][2]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 1u);
    auto* node = dynamic_cast<propellergraphics*>(&model.Node(0));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetGeometries().GetCount(), 1u);
    ASSERT_EQ(node->m_GeometryBlurred.GetCount(), 1u);
    ASSERT_EQ(node->m_GeometryDisk.GetCount(), 1u);
    EXPECT_EQ(node->m_GeometryBlurred[0], model.Geometry(1));
    EXPECT_EQ(node->m_GeometryDisk[0], model.Geometry(2));
    EXPECT_NE(node->m_AngleID.id, 0u);
    EXPECT_NE(node->m_AngleID.id, node->m_RotationSpeedID.id);
    EXPECT_EQ(node->m_NumberStops, 2u);
    qzlist<qzxglgeometry_base*> all;
    // Collection goes sharp, blurred, disc, which for wing, tail and canopy is also the file
    // order, so index i can be compared directly.
    node->CollectGeometries(all);
    ASSERT_EQ(all.GetCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(all[i], model.Geometry(i));
    }

    SendPropeller(*node, node->m_RotationSpeedID.id, 30.0);
    EXPECT_FALSE(node->IsGeometryVisible(model.Geometry(1), Outside())); // 30 ≥ 20 as loaded
    node->UpdateTransform();
    // UpdateTransform puts 50 in place of the loaded 20, so the unchanged speed of 30 now lies
    // below the threshold and the blurred blades return.
    EXPECT_EQ(node->m_RotationSpeedFade, 50.0);
    EXPECT_TRUE(node->IsGeometryVisible(model.Geometry(1), Outside()));
}

TEST(propellergraphics, WorldMatrixTurnsAboutTheShaftThroughThePivot)
{
    const qzvector3d axisIn{1.0, 2.0, -2.0}; // length 3
    const qzvector3d axis{1.0 / 3.0, 2.0 / 3.0, -2.0 / 3.0};
    const qzvector3d pivot{0.4, -1.0, 2.5};
    const qzvector3d off{0.3, 0.7, 1.1}; // a point off the axis
    for (const double angle : {0.0, 0.3, -2.0, 4.0})
    {
        SCOPED_TRACE(angle);
        propellergraphics propeller;
        propellerbladegraphics blade;
        for (graphics_body* node : std::initializer_list<graphics_body*>{&propeller, &blade})
        {
            // 11 is the body's position and 12 its orientation message. This part sends neither,
            // so the body pose stays at identity and the turn is seen alone.
            node->SetMessageIDs(11, 12);
        }
        SetIDs(propeller);
        SetIDs(blade);
        propeller.m_Axis = blade.m_Axis = axisIn;
        propeller.m_Pivot = blade.m_Pivot = pivot;
        propeller.AfterLoading();
        blade.AfterLoading();
        propeller.SetUp(qzstring());
        blade.SetUp(qzstring());
        EXPECT_NEAR(propeller.m_Axis.y, axis.y, 1e-15);
        SendPropeller(propeller, kAngleID, angle);
        SendPropeller(blade, kAngleID, angle);
        SendPropeller(propeller, kSpeedID, 500.0);
        propeller.UpdateTransform();
        blade.UpdateTransform(); // FoldingAngle 0: no fold
        const qzmatrix4d& p = propeller.GetTransform();
        const qzmatrix4d& b = blade.GetTransform();
        ExpectPropellerPoint(PropellerApply(p, pivot), pivot);
        // A second fixed point, two units along the axis, pins down the whole axis; the pivot
        // alone would also stay put under a turn about any other line through it.
        ExpectPropellerPoint(PropellerApply(p, {pivot.x + 2 * axis.x, pivot.y + 2 * axis.y, pivot.z + 2 * axis.z}),
                             {pivot.x + 2 * axis.x, pivot.y + 2 * axis.y, pivot.z + 2 * axis.z});
        ExpectPropellerPoint(PropellerApply(p, off), PropellerRodrigues(off, axis, pivot, angle));
        ExpectPropellerPoint(PropellerApply(b, off),
                             PropellerRodrigues(off, axis, pivot, -angle)); // the opposite sense
        // On its circle: same distance from the pivot and same height along the axis.
        const qzvector3d moved = PropellerSub(PropellerApply(p, off), pivot);
        EXPECT_NEAR(PropellerDot(moved, moved), PropellerDot(PropellerSub(off, pivot), PropellerSub(off, pivot)),
                    1e-12);
        EXPECT_NEAR(PropellerDot(moved, axis), PropellerDot(PropellerSub(off, pivot), axis), 1e-12);
    }

    // The body pose and a bound input transform come before the turn.
    propellergraphics node;
    SetIDs(node);
    node.SetMessageIDs(11, 12);
    node.m_Pivot = pivot;
    node.AfterLoading();
    node.SetUp(qzstring());
    const double position[3] = {10.0, 0.0, 0.0};
    // Scalar part first: a turn by π/2 about z takes cosine and sine of half that angle, π/4.
    const double quarterAboutZ[4] = {std::cos(kPropellerPi / 4), 0.0, 0.0, std::sin(kPropellerPi / 4)};
    node.HandleMessage({11, position, sizeof(position)});
    node.HandleMessage({12, quarterAboutZ, sizeof(quarterAboutZ)});
    node.m_InputTransform.function = []
    {
        qzmatrix4d t;
        t.m[14] = 1.0;
        return t;
    };
    SendPropeller(node, kAngleID, 0.5);
    SendPropeller(node, kSpeedID, 200.0);
    node.UpdateTransform();
    const qzvector3d turned = PropellerRodrigues(off, {1, 0, 0}, pivot, 0.5);
    // A point is turned first, lifted next and posed last, since in the matrix product the pose
    // and the input stand to the left of the turn.
    const qzvector3d lifted{turned.x, turned.y, turned.z + 1.0};
    // A quarter turn about z sends (x, y) to (−y, x), and the position adds 10 to x.
    ExpectPropellerPoint(PropellerApply(node.GetTransform(), off), {10.0 - lifted.y, lifted.x, lifted.z});
}

TEST(propellerbladegraphics, BladeFoldsBackAsItSlowsDown)
{
    const qzvector3d hinge{0.1, 0.05, 0.0};
    const qzvector3d tip{0.1, 0.5, 0.0};

    const struct
    {
        double speed;
        double fold; // rad, about FoldingAxis
        // The factors fit 50 / (50 + speed): 150 gives 50 / 200 = 0.25, and the fold is
        // −FoldingAngle × factor = −1.2 × 0.25 = −0.3. Negative and NaN speeds count as
        // standstill, factor 1.
        double factor;
    } cases[] = {
        {0.0, -1.2, 1.0}, {50.0, -0.6, 0.5}, {150.0, -0.3, 0.25}, {-20.0, -1.2, 1.0}, {kPropellerNaN, -1.2, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        propellerbladegraphics blade;
        SetIDs(blade);
        blade.m_FoldingAngle = 1.2;
        blade.m_FoldingPivot = hinge;
        blade.m_FoldingAxis = {0.0, 0.0, 1.0};
        blade.AfterLoading();
        blade.SetUp(qzstring());
        SendPropeller(blade, kSpeedID, c.speed);
        // UpdateTransform must overwrite this 7 with 50 before it computes the factor; with 7,
        // speed 50 would give 7 / 57 = 0.12 rather than 0.5.
        blade.m_RotationSpeedFade = 7.0;
        blade.UpdateTransform();
        EXPECT_DOUBLE_EQ(blade.GetFoldFactor(), c.factor);
        EXPECT_EQ(blade.m_RotationSpeedFade, 50.0);
        // NaN fails this comparison, so passing it shows that a NaN speed is replaced and not
        // stored. Unlike propellergraphics, which keeps the absolute value of a negative speed,
        // the blade folds fully at −20.
        EXPECT_GE(blade.GetRotationSpeed(), 0.0);
        ExpectPropellerPoint(PropellerApply(blade.GetTransform(), tip),
                             PropellerRodrigues(tip, {0, 0, 1}, hinge, c.fold));
        ExpectPropellerPoint(PropellerApply(blade.GetTransform(), hinge), hinge);
    }

    // Folded first, then turned with the shaft (by −angle).
    propellerbladegraphics blade;
    SetIDs(blade);
    blade.m_FoldingAngle = 1.2;
    blade.m_FoldingPivot = hinge;
    blade.m_FoldingAxis = {0.0, 0.0, 1.0};
    blade.AfterLoading();
    blade.SetUp(qzstring());
    SendPropeller(blade, kAngleID, 0.7);
    blade.UpdateTransform();
    // Turns about z and x do not commute, so swapping fold and shaft turn would move the tip
    // elsewhere. No speed was sent, hence the full −1.2.
    const qzvector3d folded = PropellerRodrigues(tip, {0, 0, 1}, hinge, -1.2);
    ExpectPropellerPoint(PropellerApply(blade.GetTransform(), tip),
                         PropellerRodrigues(folded, {1, 0, 0}, {0, 0, 0}, -0.7));
}

TEST(propellergraphics, DiscSortsNearerAndScalingLeavesThePitch)
{
    qzxglgeometry sharp;
    qzxglgeometry disc0;
    qzxglgeometry disc1;
    propellergraphics node;
    node.m_Radius = 0.2;
    node.GetGeometries().PushBack(&sharp);
    EXPECT_EQ(node.GetDepthOffset(&sharp), 0.0); // no disc at all
    node.m_GeometryDisk.PushBack(&disc0);
    node.m_GeometryDisk.PushBack(&disc1);
    // Of several discs the first alone gets the offset; disc1, the blades and a null geometry stay
    // at 0.
    EXPECT_DOUBLE_EQ(node.GetDepthOffset(&disc0), -0.42);
    EXPECT_EQ(node.GetDepthOffset(&disc1), 0.0);
    EXPECT_EQ(node.GetDepthOffset(&sharp), 0.0);
    EXPECT_EQ(node.GetDepthOffset(nullptr), 0.0);

    node.m_Pivot = {1.0, 2.0, 3.0};
    node.m_BladePitch = 0.3;
    // Lengths and positions scale, the pitch does not: radius 0.2 × 2 = 0.4 while BladePitch keeps
    // 0.3.
    node.ApplyScale(2.0, 0);
    ExpectPropellerPoint(node.m_Pivot, {2.0, 4.0, 6.0});
    EXPECT_DOUBLE_EQ(node.m_Radius, 0.4);
    EXPECT_EQ(node.m_BladePitch, 0.3);

    propellerbladegraphics blade;
    blade.m_Pivot = {1.0, 0.0, 0.0};
    blade.m_FoldingPivot = {0.0, 1.0, 0.5};
    blade.m_BladePitch = 0.3;
    blade.ApplyScale(0.5, 1);
    ExpectPropellerPoint(blade.m_Pivot, {0.5, 0.0, 0.0});
    ExpectPropellerPoint(blade.m_FoldingPivot, {0.0, 0.5, 0.25});
    EXPECT_EQ(blade.m_Radius, 0.5);
    EXPECT_EQ(blade.m_BladePitch, 0.3);
    EXPECT_EQ(blade.GetDepthOffset(&sharp), 0.0);
}

TEST(propellergraphics, LoaderScaleScalesTheExtraMeshes)
{
    qzgraphics_testing::LoadedModel model("    <[propellergraphics][][propellergraphics]\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryBlurred][tail]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryDisk][canopy]>\n"
                                          "    >\n");
    auto& node = static_cast<propellergraphics&>(model.Node(0));
    node.ApplyScale(2.0, 0); // the definition writer: meshes left alone
    // Placement 2.0 is what LoadedModel gave the tail; with flag 0 the node's own values scale but
    // the mesh keeps its matrix.
    EXPECT_EQ(model.Geometry(1)->matrix.m[12], 2.0);
    node.ApplyScale(2.0, 1);
    // Baking moves the placement into the points and resets the matrix; a placement left in both
    // would shift the mesh twice.
    EXPECT_EQ(model.Geometry(1)->matrix.m[12], 0.0);                          // baked in
    EXPECT_FLOAT_EQ(model.Geometry(1)->mesh_collision.point_list[1].x, 6.0f); // (1 + 2) × 2
    EXPECT_FLOAT_EQ(model.Geometry(2)->mesh_collision.point_list[1].x, 0.0f); // (1 − 1) × 2
    // Both calls scaled the radius, whatever the flag: 1 × 2 × 2 = 4.
    EXPECT_EQ(node.m_Radius, 4.0);
}

TEST(propellergraphics, DrawEntriesCastNoShadowForTheSeeThroughParts)
{
    qzxglgeometry a;
    qzxglgeometry b;
    qzxglgeometry c;
    qzxglgeometry d;
    propellergraphics node;
    node.GetGeometries().PushBack(&a);
    node.GetGeometries().PushBack(&b);
    node.m_GeometryBlurred.PushBack(&c);
    node.m_GeometryDisk.PushBack(&d);
    propellerbladegraphics blade;
    // Geometry a is used by both nodes, so the draw list has to hold one entry per node and
    // geometry: 4 + 1 = 5.
    blade.GetGeometries().PushBack(&a);
    qzmodel model;
    node.RegisterGeometryUsers(model);
    blade.RegisterGeometryUsers(model);
    const auto& list = model.GetDrawList();
    ASSERT_EQ(list.GetCount(), 5u);
    const qzxglgeometry* geometries[] = {&a, &b, &c, &d, &a};
    // Sharp blades of the propeller cast a shadow, kind 0; blurred blades, disc and the folding
    // blade's main geometry are marked 1, the kNoShadow checked at the end.
    const uint32_t kinds[] = {0, 0, 1, 1, 1};
    for (uint64_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list[i].geometry, geometries[i]) << i;
        EXPECT_EQ(list[i].kind, kinds[i]) << i;
        EXPECT_EQ(list[i].node, i < 4 ? static_cast<qzgraphics*>(&node) : &blade) << i;
        EXPECT_EQ(list[i].texture, nullptr);
    }
    EXPECT_EQ(qzmodel_drawentry::kNoShadow, 1u);
}

class propellergraphics_shaders : public ::testing::Test
{
protected:
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    // Receives a pointer to m_Renderer: declared after it, it is built later and destroyed
    // earlier, so the current renderer stays valid throughout.
    qztest_currentrenderer m_Current{&m_Renderer};
};

TEST_F(propellergraphics_shaders, ThreeFamiliesAndTheirUniforms)
{
    qzxglgeometry sharp;
    qzxglgeometry blurred;
    qzxglgeometry disc;
    for (qzxglgeometry* g : {&sharp, &blurred, &disc})
    {
        g->patch_list.EmplaceBack();
    }
    propellergraphics node;
    SetIDs(node);
    node.GetGeometries().PushBack(&sharp);
    node.m_GeometryBlurred.PushBack(&blurred);
    node.m_GeometryDisk.PushBack(&disc);
    node.m_Axis = {0.0, 0.0, 2.0};
    node.m_Pivot = {0.5, 0.25, -1.0};
    node.m_Radius = 0.15;
    node.m_BladePitch = 0.375;
    node.AfterLoading();
    node.SetUp(qzstring());
    EXPECT_EQ(node.m_Axis.z, 1.0);

    const struct
    {
        qzxglpatch& patch;
        const char* colour;
        const char* depth;
        uint8_t blended;
    } expected[] = {{sharp.patch_list[0], "lads_standard", "depth_onlynotex", 0},
                    {blurred.patch_list[0], "blade", "depth_onlynotex", 1},
                    {disc.patch_list[0], "propeller", "-", 1}};

    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.colour);
        EXPECT_EQ(PropellerShaderName(e.patch.shaders[0]), e.colour);
        EXPECT_EQ(PropellerShaderName(e.patch.shaders[1]), e.colour);
        // Slots 0 and 1 carry two separate objects of the same shader name, which is why the
        // uniforms are read from both below.
        EXPECT_NE(e.patch.shaders[0], e.patch.shaders[1]);
        EXPECT_EQ(PropellerShaderName(e.patch.shaders[2]), e.depth);
        EXPECT_EQ(e.patch.transparent, e.blended);
    }

    SendPropeller(node, kSpeedID, 80.0);
    // The order matters: UpdateTransform derives the fade from the speed, BeforeDraw takes over
    // the request, and the callbacks copy both into the uniforms.
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
    EXPECT_TRUE(node.BeforeDraw(request));
    for (int slot : {0, 1})
    {
        qzxglshader& discShader = *disc.patch_list[0].shaders[slot];
        ASSERT_TRUE(PropellerCallback(discShader));
        EXPECT_EQ(PropellerUniform(discShader, 0, 1), 2.0f);
        EXPECT_EQ(PropellerUniform(discShader, 0, 3), 0.5f);
        EXPECT_EQ(PropellerUniform(discShader, 1, 0), 0.5f);
        EXPECT_EQ(PropellerUniform(discShader, 1, 1), 0.25f);
        EXPECT_EQ(PropellerUniform(discShader, 1, 2), -1.0f);
        EXPECT_EQ(PropellerUniform(discShader, 2), 0.15f);
        EXPECT_EQ(PropellerUniform(discShader, 3, 2), 1.0f);
        EXPECT_EQ(PropellerUniform(discShader, 4), 0.375f);
        // Speed 80 gives a blade fade of 1 − 80 / 100 = 0.2. The disc gets the remaining 0.8 and
        // the blurred blades get 0.2, so one grows as the other fades; both are computed values,
        // hence the tolerance.
        EXPECT_FLOAT_EQ(PropellerUniform(discShader, 5), 0.8f); // 1 − blade fade

        qzxglshader& bladeShader = *blurred.patch_list[0].shaders[slot];
        ASSERT_TRUE(PropellerCallback(bladeShader));
        EXPECT_EQ(PropellerUniform(bladeShader, 0, 2), 3.0f);
        EXPECT_EQ(PropellerUniform(bladeShader, 1, 1), 0.25f);
        EXPECT_EQ(PropellerUniform(bladeShader, 2), 0.15f);
        EXPECT_FLOAT_EQ(PropellerUniform(bladeShader, 3), 0.2f);

        qzxglshader& standard = *sharp.patch_list[0].shaders[slot];
        ASSERT_TRUE(PropellerCallback(standard));
        EXPECT_EQ(PropellerUniform(standard, 1, 1), 2.0f); // centre and scaling
        EXPECT_EQ(PropellerUniform(standard, 4), 0.0f);    // not an interior surface
    }
}

TEST_F(propellergraphics_shaders, FoldingBladeHandsItsFoldFactorToTheBladeShader)
{
    qzxglgeometry geometry;
    geometry.patch_list.EmplaceBack();
    propellerbladegraphics blade;
    SetIDs(blade);
    blade.GetGeometries().PushBack(&geometry);
    blade.m_Pivot = {0.1, 0.0, 0.0};
    blade.m_Radius = 0.6;
    blade.AfterLoading();
    blade.SetUp(qzstring());
    qzxglpatch& patch = geometry.patch_list[0];
    EXPECT_EQ(PropellerShaderName(patch.shaders[0]), "blade");
    EXPECT_EQ(PropellerShaderName(patch.shaders[1]), "blade");
    EXPECT_EQ(PropellerShaderName(patch.shaders[2]), "depth_onlynotex");
    EXPECT_EQ(patch.transparent, 1);
    SendPropeller(blade, kSpeedID, 150.0);
    blade.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {0.0, 0.0, 0.0, 2.0};
    blade.BeforeDraw(request);
    ASSERT_TRUE(PropellerCallback(*patch.shaders[0]));
    EXPECT_EQ(PropellerUniform(*patch.shaders[0], 0, 3), 2.0f);
    EXPECT_FLOAT_EQ(PropellerUniform(*patch.shaders[0], 1, 0), 0.1f);
    EXPECT_FLOAT_EQ(PropellerUniform(*patch.shaders[0], 2), 0.6f);
    // The blade shader takes the blade fade from propellergraphics in this uniform and the fold
    // factor here: 50 / (50 + 150) = 0.25.
    EXPECT_FLOAT_EQ(PropellerUniform(*patch.shaders[0], 3), 0.25f);
}
