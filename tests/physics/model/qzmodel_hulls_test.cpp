/*
 * Checks which hull components CreateHulls derives from fuselage, wing and wheel parts, and what a
 * hull takes from its source. AddSource builds the parts by hand and appends them to the model's
 * component list, the same list the hulls are appended to. An Installed object has to exist before
 * CreateHulls runs; without one the list stays as it was.
 */
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_composites_testing.h"

#include <gtest/gtest.h>

#include <string>

using qzmodel_testing::Composites;
using qzmodel_testing::Installed;
using qzmodel_testing::MakeBody;
using qzmodel_testing::Names;
using qzmodel_testing::Part;

namespace
{
Part* AddSource(qzmodel& model, const char* className, const char* name, int stations, qzuniverse* body)
{
    Part* source = new Part(className, name);
    // Keeps the five arrays equally long, one entry per station; three stations give a = 0, 0.5,
    // 1.
    for (int i = 0; i < stations; ++i)
    {
        source->a.push_back(0.5 * i);
        source->b.push_back(0.2);
        source->c.push_back(-0.2);
        source->d.push_back(0.1);
        source->e.push_back(0.1);
    }
    source->body = body;
    model.GetComponents().PushBack(source);
    return source;
}
} // namespace

TEST(qzmodel, HullsFollowTheirSourcesAtTheEnd)
{
    Installed installed;
    qzmodel model;
    qzuniverse* body = MakeBody("Body", {});
    model.GetComponents().PushBack(body);
    AddSource(model, "aerofuselage", "Fuselage", 2, body);
    AddSource(model, "aerofuselage", "Stub", 1, body);                // one station: no hull
    AddSource(model, "aerofuselage", "Floats", 3, body)->flag = true; // has its own swimmer
    AddSource(model, "aerowing", "Wing", 2, body);
    AddSource(model, "aerowing", "Tail", 3, body)->flag = true; // NoSplash
    Part* wheel = AddSource(model, "wheelhull", "Wheel", 0, body);
    wheel->wheel.radius = 0.5;
    AddSource(model, "qzmodel_testother", "Other", 2, body);
    model.CreateHulls();
    EXPECT_EQ(Names(model.GetComponents()),
              "Body Fuselage Stub Floats Wing Tail Wheel Other FuselageHull WingHull TailHull WheelHull ");
    qzlist<qzuniverse*>& list = model.GetComponents();

    struct Expected
    {
        size_t vertices;
        size_t triangles;
        int splash;
    };

    // The numbers fit closed rings: a fuselage of two 8-point rings plus two end centres has 18
    // vertices and 16 + 2 * 8 = 32 triangles, a three-station wing 3 * 4 = 12 vertices and 16 + 4
    // = 20 triangles.
    const Expected expected[] = {{18, 32, -1}, {8, 12, 1}, {12, 20, 0}, {8, 12, -1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Eight parts precede the hulls, so the first hull is at index 8.
        Part* hull = Composites::P(list[8 + i]);
        EXPECT_EQ(hull->vertices.size(), 3 * expected[i].vertices);
        EXPECT_EQ(hull->triangles.size(), 3 * expected[i].triangles);
        EXPECT_EQ(hull->splash, expected[i].splash);
        EXPECT_EQ(hull->body, body);
        EXPECT_TRUE(hull->IsAutoCreated());
        EXPECT_EQ(hull->initialised, 1);
        EXPECT_EQ(hull->registered, 1);
        EXPECT_EQ(hull->GetAirData(), model.GetAirData());
    }
    // WheelHull: radius 0.5 * cos 45° = 0.35355.
    EXPECT_FLOAT_EQ(Composites::P(list[11])->vertices[0], 0.35355f);
}

TEST(qzmodel, HullsNeedInstalledClasses)
{
    qzmodel model;
    AddSource(model, "aerowing", "Wing", 2, nullptr);
    model.CreateHulls();
    EXPECT_EQ(model.GetComponents().count, 1u);
}
