/*
 * Checks a rotorgraphics node, which draws a rotor from three geometry lists: plain, blurred
 * blades and disc. Angle, speed, flapping and body pose arrive as messages or are set directly,
 * and UpdateTransform derives the fades, the turned flapping and the world matrix from them.
 * BeforeDraw adds the per-request values, and the shader callbacks then write the uniforms in a
 * fixed order. The expected matrices are computed by small vector helpers here, independently of
 * the node's own arithmetic. Tests that create shaders use a fixture with a current renderer.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/qzcamera_insideview.h"
#include "core/strings/qzstringhash.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/rotors/rotorgraphics.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kRotorPi = std::numbers::pi;
constexpr double kRotorNaN = std::numeric_limits<double>::quiet_NaN();

// A rotor whose body pose a test sets directly (a scaled pose cannot come from the messages).
class rotornode : public rotorgraphics
{
public:
    // Call this before UpdateTransform, which combines the pose with the rotor's turn.
    void SetBody(const qzmatrix4d& body) { m_BodyTransform = body; }
};

// Sends one message and expects the node to take it, so it suits only ids the node knows. The
// message holds the caller's pointer, which must stay valid during the call; a null payload of
// size 0 is allowed as a test case.
void SendRotor(qzgraphics& node, uint32_t id, const void* payload, uint32_t size)
{
    qzgraphics_message message;
    message.id = id;
    message.payload = payload;
    message.size = size;
    EXPECT_TRUE(node.HandleMessage(message));
}

void SendDouble(qzgraphics& node, uint32_t id, double value)
{
    SendRotor(node, id, &value, sizeof(value));
}

// Packs the vector into three adjacent doubles, 24 bytes, so the payload does not depend on how
// qzvector3d is laid out.
void SendVector(qzgraphics& node, uint32_t id, const qzvector3d& v)
{
    const double values[3] = {v.x, v.y, v.z};
    SendRotor(node, id, values, sizeof(values));
}

// Applies a column-major matrix to a point, with the translation in elements 12 to 14. The bottom
// row is ignored, so the matrix must be affine. An identity with m[12] = 5 takes (0, 0, 0.25) to
// (5, 0, 0.25).
qzvector3d RotorApply(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// Right-handed: x cross y gives z. The sign of every expected turn below rests on this.
qzvector3d RotorCross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double RotorDot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Rodrigues' formula: v turned by angle about the unit axis k through the origin.
qzvector3d RotorRodrigues(const qzvector3d& v, const qzvector3d& k, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const qzvector3d kv = RotorCross(k, v);
    // The part along the axis, which a turn must leave alone. For v parallel to k the cross
    // product is zero and v·c + v·(1 − c) gives v back. This holds only for a unit k.
    const double kd = RotorDot(k, v) * (1.0 - c);
    return {v.x * c + kv.x * s + k.x * kd, v.y * c + kv.y * s + k.y * kd, v.z * c + kv.z * s + k.z * kd};
}

// A tolerance of 0.0 asks for equal values, and a NaN in either vector fails at any tolerance.
void ExpectRotorNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Looks the uniform up by its position in the shader's order, without a range check, so index must
// be below the offset count. The value is current only after RotorCallback has run.
float RotorUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

// Runs the shader's own callback, which fills its uniform buffer. The cast is unchecked: pass only
// shaders derived from qzxglshader_withcallback, here those in slots 0 and 1.
bool RotorCallback(qzxglshader& shader)
{
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

// A missing shader yields "-", so a name comparison fails with a readable message instead of
// dereferencing null.
std::string RotorShaderName(const qzxglshader* shader)
{
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

// A geometry of one patch on a material of its own.
struct Part
{
    // The patch stores the address of this object's own material. A copied Part could still point
    // at the material of the original, so tests pass Parts by reference.
    Part() { geometry.patch_list.EmplaceBack()->material = &material; }

    qzxglpatch& Patch() { return geometry.patch_list[0]; }

    // Declared ahead of the geometry so that it is destroyed after it, as the patch points here.
    qzxglmaterial material;
    qzxglgeometry geometry;
};

class rotorgraphics_draw : public ::testing::Test
{
protected:
    // Has to precede m_Current, which is built from its address and is destroyed first.
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};
} // namespace

TEST(rotorgraphics, FadesFollowTheRotorSpeed)
{
    // The blade fades fit 200 / (200 + speed): 200 / 250 = 0.8 at 50. The disc fades fit (speed −
    // 50) / 300 held between 0 and 0.75: 150 / 300 = 0.5 at 200, 225 / 300 = 0.75 at 275, and
    // still 0.75 at 400. Negative and NaN speeds are stored as 0.
    const struct
    {
        double speed;
        double stored;
        double blade;
        double disk;
    } cases[] = {{0.0, 0.0, 1.0, 0.0},
                 {50.0, 50.0, 0.8, 0.0},
                 {200.0, 200.0, 0.5, 0.5},
                 {400.0, 400.0, 1.0 / 3.0, 0.75},
                 {-30.0, 0.0, 1.0, 0.0},
                 {kRotorNaN, 0.0, 1.0, 0.0},
                 {275.0, 275.0, 200.0 / 475.0, 0.75}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        rotorgraphics node;
        node.m_RotationSpeedID.id = 7;
        SendDouble(node, 7, c.speed);
        node.UpdateTransform();
        EXPECT_EQ(node.m_RotationSpeed, c.stored);
        EXPECT_NEAR(node.m_BladeFade, c.blade, 1e-12);
        EXPECT_NEAR(node.m_DiskFade, c.disk, 1e-12);
    }
}

TEST(rotorgraphics, FlappingIsTurnedIntoTheBladeFrame)
{
    rotorgraphics node;
    node.m_AngleID.id = 3;
    node.m_FlappingID.id = 5;
    // A quarter turn about the default z axis takes the x part 0.1 to y and leaves z at 0.02. The
    // cosine of the rounded π/2 is not quite zero, hence the small tolerance below.
    SendDouble(node, 3, kRotorPi / 2.0);
    SendVector(node, 5, {0.1, 0.0, 0.02});
    node.UpdateTransform();
    ExpectRotorNear(node.m_TurnedFlapping, {0.0, 0.1, 0.02}, 1e-15);
    EXPECT_EQ(node.m_Flapping.x, 0.1); // the received vector is kept as it came
}

TEST(rotorgraphics, MessagesAreMatchedInOrderAndShortPayloadsNotRead)
{
    rotorgraphics node;
    node.m_AngleID.id = 4;
    node.m_RotationSpeedID.id = 4; // equal ids: the angle wins
    node.m_FlappingID.id = 9;
    node.SetMessageIDs(11, 12);
    SendDouble(node, 4, 1.5);
    EXPECT_EQ(node.m_Angle, 1.5);
    EXPECT_EQ(node.m_RotationSpeed, 0.0);

    SendVector(node, 9, {0.1, 0.2, 0.3});
    // 16 bytes where a vector needs 24. Had the node copied what was there, y would become 8.0
    // instead of staying 0.2.
    const double shorter[2] = {7.0, 8.0};
    SendRotor(node, 9, shorter, sizeof(shorter)); // taken by id, not read
    EXPECT_EQ(node.m_Flapping.y, 0.2);
    SendRotor(node, 9, nullptr, 0);
    EXPECT_EQ(node.m_Flapping.z, 0.3);

    const double position[3] = {1.0, 2.0, 3.0};
    SendRotor(node, 11, position, sizeof(position)); // the body pose still arrives
    EXPECT_EQ(node.GetBodyTransform().m[13], 2.0);

    // Sent directly, because the helpers expect every message to be taken.
    qzgraphics_message unknown;
    unknown.id = 99;
    EXPECT_FALSE(node.HandleMessage(unknown));
    unknown.id = 0; // ids left at 0 name nothing here
    // Now the flapping id equals the message's id, both 0, and the message must still be refused:
    // 0 means no id was assigned.
    node.m_FlappingID.id = 0;
    EXPECT_FALSE(node.HandleMessage(unknown));
}

// Compares the world matrix with body · (turn by −angle about the axis through the pivot), the
// turn worked out point by point with Rodrigues' formula. The fixed seed repeats the same poses on
// each run; adding or reordering draws from the engine changes all later ones.
TEST(rotorgraphics, WorldMatrixTurnsAboutTheMastThroughThePivot)
{
    std::mt19937_64 engine(186);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial)
    {
        SCOPED_TRACE(trial);
        rotornode node;
        // The z part lies between 1 and 3, so the axis is never close to zero length and can be
        // normalised.
        const qzvector3d axis{u(engine), u(engine), u(engine) + 2.0};
        node.m_Axis = axis;
        node.m_Pivot = {u(engine), u(engine), u(engine)};
        node.AfterLoading();
        node.SetUp(qzstring());
        const double length = std::sqrt(RotorDot(axis, axis));
        const qzvector3d k{axis.x / length, axis.y / length, axis.z / length};
        // The axis was set with arbitrary length; after AfterLoading and SetUp it must be a unit
        // vector.
        ExpectRotorNear(node.m_Axis, k, 1e-15);

        // A body pose turned, moved and (for odd trials) scaled by 2.
        const double scale = trial % 2 == 0 ? 1.0 : 2.0;
        const qzvector3d tilt{u(engine), u(engine), 1.0};
        const double tiltLength = std::sqrt(RotorDot(tilt, tilt));
        qzmatrix4d body =
            qzmatrix4d::FromAxisAngle(3.0 * u(engine), {tilt.x / tiltLength, tilt.y / tiltLength, tilt.z / tiltLength});
        // Elements 0 to 11 are the three basis columns. The translation in 12 to 14 is left out,
        // so the scale changes the size of the rotor but not where the body stands.
        for (int i = 0; i < 12; ++i)
        {
            body.m[i] *= scale;
        }
        body.m[12] = 10.0 * u(engine);
        body.m[13] = 10.0 * u(engine);
        body.m[14] = 10.0 * u(engine);
        node.SetBody(body);

        // Up to 4 radians either way, which goes past half a turn (about 3.14) in both directions.
        const double angle = 4.0 * u(engine);
        node.m_Angle = angle;
        node.UpdateTransform();

        const qzvector3d& p = node.m_Pivot;
        // The pivot itself is among the points: its offset from the pivot is zero, so it must land
        // where the body pose alone puts it.
        for (const qzvector3d& v : {qzvector3d{0.3, -0.2, 0.9}, qzvector3d{-1.0, 2.0, 0.5}, p})
        {
            // The mesh turns by the negative angle, the opposite sense to the flapping vector,
            // which is turned by the positive one.
            const qzvector3d turned = RotorRodrigues({v.x - p.x, v.y - p.y, v.z - p.z}, k, -angle);
            ExpectRotorNear(RotorApply(node.GetTransform(), v),
                            RotorApply(body, {turned.x + p.x, turned.y + p.y, turned.z + p.z}), 1e-9);
        }
        // The pivot is kept twice: moved by the body pose as the world centre, and unchanged in
        // model space as the centre.
        ExpectRotorNear(node.m_WorldCentre, RotorApply(body, p), 1e-9);
        ExpectRotorNear(node.m_Centre, p, 0.0);
        // The mast is fixed under the turn: the world axis is the body's rotation part applied to it, kept at the
        // body's scale.
        const qzvector3d origin = RotorApply(body, {0.0, 0.0, 0.0});
        const qzvector3d tip = RotorApply(body, k);
        ExpectRotorNear(node.m_WorldAxis, {tip.x - origin.x, tip.y - origin.y, tip.z - origin.z}, 1e-12);
        // A unit axis under a body scaled by 2 has length 2, so m_WorldAxis is not normalised
        // again.
        EXPECT_NEAR(std::sqrt(RotorDot(node.m_WorldAxis, node.m_WorldAxis)), scale, 1e-12);
        ExpectRotorNear(node.m_AxisValue, k, 0.0);
    }
}

// A NaN angle is neither rejected nor replaced, unlike a NaN speed: it has to show in the world
// matrix.
TEST(rotorgraphics, NonFiniteAngleLeavesAMatrixTheSceneSkips)
{
    rotorgraphics node;
    node.m_AngleID.id = 1;
    node.m_FlappingID.id = 2;
    SendDouble(node, 1, kRotorNaN);
    SendVector(node, 2, {kRotorNaN, 0.0, kRotorNaN});
    node.UpdateTransform();
    bool finite = true;
    for (double v : node.GetTransform().m)
    {
        finite = finite && std::isfinite(v);
    }
    // One non-finite element is enough; the test does not ask for all sixteen.
    EXPECT_FALSE(finite);
    // The blade fade depends on the speed, which no message has changed from 0, so the NaN inputs
    // do not reach it.
    EXPECT_EQ(node.m_BladeFade, 1.0);
}

TEST(rotorgraphics, DepthOffsetOnlyForTheFirstDisc)
{
    Part hub;
    Part blurred;
    Part disc;
    Part second;
    rotorgraphics node;
    node.m_Radius = 0.6;
    node.GetGeometries().PushBack(&hub.geometry);
    node.GetBlurredGeometries().PushBack(&blurred.geometry);
    // With the disc list still empty, even a null geometry must give 0 rather than match a missing
    // first disc. The cast gives all list elements the same pointer type.
    for (const qzxglgeometry_base* g :
         {&hub.geometry, &blurred.geometry, &disc.geometry, static_cast<qzxglgeometry*>(nullptr)})
    {
        EXPECT_EQ(node.GetDepthOffset(g), 0.0); // no disc
    }
    node.GetDiskGeometries().PushBack(&disc.geometry);
    node.GetDiskGeometries().PushBack(&second.geometry);
    // Only the first entry of the disc list is shifted, by −2.1 radii: −1.26 for a radius of 0.6.
    EXPECT_DOUBLE_EQ(node.GetDepthOffset(&disc.geometry), -2.1 * 0.6);
    EXPECT_EQ(node.GetDepthOffset(&second.geometry), 0.0);
    EXPECT_EQ(node.GetDepthOffset(&hub.geometry), 0.0);
}

TEST(rotorgraphics, VisibilityKeepsTheShowInsideFilter)
{
    Part hub;
    rotorgraphics node;
    node.GetShowInside().PushBack(qzstring("Cockpit"));
    qzcamera_insideview camera;
    // An outside camera sees the geometry whatever the list says; the names count only once
    // camera.inside is set.
    EXPECT_TRUE(node.IsGeometryVisible(&hub.geometry, camera));
    camera.inside = true;
    camera.name_hash = qzstringhash::FromString(qzstring("Chase")).value;
    EXPECT_FALSE(node.IsGeometryVisible(&hub.geometry, camera));
    // The camera carries a hash, not a name, so it has to be made with the same qzstringhash
    // function as the list is compared by.
    camera.name_hash = qzstringhash::FromString(qzstring("Cockpit")).value;
    EXPECT_TRUE(node.IsGeometryVisible(&hub.geometry, camera));
}

TEST(rotorgraphics, ScaleMovesPivotAndRadiusNotPitch)
{
    rotorgraphics node;
    node.m_Pivot = {0.0, 0.5, 1.0};
    node.m_Radius = 0.6;
    node.m_BladePitch = 0.2;
    node.ApplyScale(2.0, 0);
    ExpectRotorNear(node.m_Pivot, {0.0, 1.0, 2.0}, 0.0);
    // Doubling a double is exact, so 0.6 becomes 1.2 without a tolerance. The pitch is no length
    // and keeps its value.
    EXPECT_EQ(node.m_Radius, 1.2);
    EXPECT_EQ(node.m_BladePitch, 0.2);
}

TEST(rotorgraphics, LoadsItsListsCollectsAndRegistersThemInOrder)
{
    // Each list names one geometry, which the loaded model holds at index 0, 1 and 2 in the order
    // wing, tail, canopy. The speed id, axis, pitch and blade number are left out on purpose, to
    // check their defaults.
    qzgraphics_testing::LoadedModel model("    <[rotorgraphics][][rotorgraphics]\n"
                                          "      <[string8][Name][MainRotor]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryBlurred][tail]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryDisk][canopy]>\n"
                                          "      <[qzmessagepumpid][AngleID][Rotor.RotationAngle]>\n"
                                          "      <[float64][Radius][0.6]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 1u);
    auto& node = static_cast<rotorgraphics&>(model.Node(0));
    // The definition gives the message by name; loading has to resolve it to the id the model uses
    // for that name.
    EXPECT_EQ(node.m_AngleID.id, uint32_t(model.Get().GetMessageID("Rotor.RotationAngle")));
    EXPECT_EQ(node.m_Radius, 0.6);
    // Defaults of what the definition leaves out.
    ExpectRotorNear(node.m_Axis, {0.0, 0.0, 1.0}, 0.0);
    EXPECT_EQ(node.m_BladePitch, 0.1);
    EXPECT_EQ(node.m_BladeNumber, 1u);
    EXPECT_EQ(node.m_RotationSpeedID.id, 0u);

    qzlist<qzxglgeometry_base*> collected;
    node.CollectGeometries(collected);
    ASSERT_EQ(collected.count, 3u);
    EXPECT_EQ(collected[0], model.Geometry(0));
    EXPECT_EQ(collected[1], model.Geometry(1));
    EXPECT_EQ(collected[2], model.Geometry(2));

    // Emptied first, so that the count below covers only what this one registration call adds.
    model.Get().GetDrawList().Clear();
    node.RegisterGeometryUsers(model.Get());
    const auto& entries = model.Get().GetDrawList();
    ASSERT_EQ(entries.count, 3u);
    // Only the plain geometry gets an ordinary entry; blurred blades and disc are registered as
    // casting no shadow.
    const uint32_t kinds[3] = {qzmodel_drawentry::kGeometry, qzmodel_drawentry::kNoShadow,
                               qzmodel_drawentry::kNoShadow};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[i].node, &node);
        EXPECT_EQ(entries[i].geometry, model.Geometry(i));
        EXPECT_EQ(entries[i].kind, kinds[i]);
    }
}

TEST_F(rotorgraphics_draw, SetUpGivesEachListItsShaders)
{
    Part hub;
    Part blurred;
    Part disc;
    rotorgraphics node;
    node.GetGeometries().PushBack(&hub.geometry);
    node.GetBlurredGeometries().PushBack(&blurred.geometry);
    node.GetDiskGeometries().PushBack(&disc.geometry);
    qzxglshader* discDepth = nullptr;
    // The disc gets a depth shader before SetUp, while slot 2 of the other two parts is left for
    // SetUp to fill. Since that shader has the same kind as the default one, its name would not
    // reveal a replacement; the pointer and the key do.
    disc.Patch().SetShader(2, discDepth = new qzxglshader_depth_onlynotex());
    const uint32_t discDepthKey = disc.Patch().shader_ids[2];
    node.SetUp(qzstring());

    const struct
    {
        const char* name;
        Part& part;
        const char* colour;
        uint8_t blended;
    } cases[] = {{"hub", hub, "lads_standard", 0}, {"blurred", blurred, "blade", 1}, {"disc", disc, "rotor", 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglpatch& patch = c.part.Patch();
        EXPECT_EQ(RotorShaderName(patch.shaders[0]), c.colour);
        EXPECT_EQ(RotorShaderName(patch.shaders[1]), c.colour);
        // Both slots share a shader name but must hold separate objects.
        EXPECT_NE(patch.shaders[0], patch.shaders[1]);
        EXPECT_EQ(patch.transparent, c.blended);
        // The callbacks have to succeed right after SetUp, before any UpdateTransform or
        // BeforeDraw.
        EXPECT_TRUE(RotorCallback(*patch.shaders[0]));
        EXPECT_TRUE(RotorCallback(*patch.shaders[1]));
    }
    EXPECT_EQ(RotorShaderName(hub.Patch().shaders[2]), "depth_onlynotex");
    EXPECT_EQ(RotorShaderName(blurred.Patch().shaders[2]), "depth_onlynotex");
    EXPECT_EQ(disc.Patch().shaders[2], discDepth); // the disc keeps its depth shader
    EXPECT_EQ(disc.Patch().shader_ids[2], discDepthKey);
}

TEST_F(rotorgraphics_draw, DiscAndBladeUniformsFollowTheShaderOrder)
{
    Part blurred;
    Part disc;
    rotornode node;
    node.GetBlurredGeometries().PushBack(&blurred.geometry);
    node.GetDiskGeometries().PushBack(&disc.geometry);
    node.m_Pivot = {0.0, 0.0, 0.25};
    node.m_Radius = 0.6;
    node.m_BladePitch = 0.15;
    // Length 2 on purpose: the axis uniforms expected below have length 1.
    node.m_Axis = {0.0, 0.0, 2.0};
    node.AfterLoading();
    node.SetUp(qzstring());
    qzmatrix4d body;
    body.m[12] = 5.0;
    node.SetBody(body);
    node.m_Angle = kRotorPi / 2.0;
    node.m_RotationSpeed = 200.0;
    node.m_Flapping = {0.1, 0.0, 0.02};
    // Derives world centre, axes, turned flapping and fades from the fields set above, so it comes
    // after them and before BeforeDraw and the callbacks.
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
    ASSERT_TRUE(node.BeforeDraw(request));

    qzxglshader& rotor = *disc.Patch().shaders[0];
    ASSERT_TRUE(RotorCallback(rotor));
    // Stops the test here if the count differs, since RotorUniform would otherwise index past the
    // offsets.
    ASSERT_EQ(rotor.GetUniformOffsets().count, 10u);
    // The outer position is the uniform's index and the inner length the number of floats
    // compared, so a uniform inserted in the shader shifts every row after it. The world centre is
    // the pivot (0, 0, 0.25) moved by the body's 5 in x.
    const std::vector<std::vector<float>> expected = {
        {1.0f, 2.0f, 3.0f, 0.5f}, // center_and_scaling
        {5.0f, 0.0f, 0.25f},      // world centre
        {0.0f, 0.0f, 0.25f},      // centre
        {0.0f, 0.0f, 1.0f},       // world axis
        {0.0f, 0.0f, 1.0f},       // axis
        {1.0f, 0.0f, 0.0f},       // X
        {0.0f, 1.0f, 0.0f},       // Y
        {0.0f, 0.1f, 0.02f},      // turned flapping
        {0.15f},                  // blade pitch
        {0.5f},                   // disc fade
    };
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        for (uint32_t k = 0; k < expected[i].size(); ++k)
        {
            EXPECT_NEAR(RotorUniform(rotor, i, k), expected[i][k], 1e-7) << i << "," << k;
        }
    }

    // Slot 1 is read here and slot 0 for the disc, so both slots are covered across the two
    // shaders. The blade order is centre and scaling, pivot, radius, fade; 200 / (200 + 200) gives
    // the 0.5.
    qzxglshader& blade = *blurred.Patch().shaders[1];
    ASSERT_TRUE(RotorCallback(blade));
    EXPECT_EQ(RotorUniform(blade, 0, 1), 2.0f);
    EXPECT_EQ(RotorUniform(blade, 1, 2), 0.25f);
    EXPECT_FLOAT_EQ(RotorUniform(blade, 2), 0.6f);
    EXPECT_FLOAT_EQ(RotorUniform(blade, 3), 0.5f); // blade fade at 200
}
