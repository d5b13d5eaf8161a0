#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "meshtool/qzmeshtool_trimesh.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "system/qzavatar.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/qz_shader_fixed_uniform.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// make_hands <objects folder>
//
// Writes the VR hand model into <objects folder>/hands:
// - hands.qzd: the avatar's bones, a right hand of 25 in the avatar's index layout (wrist 2; thumb 3 to 7, its
//   posed joints 4, 5, 6; the index, middle, ring and little fingers' posed joints 8-10, 13-15, 17-19, 21-23, each
//   finger's tip after them; 12 the middle of the palm), every parent listed before its children;
// - hands.qzb: one box for the palm and one per finger segment, for the right hand and, mirrored, the left (its
//   bones 25 on), each vertex held by its segment's bone alone (four skin values: bone index plus weight).
// Written through the property writer and the mesh tool's; the same run always writes the same bytes.
//
// The hand model's frame is the avatar's wrist frame: the fingers run along -z, the palm faces +x, the thumb
// lies on the -y side. Every finger joint bends about its bone's z axis, which runs along +y.
namespace
{
struct bone_figure
{
    const char* name;
    int parent;
    double origin[3]; // m
    bool finger;      // the finger frame (x along the finger, z across it); else the wrist's own axes
};

// Joint positions of a hand of about 19 cm, wrist to middle fingertip.
constexpr bone_figure kBones[qzavatar::kHandBones] = {
    {"root", -1, {0.0, 0.0, 0.0}, false},           {"forearm", 0, {0.0, 0.0, 0.05}, false},
    {"wrist", 0, {0.0, 0.0, 0.0}, false},           {"thumb_base", 2, {0.012, -0.03, -0.015}, true},
    {"thumb_1", 3, {0.014, -0.042, -0.04}, true},   {"thumb_2", 4, {0.014, -0.046, -0.075}, true},
    {"thumb_3", 5, {0.014, -0.048, -0.102}, true},  {"thumb_tip", 6, {0.014, -0.048, -0.125}, true},
    {"index_1", 2, {0.0, -0.03, -0.09}, true},      {"index_2", 8, {0.0, -0.03, -0.135}, true},
    {"index_3", 9, {0.0, -0.03, -0.163}, true},     {"index_tip", 10, {0.0, -0.03, -0.185}, true},
    {"palm", 2, {0.0, 0.0, -0.045}, true},          {"middle_1", 12, {0.0, -0.01, -0.092}, true},
    {"middle_2", 13, {0.0, -0.01, -0.142}, true},   {"middle_3", 14, {0.0, -0.01, -0.174}, true},
    {"middle_tip", 15, {0.0, -0.01, -0.198}, true}, {"ring_1", 2, {0.0, 0.01, -0.09}, true},
    {"ring_2", 17, {0.0, 0.01, -0.137}, true},      {"ring_3", 18, {0.0, 0.01, -0.167}, true},
    {"ring_tip", 19, {0.0, 0.01, -0.19}, true},     {"little_1", 2, {0.0, 0.03, -0.085}, true},
    {"little_2", 21, {0.0, 0.03, -0.121}, true},    {"little_3", 22, {0.0, 0.03, -0.143}, true},
    {"little_tip", 23, {0.0, 0.03, -0.163}, true},
};

// The boxes: the palm held by the wrist, and each segment from its bone to the next bone of the finger.
struct segment
{
    int bone;
    int end; // the bone at the segment's far end
    double width;
};

constexpr double kPalmHalf[3] = {0.013, 0.042, 0.045}; // m; the palm spans z 0 .. -0.09
constexpr segment kSegments[] = {
    {3, 4, 0.022},   {4, 5, 0.02},    {5, 6, 0.019},   {6, 7, 0.017},   {8, 9, 0.018},   {9, 10, 0.017},
    {10, 11, 0.016}, {13, 14, 0.019}, {14, 15, 0.018}, {15, 16, 0.017}, {17, 18, 0.018}, {18, 19, 0.017},
    {19, 20, 0.016}, {21, 22, 0.016}, {22, 23, 0.015}, {23, 24, 0.014},
};
constexpr double kHeldWeight = 0.99; // the largest weight a skin value's fraction carries

int HandsFail(const std::string& message)
{
    std::fprintf(stderr, "make_hands: %s\n", message.c_str());
    return 1;
}

// An axis-aligned box between low and high, its faces counter-clockwise from outside, flat normals.
void AddHandBox(qzmeshtool_trimesh& mesh, const double (&low)[3], const double (&high)[3])
{
    struct face
    {
        int axis;
        double sign;
    };

    for (const face f : {face{0, 1.0}, face{0, -1.0}, face{1, 1.0}, face{1, -1.0}, face{2, 1.0}, face{2, -1.0}})
    {
        const int u = (f.axis + 1) % 3;
        const int v = (f.axis + 2) % 3;
        double normal[3] = {0.0, 0.0, 0.0};
        normal[f.axis] = f.sign;
        uint32_t corners[4];
        // (u, v) runs counter-clockwise seen from +axis; the negative face takes the corners the other way.
        const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c)
        {
            const int cu = f.sign > 0 ? order[c][0] : order[c][1];
            const int cv = f.sign > 0 ? order[c][1] : order[c][0];
            double p[3];
            p[f.axis] = f.sign > 0 ? high[f.axis] : low[f.axis];
            p[u] = cu != 0 ? high[u] : low[u];
            p[v] = cv != 0 ? high[v] : low[v];
            corners[c] = mesh.AddVertex(qzvector3d{p[0], p[1], p[2]}, qzvector3d{normal[0], normal[1], normal[2]},
                                        qzvector2d{double(cu), double(cv)});
        }
        mesh.AddQuad(corners[0], corners[1], corners[2], corners[3]);
    }
}

// The mesh of one bone's box and the bone that holds it.
struct held_box
{
    qzmeshtool_trimesh mesh;
    int bone;
};

std::vector<held_box> BuildRightHand()
{
    std::vector<held_box> boxes;
    held_box palm;
    palm.bone = 2;
    const double palmLow[3] = {-kPalmHalf[0], -kPalmHalf[1], -2.0 * kPalmHalf[2]};
    const double palmHigh[3] = {kPalmHalf[0], kPalmHalf[1], 0.0};
    AddHandBox(palm.mesh, palmLow, palmHigh);
    boxes.push_back(std::move(palm));
    for (const segment& s : kSegments)
    {
        const double* a = kBones[s.bone].origin;
        const double* b = kBones[s.end].origin;
        held_box box;
        box.bone = s.bone;
        double low[3];
        double high[3];
        for (int k = 0; k < 3; ++k)
        {
            low[k] = std::min(a[k], b[k]);
            high[k] = std::max(a[k], b[k]);
        }
        // The segments run along z; across it each is a square of its width around the joint line.
        for (int k = 0; k < 2; ++k)
        {
            const double centre = (a[k] + b[k]) / 2.0;
            const double half = (high[k] - low[k]) / 2.0 + s.width / 2.0;
            low[k] = centre - half;
            high[k] = centre + half;
        }
        AddHandBox(box.mesh, low, high);
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// The patch of both hands: the right hand's boxes, then their mirror images in y held by the left hand's bones.
// Mirroring turns the triangles inside out, so their corners are taken the other way round.
bool BuildHandsPatch(qzxglpatch& patch)
{
    const std::vector<held_box> right = BuildRightHand();
    qzmeshtool_trimesh both;
    std::vector<int> holders; // per vertex
    for (int side = 0; side < 2; ++side)
    {
        for (const held_box& box : right)
        {
            qzmeshtool_trimesh copy;
            for (const qzmeshtool_trimesh::vertex& v : box.mesh.GetVertices())
            {
                const double flip = side == 0 ? 1.0 : -1.0;
                copy.AddVertex(qzvector3d{v.position.x, flip * v.position.y, v.position.z},
                               qzvector3d{v.normal.x, flip * v.normal.y, v.normal.z}, v.uv);
                holders.push_back(box.bone + (side == 0 ? 0 : qzavatar::kHandBones));
            }
            const std::vector<uint32_t>& t = box.mesh.GetTriangles();
            for (size_t i = 0; i + 2 < t.size(); i += 3)
            {
                if (side == 0)
                {
                    copy.AddTriangle(t[i], t[i + 1], t[i + 2]);
                }
                else
                {
                    copy.AddTriangle(t[i], t[i + 2], t[i + 1]);
                }
            }
            both.Append(copy);
        }
    }
    both.ToPatch(patch, true, false, 4);
    const int32_t skin = patch.vertex_attrib_offset[qzxglpatch::kKindWidened];
    if (skin < 0 || patch.GetVertexCount() != holders.size())
    {
        return false;
    }
    for (uint64_t v = 0; v < patch.GetVertexCount(); ++v)
    {
        float* values = patch.vertices.data + v * uint64_t(patch.vf_size) + uint64_t(skin);
        values[0] = float(holders[v]) + float(kHeldWeight);
        values[1] = values[2] = values[3] = 0.0f;
    }
    return true;
}

int WriteHands(const std::string& objects)
{
    const std::string folder = objects + "/hands";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
    {
        return HandsFail("cannot make '" + folder + "': " + made.message());
    }

    qzavatar avatar;
    for (const bone_figure& figure : kBones)
    {
        qzavatar_bone& bone = *avatar.bone_list.EmplaceBack();
        bone.name = qzstring_u8::ConstructFromChars(256, figure.name);
        bone.parent = figure.parent;
        bone.r0 = qzvector3d{figure.origin[0], figure.origin[1], figure.origin[2]};
        if (figure.finger)
        {
            bone.x0 = qzvector3d{0.0, 0.0, -1.0};
            bone.y0 = qzvector3d{-1.0, 0.0, 0.0};
            bone.z0 = qzvector3d{0.0, 1.0, 0.0};
        }
    }
    const std::string definition = folder + "/hands.qzd";
    const qz2file saver{};
    if (!saver.SaveFile(qzstring_path::ConstructFromChars(definition.size(), definition.c_str()),
                        qztyped_pointer{&qztype::Get<qzavatar>(), &avatar}))
    {
        return HandsFail("cannot write '" + definition + "'");
    }

    qzxglscene scene;
    scene.material_list.EmplaceBack(qzstring_u8("hands"), qzstring_u8("avatar"), qzlist<qz_qztexture_index_pair>(),
                                    qzlist<qz_shader_fixed_uniform>());
    qzlist<qzxglpatch> patches;
    qzxglpatch& patch = *patches.EmplaceBack();
    if (!BuildHandsPatch(patch))
    {
        return HandsFail("the hands' skin values could not be written");
    }
    patch.material_id = 0;
    auto* geometry = qzmemory_Create<qzxglgeometry>(qzstring_u8("hands"), qzmatrix4d(), patches);
    if (geometry == nullptr)
    {
        return HandsFail("out of memory");
    }
    geometry->id = 0;
    scene.geometries.PushBack(geometry);
    std::string error;
    if (!qzmeshtool_WriteScene(scene, folder + "/hands.qzb", true, error))
    {
        return HandsFail(error);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(9, "/dev/null"));
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    if (argc == 2)
    {
        return WriteHands(argv[1]);
    }
    std::fprintf(stderr, "usage: make_hands <objects folder>\n");
    return 2;
}
