/*
 * Checks graphics_pointlight, which turns a pose, a cone, a colour and a modulation input into one
 * record of colour, size and radius for a given camera and ambient value. Tests set the fields,
 * call AfterLoading, send pose messages where needed, then call Evaluate and compare the record
 * with a formula written out here. The intensity e is the product of cone factor, brightness,
 * modulation and 2000 / ambient; colour follows e / (0.7e + 1) and radius (e + 8) × size. The last
 * two tests load a model from text to check the draw list and a light driven by a flasher.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/values/graphics_flasher.h"
#include "graphics/values/graphics_pointlight.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "renderer/qzcamera.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// The two ids only have to differ from each other, from 0 and from the 77 used as a foreign id
// below.
constexpr uint32_t kPosition = 1200;
constexpr uint32_t kOrientation = 1201;
constexpr double kDaylight = 2000.0; // the ambient value at which a light's brightness is its own

qzcamera CameraAt(const qzvector3d& position)
{
    qzcamera camera;
    camera.position = position;
    return camera;
}

// The default ambient makes the darkness factor 2000 / 2000 = 1, so most tests see the intensity
// from cone, brightness and modulation alone.
graphics_pointlight_record Evaluate(graphics_pointlight& light, const qzvector3d& cameraPosition,
                                    double ambient = kDaylight)
{
    graphics_pointlight_record record;
    light.Evaluate(CameraAt(cameraPosition), ambient, record);
    return record;
}

// The record a default light gives for intensity e.
void ExpectRecord(const graphics_pointlight_record& got, double e, double size = 0.025)
{
    // The curve flattens as e grows and stays below 1 / 0.7 ≈ 1.43; e = 1 gives about 0.588. The
    // same k is expected in all three channels, so this helper suits a white light, or any colour
    // when e is 0.
    const double k = e / (0.7 * e + 1.0);
    EXPECT_NEAR(got.red, k, 1e-9);
    EXPECT_NEAR(got.green, k, 1e-9);
    EXPECT_NEAR(got.blue, k, 1e-9);
    EXPECT_EQ(got.alpha, 1.0);
    EXPECT_EQ(got.size, size);
    // The radius has a floor of 8 × size at e = 0: a dark light still has an extent, 0.2 at the
    // default size.
    EXPECT_NEAR(got.radius, (e + 8.0) * size, 1e-9);
}

void ExpectTranslation(const qzmatrix4d& m, const qzvector3d& t)
{
    // The translation sits in elements 12 to 14 of the flat matrix array.
    EXPECT_NEAR(m.m[12], t.x, 1e-12);
    EXPECT_NEAR(m.m[13], t.y, 1e-12);
    EXPECT_NEAR(m.m[14], t.z, 1e-12);
}

// Both overloads pass the length along, so the text is not cut or overrun by a search for a
// terminator.
std::string PointLightText(const qzstring_view& view)
{
    return std::string(view.GetText(), view.GetLength());
}

std::string PointLightText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}
} // namespace

TEST(graphics_pointlight, PropertiesInOrderWithTheirDefaults)
{
    const qztype& type = qztype::Get<graphics_pointlight>();
    EXPECT_EQ(PointLightText(type.GetName()), "graphics_pointlight");
    ASSERT_EQ(type.GetBases().count, 1u);
    EXPECT_EQ(type.GetBases()[0], &qztype::Get<qzgraphics>());
    const std::vector<std::pair<std::string, std::string>> expected = {{"PositionID", "qzmessagepumpid"},
                                                                       {"OrientationID", "qzmessagepumpid"},
                                                                       {"Shift", "vector3_float64"},
                                                                       {"InputModulation", "qzgetinput<double>"},
                                                                       {"InputTransform", "qzgetinput<qzmatrix4d>"},
                                                                       {"R0", "vector3_float64"},
                                                                       {"X0", "vector3_float64"},
                                                                       {"Color", "vector4_float64"},
                                                                       {"ConeCenter", "float64"},
                                                                       {"ConeCutoff", "float64"},
                                                                       {"Size", "float64"},
                                                                       {"Brightness", "float64"}};
    // Asserted because the loop below indexes the members by the size of the expected list.
    ASSERT_EQ(type.GetMembers().count, expected.size());
    for (uint64_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(PointLightText(type.GetMembers()[i]->GetName()), expected[i].first);
        EXPECT_EQ(PointLightText(type.GetMembers()[i]->GetTypeName()), expected[i].second);
    }

    auto* light = static_cast<graphics_pointlight*>(type.CreateInstance());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->m_X0.x, 1.0);
    EXPECT_EQ(light->m_Color.w, 1.0);
    EXPECT_EQ(light->m_ConeCenter, 0.7);
    EXPECT_EQ(light->m_ConeCutoff, 0.0);
    EXPECT_EQ(light->m_Size, 0.025);
    EXPECT_EQ(light->m_Brightness, 1.0);
    // The model scale is not among the properties listed above; it starts at 1 so that an unscaled
    // light keeps its lengths.
    EXPECT_EQ(light->m_ModelScale, 1.0);
    // Modulation starts connected to a constant 1, so a light without a modulation link is fully
    // lit. The transform input starts unconnected and is then left out of the pose.
    ASSERT_TRUE(light->m_InputModulation.IsConnected());
    EXPECT_EQ(light->m_InputModulation.Get(), 1.0);
    EXPECT_FALSE(light->m_InputTransform.IsConnected());
    // The instance created through the type is owned by this test and has to be destroyed here.
    qzmemory_Destroy(light);
}

// The cone factor runs from 0 at ConeCutoff to 1 at ConeCenter and is limited to that range. With
// the defaults 0 and 0.7, a cosine of 0.35 gives 0.35 / 0.7 = 0.5 and a cosine of 0.8 gives 1.
// Behind the light the cosine is negative and the factor 0.
TEST(graphics_pointlight, ConeFactorSetsColourAndRadius)
{
    // The default light at the origin shines along +x; the viewer stands 1 km away.
    const double d = 1000.0;
    const double c35 = 0.35;
    // The matching sine keeps the viewer exactly d away, so c35 is the cosine of the angle to X0.
    const double s35 = std::sqrt(1.0 - c35 * c35);

    struct Case
    {
        const char* name;
        qzvector3d camera;
        double cone;
    };

    const Case cases[] = {{"along X0", {d, 0, 0}, 1.0},
                          {"inside the full cone", {d * 0.8, d * 0.6, 0}, 1.0},
                          {"halfway between cutoff and centre", {d * c35, 0, d * s35}, 0.5},
                          {"at right angles", {0, d, 0}, 0.0},
                          {"behind", {-d, 0, 0}, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics_pointlight light;
        light.AfterLoading();
        // u is v / (|v| + 0.001): the 1e-6 shortfall at 1 km is within the tolerance.
        const graphics_pointlight_record record = Evaluate(light, c.camera);
        const double e = c.cone;
        const double k = e / (0.7 * e + 1.0);
        // Only the halfway case needs this width: its factor depends directly on the slightly
        // short cosine, while the others are limited to 0 or 1.
        EXPECT_NEAR(record.red, k, 2e-6);
        EXPECT_NEAR(record.radius, (e + 8.0) * 0.025, 2e-6);
    }

    // Seen along its axis with x = 2000 and modulation 1: e = 1, k = 1/1.7, radius 9 × Size.
    graphics_pointlight light;
    light.AfterLoading();
    // At 10 m the cosine is 10 / 10.001, still well above 0.7, so the factor is limited to exactly
    // 1 and the tight tolerance holds.
    const graphics_pointlight_record ahead = Evaluate(light, {10, 0, 0});
    EXPECT_NEAR(ahead.red, 1.0 / 1.7, 1e-12);
    EXPECT_NEAR(ahead.radius, 0.225, 1e-12);
    const graphics_pointlight_record side = Evaluate(light, {0, 10, 0});
    // At right angles the factor is exactly zero, so the channels can be compared without a
    // tolerance.
    EXPECT_EQ(side.red, 0.0);
    EXPECT_EQ(side.green, 0.0);
    EXPECT_EQ(side.blue, 0.0);
    EXPECT_NEAR(side.radius, 8.0 * 0.025, 1e-15);
}

TEST(graphics_pointlight, IntensityScalesWithBrightnessModulationAndDarkness)
{
    graphics_pointlight light;
    // The alpha of 0.3 must not reach the record, whose alpha is expected to stay 1.
    light.m_Color = {1.0, 0.5, 0.0, 0.3};
    light.m_Brightness = 2.0;
    light.m_Size = 0.1;
    light.m_InputModulation.function = [] { return 0.5; };
    light.AfterLoading();
    // e = 1 × 2 × 0.5 × (2000 / 500) = 4, k = 4 / 3.8.
    const graphics_pointlight_record record = Evaluate(light, {10, 0, 0}, 500.0);
    const double k = 4.0 / 3.8;
    // Red is about 1.053 here: the colour is not limited to 1.
    EXPECT_NEAR(record.red, k, 1e-12);
    EXPECT_NEAR(record.green, 0.5 * k, 1e-12);
    EXPECT_EQ(record.blue, 0.0);
    EXPECT_EQ(record.alpha, 1.0);
    EXPECT_EQ(record.size, 0.1);
    // (4 + 8) × 0.1 = 1.2, with the light's own size in place of the default.
    EXPECT_NEAR(record.radius, 1.2, 1e-12);

    // A modulation input holding no function reads 0: the light is dark.
    light.m_InputModulation.function.Destroy();
    // With e = 0 all channels are zero whatever the colour, so the helper for white lights can be
    // used on this orange one; only the size has to be passed.
    ExpectRecord(Evaluate(light, {10, 0, 0}), 0.0, 0.1);
}

TEST(graphics_pointlight, EqualConeCosinesGiveNoNaN)
{
    // The factor divides by zero: an infinite one is limited to 1 or 0, NaN (0 / 0, seen at right angles to a
    // zero cutoff) gives 0.
    struct Case
    {
        const char* name;
        double cosine;
        qzvector3d camera;
        double cone;
    };

    const Case cases[] = {
        {"inside", 0.5, {10, 0, 0}, 1.0}, {"outside", 0.5, {0, 10, 0}, 0.0}, {"on the edge", 0.0, {0, 10, 0}, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics_pointlight light;
        // With both cosines at 0.5, a viewer ahead gives 0.4999 / 0, plus infinity and so 1; one
        // at the side gives -0.5 / 0, minus infinity and so 0.
        light.m_ConeCenter = c.cosine;
        light.m_ConeCutoff = c.cosine;
        light.AfterLoading();
        ExpectRecord(Evaluate(light, c.camera), c.cone);
    }
}

TEST(graphics_pointlight, InputTransformSitsBetweenBodyPoseAndLightOffset)
{
    // Body: a quarter turn about z at (1, 2, 3); the light 1 m along the part's x.
    const double half = std::numbers::pi / 4.0;
    const double position[3] = {1, 2, 3};
    // The quaternion has its scalar part first and uses half the angle, so cos 45° and sin 45°
    // about z make a quarter turn.
    const double orientation[4] = {std::cos(half), 0, 0, std::sin(half)};
    const qzmatrix4d quarterTurn = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2.0, {0, 0, 1});

    struct Case
    {
        const char* name;
        bool bound;
        qzvector3d place;
    };

    // Body × T × offset puts the light at Body(T(R0)) = Body((0, 1, 0)); without T at Body(R0).
    const Case cases[] = {{"bound", true, {0, 2, 3}}, {"unbound", false, {1, 3, 3}}};
    // Bound: T takes R0 from (1, 0, 0) to (0, 1, 0), the body turns that to (-1, 0, 0) and adds
    // (1, 2, 3), giving (0, 2, 3). Unbound: only the body turn applies, (0, 1, 0) + (1, 2, 3) =
    // (1, 3, 3).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics_pointlight light;
        light.m_PositionID.id = kPosition;
        light.m_OrientationID.id = kOrientation;
        light.m_R0 = {1, 0, 0};
        if (c.bound)
        {
            light.m_InputTransform.function = [quarterTurn] { return quarterTurn; };
        }
        light.AfterLoading();
        // The body pose comes only from messages, position and orientation each under its own id;
        // both must arrive before the light is evaluated.
        EXPECT_TRUE(light.HandleMessage({kPosition, position, sizeof(position)}));
        EXPECT_TRUE(light.HandleMessage({kOrientation, orientation, sizeof(orientation)}));
        const qzvector3d& p = c.place;
        // X0 turns with the light: a half turn when bound (seen from −x), a quarter turn otherwise (from +y).
        const qzvector3d viewer = c.bound ? qzvector3d{p.x - 10, p.y, p.z} : qzvector3d{p.x, p.y + 10, p.z};
        const graphics_pointlight_record record = Evaluate(light, viewer);
        ExpectTranslation(light.GetTransform(), p);
        // Full intensity is reached only if X0 took the same turns as the place. With X0 left
        // along +x, the bound viewer would stand behind the light and see 0.
        ExpectRecord(record, 1.0);
    }
}

TEST(graphics_pointlight, ShortPosePayloadsAreTakenButNotRead)
{
    // Four values, though a position uses three, so that the cases with a foreign id can state 32
    // bytes without reaching past the array.
    const double position[4] = {5, 6, 7, 0};
    // Scalar part first, this is a half turn about z, which leaves a matrix clearly different from
    // the starting one.
    const double turn[4] = {0, 0, 0, 1};

    struct Case
    {
        const char* name;
        qzgraphics_message message;
        bool taken;
        bool moved;
    };

    // A position needs 3 × 8 = 24 bytes and an orientation 4 × 8 = 32; each is also tried one byte
    // short.
    const Case cases[] = {{"position", {kPosition, position, 24}, true, true},
                          {"short position", {kPosition, position, 23}, true, false},
                          {"orientation", {kOrientation, turn, 32}, true, true},
                          {"short orientation", {kOrientation, turn, 31}, true, false},
                          {"other id", {77, position, 32}, false, false},
                          {"id 0", {0, position, 32}, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        graphics_pointlight light;
        light.m_PositionID.id = kPosition;
        light.m_OrientationID.id = kOrientation;
        // Taken means that the id matched, not that the pose was used: a short payload still
        // returns true. An id of 0 is not taken.
        EXPECT_EQ(light.HandleMessage(c.message), c.taken);
        // The body transform starts equal to a default matrix, so any difference, at zero
        // tolerance, shows that the payload was read.
        EXPECT_EQ(!qzmatrix4d::IsEqual(light.GetBodyTransform(), qzmatrix4d(), 0.0), c.moved);
    }
}

TEST(graphics_pointlight, ScaleMovesPlaceAndShiftButNotTheCone)
{
    graphics_pointlight light;
    light.m_R0 = {1, 0, 0};
    light.m_Shift = {0, 0, 1};
    light.m_X0 = {2, 0, 0};
    light.m_ConeCenter = 4.0; // a cone that the length of X0 reaches: c = 2 / 4 along the axis
    // The scale is applied before AfterLoading, and the pose checked below includes it.
    light.ApplyScale(2.0, 1);
    light.AfterLoading();
    const graphics_pointlight_record record = Evaluate(light, {1000, 0, 0});
    // The place is R0 times the scale, 1 × 2, while m_R0 itself is expected to keep its 1. Shift
    // is treated the other way: its stored value is doubled.
    ExpectTranslation(light.GetTransform(), {2, 0, 0});
    EXPECT_EQ(light.m_Shift.z, 2.0);
    EXPECT_EQ(light.m_R0.x, 1.0);
    EXPECT_EQ(light.m_X0.x, 2.0);
    // Cone factor 2 / 4 = 0.5, so the radius is (0.5 + 8) × 0.025 = 0.2125. Had X0 been scaled
    // too, its length of 4 would have given a factor of 1 and a radius of 0.225.
    EXPECT_NEAR(record.radius, 8.5 * 0.025, 1e-6);
}

TEST(graphics_pointlight, RegistersOneLightEntryAndNoGeometries)
{
    qzgraphics_testing::LoadedModel model("    <[graphics_pointlight][][graphics_pointlight]\n"
                                          "      <[string8][Name][nav]>\n"
                                          "      <[string8][GeometryList][wing tail]>\n"
                                          "    >\n");
    qzgraphics& node = model.Node(0);
    // The two names in GeometryList give the node two geometries, which makes the single entry
    // below meaningful: the light adds one entry for itself, not one per geometry.
    ASSERT_EQ(node.GetGeometries().count, 2u);
    node.RegisterGeometryUsers(model.Get());
    ASSERT_EQ(model.Get().GetDrawList().count, 1u);
    const qzmodel_drawentry& entry = model.Get().GetDrawList()[0];
    EXPECT_EQ(entry.node, &node);
    // An entry for a light has no geometry, so code that walks the draw list has to look at the
    // kind before using that pointer.
    EXPECT_EQ(entry.geometry, nullptr);
    EXPECT_EQ(entry.kind, qzmodel_drawentry::kPointLight);
}

TEST(graphics_pointlight, FlasherOutputModulatesTheLightInADefinition)
{
    // The capture starts before the model is loaded, so warnings about links that fail to resolve
    // during loading are seen too.
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model("    <[graphics_input][][graphics_input]\n"
                                          "      <[string8][Name][clock]>\n"
                                          "      <[qzmessagepumpid][InputID][time]>\n"
                                          "    >\n"
                                          "    <[graphics_flasher][][graphics_flasher]\n"
                                          "      <[string8][Name][strobe]>\n"
                                          "      <[qzstringhash][Function][DoublePulse]>\n"
                                          "      <[float64][Period][2]>\n"
                                          "      <[qzgetinput<double>][InputTime][clock.Output]>\n"
                                          "      <[qzgetinput<double>][InputEnable][1]>\n"
                                          "    >\n"
                                          "    <[graphics_pointlight][][graphics_pointlight]\n"
                                          "      <[string8][Name][tip]>\n"
                                          "      <[qzgetinput<double>][InputModulation][strobe.Output]>\n"
                                          "      <[vector4_float64][Color][1 0 0 1]>\n"
                                          "      <[float64][Size][0.05]>\n"
                                          "    >\n");
    qzmodel& m = model.Get();
    ASSERT_EQ(m.GetVisualNodes().GetCount(), 3u);
    EXPECT_FALSE(log.Contains("WARNING")) << log.GetText();
    // The nodes were only loaded so far; each gets AfterLoading and then SetUp before any value is
    // read.
    for (qzgraphics* node : m.GetVisualNodes())
    {
        node->AfterLoading();
        node->SetUp(qzstring());
    }
    // Nodes are indexed in the order of the definition: clock is 0, strobe 1 and tip 2, which
    // makes the cast valid.
    auto& light = static_cast<graphics_pointlight&>(model.Node(2));
    // The id is looked up by the name that the clock's InputID uses, so the message queued below
    // reaches that node.
    const int32_t time = m.GetMessageID("time");
    // Period 2 s: lit for t in [0, 0.06) and (0.2, 0.26).
    const std::pair<double, bool> cases[] = {{0.0, true}, {0.05, true}, {0.1, false}, {0.22, true}, {1.0, false}};
    for (const auto& [t, lit] : cases)
    {
        SCOPED_TRACE(t);
        m.QueueMessage(time, sizeof(t), &t);
        // Delivery has to come before the evaluation: queuing alone does not hand the time to the
        // clock. Evaluate then pulls the modulation from strobe, which pulls its time from clock.
        m.DeliverMessages();
        const graphics_pointlight_record record = Evaluate(light, {10, 0, 0});
        if (lit)
        {
            // The flasher keeps its default range of 0 to 1, so a lit pulse gives modulation 1 and
            // e = 1. For example, t = 0.22 is 0.11 of the 2 s period, inside the second pulse.
            EXPECT_NEAR(record.red, 1.0 / 1.7, 1e-12);
            EXPECT_NEAR(record.radius, 9.0 * 0.05, 1e-12);
        }
        else
        {
            EXPECT_EQ(record.red, 0.0);
            EXPECT_EQ(record.green, 0.0);
            EXPECT_EQ(record.blue, 0.0);
            // Between pulses the colour is black, but the radius keeps its floor of 8 × 0.05 =
            // 0.4.
            EXPECT_EQ(record.radius, 8.0 * 0.05);
        }
    }
}
