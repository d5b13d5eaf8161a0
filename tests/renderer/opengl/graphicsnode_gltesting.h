#pragma once
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qz_qztexture_index_pair.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

// Helpers of the graphics-node drawing tests: the patches and materials of a mesh file built by hand (position,
// normal, texture coordinates; one diffuse texture a material), and small textures of one value on the real back
// end. Tests only.
namespace graphicsnode_gltesting
{
// A position in metres.
struct vertex
{
    double x, y, z;
};

inline qzxglpatch& AddPatch(qzxglscene& scene, const char* name, int32_t material)
{
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    geometry->name = qzstring_u8::ConstructFromCString(name);
    scene.geometries.PushBack(geometry);
    qzxglpatch& patch = *geometry->patch_list.EmplaceBack();
    patch.material_id = material;
    patch.vf_size = 8;
    patch.vertex_attrib_offset[0] = 0; // position
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3; // normal
    patch.vertex_attrib_size[1] = 3;
    patch.vertex_attrib_offset[4] = 6; // texture coordinates
    patch.vertex_attrib_size[4] = 2;
    return patch;
}

inline void AddVertex(qzxglpatch& patch, const vertex& v)
{
    for (double f : {v.x, v.y, v.z, -1.0, 0.0, 0.0, 0.5, 0.5})
    {
        patch.vertices.PushBack(float(f));
    }
}

inline void AddMaterial(qzxglscene& scene, const char* name, const char* texture)
{
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    material.name = qzstring_u8::ConstructFromCString(name);
    qz_qztexture_index_pair& diffuse = *material.texture_list.EmplaceBack();
    diffuse.SetChannel(qzstring_u8("diffuse"));
    diffuse.texture_name = qzstring::ConstructFromChars(std::strlen(texture), texture);
}

// A 4 x 4 RGBA texture with value in every byte, made on the device.
inline std::unique_ptr<qztexture> ConstantTexture(qzrenderer_opengl& renderer, const char* name, uint8_t value)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(64, value);
    auto texture =
        std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f,
                                    qzstring_path::ConstructFromChars(std::strlen(name), name), pixels);
    EXPECT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *texture, 0, 0));
    return texture;
}
} // namespace graphicsnode_gltesting
