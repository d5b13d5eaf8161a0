#include "core/qzmemory.h"
#include "core/qzstring.h"
#include "physics/qzgraphics.h"
#include "physics/qzmodel.h"
#include "physics/qzmodelmanager.h"
#include "scene/qzscene_loaderservices.h"
#include "support/qztest_logcapture.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

const std::string kAircraft = std::string(QZ_TEST_ASSETS_DIR) + "/mesh/aircraft.qzb";

// Models hold full scenes and reach the services, as the program sets them up, for one test.
struct installed_services
{
    installed_services()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
    }

    ~installed_services()
    {
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    qzscene_loaderservices services;
};
} // namespace

TEST(qzscene_loaderservices, LoadsCountsAndMergesMeshFileGeometries)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft)) << "run through ctest: the make_test_assets fixture writes it";
    installed_services installed;
    qzxglscene scene;
    EXPECT_EQ(installed.services.LoadGeometry(Text(kAircraft), nullptr, scene), 12);
    EXPECT_EQ(installed.services.LoadGeometry(Text(kAircraft + ".none"), nullptr, scene), -1);
    qzxglscene_base bare;
    EXPECT_EQ(installed.services.LoadGeometry(Text(kAircraft), nullptr, bare), -2);

    // The two ailerons (one patch each, one material): one merged geometry in their place.
    qzlist<qzxglgeometry_base*> node;
    node.PushBack(scene.geometries[4]);
    node.PushBack(scene.geometries[5]);
    EXPECT_EQ(installed.services.CountPatches(node), 2u);
    ASSERT_TRUE(installed.services.MergeNodeGeometries(node, scene));
    ASSERT_EQ(node.count, 1u);
    EXPECT_EQ(node[0]->GetName(), qzstring_u8("aileron_l0"));
    EXPECT_EQ(scene.geometries.count, 11u);
    EXPECT_EQ(static_cast<qzxglgeometry*>(node[0])->patch_list[0].GetVertexCount(), 48u);
    qzxglgeometry_base bareGeometry;
    qzlist<qzxglgeometry_base*> withBare;
    withBare.PushBack(&bareGeometry);
    EXPECT_FALSE(installed.services.MergeNodeGeometries(withBare, scene));

    // No sound system in the tests: no glider sound, and deleting none is harmless.
    EXPECT_EQ(installed.services.LoadSound(Text("glider.wav"), Text("sound/"), Text(""), false), nullptr);
    installed.services.DeleteSound(nullptr);
}

TEST(qzscene_loaderservices, ModelLoadsItsGeometryThroughTheServices)
{
    ASSERT_TRUE(std::filesystem::exists(kAircraft));
    installed_services installed;
    const std::string definition = std::string(QZ_SOURCE_DIR) + "/tests/data/models/loadtest/loadtest.qzd";
    int64_t before = 0;
    // The first round fills what lives for the whole program (the type registry's lazy parts); the second must
    // give back every block it takes.
    for (int round = 0; round < 2; ++round)
    {
        before = qzmemory_GetLiveBlocks();
        qzmodel model;
        qztest_logcapture log;
        ASSERT_TRUE(qzmodelmanager::LoadModel(model, 1, Text(kAircraft), Text(definition), nullptr, 1.0, 1.0, 1.0, true,
                                              false, Text(""), true));
        EXPECT_TRUE(log.Contains("(name='aircraft')")) << log.GetText();
        // The test model's one node draws nothing, so every loaded geometry is unused and goes.
        EXPECT_EQ(model.GetGeometry().geometries.count, 0u);
        EXPECT_NE(dynamic_cast<qzxglscene*>(&model.GetGeometry()), nullptr);
        model.FinishLoading(false);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
}
