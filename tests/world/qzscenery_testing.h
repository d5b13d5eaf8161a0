#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_sceneryhost.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

// A scenery made of squares for the scenery-loading tests. Tests only.
namespace qzscenery_testing
{
// One square of two upward triangles, as a geometry file of the test scenery gives it.
struct square
{
    square() = default;

    square(std::string n, double cx = 0.0, double cy = 0.0, double h = 5.0, double cz = 0.0,
           std::string materialName = "object", bool withAlpha = false, std::string virtualName = "",
           double virtualX = 0.0)
        : name(std::move(n))
        , x(cx)
        , y(cy)
        , half(h)
        , z(cz)
        , material(std::move(materialName))
        , alpha(withAlpha)
        , virtual_name(std::move(virtualName))
        , virtual_x(virtualX)
    {
    }

    std::string name;
    double x = 0.0; // centre, m
    double y = 0.0;
    double half = 5.0;
    double z = 0.0;
    std::string material = "object";
    bool alpha = false;       // the material's first texture has alpha
    std::string virtual_name; // a virtual geometry of the file, placed at virtual_x
    double virtual_x = 0.0;
};

inline std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

inline qzxglgeometry* MakeSquare(const square& s, qzxglscene& scene)
{
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    material.name = qzstring_u8::ConstructFromCString(s.material.c_str());
    if (s.alpha)
    {
        qzlist<uint8_t> pixels;
        pixels.Resize(16, 5);
        const std::string textureName = s.name + "_color";
        qztexture_ref texture = qztexturecache::CreateTexture(
            qzstring_path::ConstructFromChars(textureName.size(), textureName.c_str()), qztexture::kTypeRgba,
            qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0, 0, 0.0f, true, false);
        material.AddTexture(12, texture);
    }
    qzxglpatch patch;
    patch.vf_size = 3;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.material_id = 0;
    const float h = float(s.half);
    for (float v : {-h, -h, 0.0f, h, -h, 0.0f, h, h, 0.0f, -h, h, 0.0f})
    {
        patch.vertices.PushBack(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = 2;
    qzlist<qzxglpatch> patches;
    patches.PushBack(static_cast<qzxglpatch&&>(patch));
    qzmatrix4d matrix;
    matrix.m[12] = s.x;
    matrix.m[13] = s.y;
    matrix.m[14] = s.z;
    auto* geometry = qzmemory_Create<qzxglgeometry>(qzstring_u8::ConstructFromCString(s.name.c_str()), matrix, patches);
    scene.geometries.PushBack(geometry);
    if (!s.virtual_name.empty())
    {
        qzxglgeometry_virtual* v = scene.virtual_geometry_list.EmplaceBack();
        v->name = qzstring_u8::ConstructFromCString(s.virtual_name.c_str());
        v->matrix.m[12] = s.virtual_x;
    }
    scene.LinkMaterials();
    return geometry;
}

// A scenery in a temporary user folder whose geometry files are the given squares, one file each; the fake scene
// builds each square when its file is loaded.
class objects_field
{
public:
    objects_field()
    {
        qzfile::RegisterTypes();
        std::filesystem::create_directories(m_Temp.GetPath() / "scenery");
        host.user_folder = m_Temp.GetPath().string() + "/";
        scene.make_geometry = [this](const std::string& path, qzxglscene& into)
        {
            const std::string stem = std::filesystem::path(path).stem().string();
            MakeSquare(m_Squares.at(stem), into);
        };
    }

    ~objects_field()
    {
        qzsim::SetScenery(nullptr);
        qzsimenvironment::SetSceneryWater(false, 0.0);
    }

    // kind: the object_static kind ("" for the general group).
    void Add(const std::string& kind, const square& s)
    {
        const std::string stem = "g" + std::to_string(m_Squares.size());
        m_Squares[stem] = s;
        std::ofstream(m_Temp.File("scenery/" + stem + ".qzb")) << "placeholder";
        m_Blocks += "<[string8][object_static][" + kind + "]<[string8][geometry][" + stem + "]>>\n";
    }

    // Where the scenery's plants.tpl and wind map lie; made on request.
    std::string GetDataFolder() const
    {
        std::filesystem::create_directories(m_Temp.GetPath() / "scenery" / "objects-field");
        return m_Temp.GetPath().string() + "/scenery/objects-field/";
    }

    qzscenery* Load(const std::string& extra = "")
    {
        // A coarse wind field unless the test is about the one sized to the static objects: its fine map would
        // take most of the test's time.
        const char* coarseWind = "<[string8][windfield][]<[qzvector3d][min][-1000 -1000 0]>"
                                 "<[qzvector3d][max][1000 1000 0]><[float64][resolution][250]>>\n";
        std::ofstream(m_Temp.File("scenery/objects-field.tsc"))
            << "<[file][][]\n"
            << (coarse_wind ? coarseWind : "") << extra << m_Blocks << ">\n";
        EXPECT_EQ(qzscenery::Load(qzstring("objects-field")), 1);
        return qzsim::GetScenery();
    }

    qztest_sceneryhost host;
    qztest_sceneryscene scene;
    bool coarse_wind = true;

private:
    qztest_tempfolder m_Temp{"qzscenery_objects"};
    std::map<std::string, square> m_Squares;
    std::string m_Blocks;
};

} // namespace qzscenery_testing
