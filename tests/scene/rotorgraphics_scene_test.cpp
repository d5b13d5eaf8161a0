/*
 * Loads the sample helicopter through the real model loader, then checks its draw entries and one
 * drawn frame. The loader services must be installed before the scene loads anything, and the
 * recording renderer must be current while the scene lives. Shadow behaviour is read from the kind
 * of each draw entry, the depth offset from the rotor node, and the shaders from the names
 * recorded while drawing.
 */
#include "graphics/rotors/rotorbladegraphics.h"
#include "graphics/rotors/rotorgraphics.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene_modeltesting.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

// The sample helicopter entering the scene as the program adds it: its rotor head, blurred blades, disc and
// simulated blades become draw objects with their own shaders, and the translucent ones cast no shadow.
namespace
{
const std::string kHeliFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainerheli";

// Installs process-wide pointers to its own members, so it has to outlive every scene that loads
// models. The destructor body clears the pointers before the members themselves are destroyed.
struct rotorscene_services
{
    rotorscene_services()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzscene_modelservices::Set(&loader);
        qzmodel_composites::Set(&composites);
    }

    ~rotorscene_services()
    {
        qzmodel_composites::Set(nullptr);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    qzscene_loaderservices services;
    qzscene_modelloader loader;
    qzmodel_bodycomposites composites;
};

std::string GeometryName(const qzxglgeometry_base* geometry)
{
    // The cast gives null for a null pointer as well as for another geometry type, so both are
    // reported as "-".
    const auto* g = dynamic_cast<const qzxglgeometry*>(geometry);
    return g != nullptr ? std::string(g->name.GetData(), g->name.GetLength()) : "-";
}
} // namespace

TEST(rotorgraphics, TrainerheliRotorEntersTheSceneWithItsShadersAndWithoutShadowsOfTheTranslucentParts)
{
    rotorscene_services installed;
    qztest_recordingrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    qzlist<qzstring_path> folders;
    // The inner block makes the scene end before the renderer stops being current.
    folders.PushBack(qzscene_modeltesting::Path(kHeliFolder));
    {
        qzscene_modeltesting::modelscene scene;
        qztest_logcapture log;
        qzscenemodel* heli = scene.LoadAndAddModel(qzscene_modeltesting::Path("trainerheli"), qzstring_path(), folders,
                                                   qzstring_path(), qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 0);
        ASSERT_NE(heli, nullptr) << log.GetText();

        std::set<std::string> noShadow;
        std::set<std::string> shadow;
        // Sets fold repeated names together, so several entries sharing one geometry name count
        // once.
        for (const qzscene_modeldrawentry& entry : heli->draw_entries)
        {
            (entry.kind == qzscene_modeldrawentry::kNoShadow ? noShadow : shadow).insert(GeometryName(entry.geometry));
        }
        // Comparing the whole set also fails when an additional geometry loses its shadow, not
        // just when one of these four gains it.
        EXPECT_EQ(noShadow, (std::set<std::string>{"bladesblurred", "disc", "blade1", "blade2"}));
        EXPECT_EQ(shadow.count("hub"), 1u); // the rigid nodes' geometries may be merged under other names

        rotorgraphics* rotor = nullptr;
        for (qzgraphics* node : heli->model->GetVisualNodes())
        {
            // Keeps the first node that is a rotor; later matches are ignored.
            rotor = rotor != nullptr ? rotor : dynamic_cast<rotorgraphics*>(node);
        }
        ASSERT_NE(rotor, nullptr);
        ASSERT_EQ(rotor->GetDiskGeometries().count, 1u);
        // The expected offset works out at -1.26.
        EXPECT_DOUBLE_EQ(rotor->GetDepthOffset(rotor->GetDiskGeometries()[0]), -2.1 * 0.6);

        qzcamera camera = qzcamera();
        camera.SetPose({-3.0, 0.0, 0.5}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
        camera.UpdateMatrices();
        qzrenderer_state ctx{qzstring_u8("global")};
        // Drops earlier records so that the names below come from this frame alone.
        renderer.draws.clear();
        // Culling fills the main draw lists, so it has to come before the draw.
        scene.CullObjects(camera, qzscene_passmask::kMainView, false, camera, 0.0, scene.main_drawlists);
        scene.Draw(&ctx, camera, qzscene_passmask::kMainView, 0.0, 0.02, qzscene_viewinfo());
        std::set<std::string> drawn;
        for (const qztest_nullrenderer::draw_record& draw : renderer.draws)
        {
            drawn.insert(draw.shader_name);
        }
        // A set's count is 0 or 1, so this asks that each shader was used at least once and allows
        // others.
        EXPECT_TRUE(drawn.count("rotor") == 1 && drawn.count("blade") == 1 && drawn.count("lads_standard") == 1)
            << log.GetText();
        scene.RemoveSceneModel(heli);
    }
    qzrenderer::SetCurrent(nullptr);
}
