/*
 * Gives the visual node tests a model loaded through the real file path. LoadedModel saves a scene
 * of three triangles and a definition text to a temporary folder, loads the mesh, then the
 * definition, and last resolves the graphics links, which need both. The geometries a test reads
 * are therefore the loaded ones, not those AddTriangle made.
 */
#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "file/qz2file.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglscene_base.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Models of the visual node tests: a definition's graphics section read beside a small mesh file.
namespace qzgraphics_testing
{
inline qzstring_path ToPath(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

// A geometry of one triangle with its own placement (x translation) and a collision copy of the triangle.
inline void AddTriangle(qzxglscene& scene, const char* name, double x)
{
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    // Read before the push at the end, so the id equals the index the geometry gets.
    geometry->id = int32_t(scene.geometries.count);
    geometry->name = qzstring_u8::ConstructFromCString(name);
    geometry->matrix.m[12] = x;
    qzxglpatch& patch = *geometry->patch_list.EmplaceBack();
    patch.material_id = -1;
    // Three floats per vertex and nothing but the position at offset 0, so the nine floats below
    // make three vertices.
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f})
    {
        patch.vertices.PushBack(f);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
        geometry->mesh_collision.face_indices_list.PushBack(i);
    }
    patch.num_faces = 1;
    for (const qzvector3f& p : {qzvector3f{0, 0, 0}, qzvector3f{1, 0, 0}, qzvector3f{0, 1, 0.5f}})
    {
        geometry->mesh_collision.point_list.PushBack(p);
    }
    scene.geometries.PushBack(geometry);
}

// The model of a definition text loaded beside a three-geometry mesh file, its graphics links resolved.
class LoadedModel
{
public:
    explicit LoadedModel(const std::string& graphics)
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        {
            qzxglscene scene;
            AddTriangle(scene, "wing", 0.0);
            AddTriangle(scene, "tail", 2.0);
            AddTriangle(scene, "canopy", -1.0);
            const qz2file saver{};
            EXPECT_TRUE(saver.SaveFile(ToPath(m_Folder.File("model.qzb")), {&qztype::Get<qzxglscene>(), &scene}));
        }
        // The cast is valid because the factory set above makes qzxglscene objects.
        auto& scene = static_cast<qzxglscene&>(m_Model.GetGeometry());
        EXPECT_EQ(qzxgl_LoadGeometry(ToPath(m_Folder.File("model.qzb")), nullptr, false, nullptr, scene), 1);
        // The caller's text has to end with a line break, or the closing bracket joins its last
        // line.
        const std::string text = "<[file][][]\n  <[section][graphics][]\n" + graphics + "  >\n>\n";
        qztest_tempfolder::Write(m_Folder.File("model.qzd"), std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(m_Model.LoadDynamics(ToPath(m_Folder.File("model.qzd"))));
        for (const qzmodel_link& link : m_Model.GetGraphicsLinks())
        {
            m_Model.LinkGraphicsProperty(link);
        }
    }

    // The factory is static and shared, so it is cleared here for the tests that follow.
    ~LoadedModel() { qzxglscene_base::SetFactory(nullptr); }

    qzmodel& Get() { return m_Model; }

    qzxglgeometry_base* Geometry(uint64_t index) { return m_Model.GetGeometry().geometries[index]; }

    qzgraphics& Node(uint64_t index) { return *m_Model.GetVisualNodes()[index]; }

private:
    // Declared before the model, so the folder is destroyed after it.
    qztest_tempfolder m_Folder{"qzgraphics_loading_test"};
    qzmodel m_Model;
};
} // namespace qzgraphics_testing
