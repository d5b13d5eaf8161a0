#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "xgl/shaders/qz_shader_fixed_uniform.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cstdint>
#include <string>

class qzmeshtool_trimesh;

// One geometry of a mesh recipe: a primitive shape (or the groups of an OBJ file) with its placement, material and
// build options. The mesh tool's own record, read from recipe files through the registry. Shapes are built
// around their own axis, counter-clockwise from outside; the placement matrix is stored, not baked in. One thread.
class qzmeshtool_primitive
{
public:
    QZ_DECLARE_TYPE(qzmeshtool_primitive, void, "qzmeshtool_primitive");

    // The shape as triangles, its texture coordinates mapped by MapRegions. False with the reason for an unknown
    // kind or a dimension or region out of range; "obj" primitives are read by the recipe instead.
    bool Build(qzmeshtool_trimesh& mesh, std::string& error) const;
    // Maps the mesh's texture coordinates (0 to 1 as built or read) into uv_rect, or a box's faces each into its
    // uv_faces region. False with the reason when a region leaves 0 to 1 or uv_faces is not six regions of a box.
    bool MapRegions(qzmeshtool_trimesh& mesh, std::string& error) const;

    qzstring_u8 name;               // "name": the geometry's name
    qzstring_u8 tag;                // "tag"
    qzstring_u8 kind;               // "kind": box, cylinder, cone, sphere, grid, arrowhead, arrowshaft, thermal or obj
    qzmatrix4d matrix;              // "matrix": the geometry's placement
    qzvector3d size{1.0, 1.0, 1.0}; // "size": box edges; grid x and y extents
    double radius = 0.5;            // "radius": cylinder, cone, sphere, arrow parts, thermal column
    double height = 1.0;            // "height": cylinder, cone, thermal column (along z); arrow parts (along x)
    int32_t segments = 16;          // "segments": around the axis; grid cells along x
    int32_t rings = 8;              // "rings": sphere bands from pole to pole; grid cells along y
    int32_t caps = 1;               // "caps": cylinders closed at both ends
    qzstring_u8 normals = "smooth"; // "normals": smooth or flat
    int32_t uv = 1;                 // "uv": store texture coordinates
    int32_t strip = 0;              // "strip": store the triangles as one strip
    int32_t weights = 0;            // "weights": skin weight components a vertex (0 for none, at most 4)
    int32_t collision = 1;          // "collision": build the collision mesh from the patch
    qzstring_u8 material = "default";             // "material": material name; primitives naming one material share it
    qzstring_u8 shader_hint;                      // "shader_hint": of the material, where this primitive introduces it
    qzlist<qz_qztexture_index_pair> texture_list; // "texture_list": likewise
    qzlist<qz_shader_fixed_uniform> uniform_list; // "uniform_list": likewise
    qzstring_u8 file;                             // "file": OBJ file of an "obj" primitive, beside the recipe
    // "uv_rect": the texture's region u0 v0 u1 v1 (each 0 to 1, v 0 at the picture's bottom) that the coordinates
    // map onto, so that parts can share one atlas; u0 > u1 or v0 > v1 mirror the region
    double uv_rect[4] = {0.0, 0.0, 1.0, 1.0};
    // "uv_faces": a box's six regions, four numbers each as uv_rect, for its faces in the order +x, −x, +y, −y, +z,
    // −z; empty for uv_rect on all. Seen from outside, u runs along +y, −y, −x, +x, +x, −x and v along +z on the
    // four sides, +y on the top and bottom.
    qzlist<double> uv_faces;
};
