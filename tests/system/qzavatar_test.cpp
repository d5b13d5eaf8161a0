/*
 * Checks how an avatar's hand bones are loaded, mirrored, posed, skinned and handed to the bone
 * buffer. A typical case writes bones to a temporary file, reads them with LoadBones, lets
 * PrepareBones double the list with mirrored copies, and then runs ComputeWorld or ComputePose, in
 * some cases followed by UploadBones. PrepareBones comes before the pose calls because the copies,
 * found at index plus 25 for a full hand, do not exist until then. Other cases fill bone_list by
 * hand or work on a patch of one vertex.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "renderer/qzrenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "system/qzavatar.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::string kHandsFolder = std::string(QZ_SOURCE_DIR) + "/data/objects/hands/";

qzstring_path AvatarTestPath(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

// Writes an avatar file of the given bones, each a parent and an origin; axes as given or the identity.
std::string WriteAvatarFile(const qztest_tempfolder& folder, const std::vector<qzavatar_bone>& bones)
{
    qzavatar avatar;
    for (const qzavatar_bone& bone : bones)
    {
        avatar.bone_list.PushBack(bone);
    }
    // The name is fixed, so two calls with the same folder write to the same path.
    const std::string path = folder.File("test.qzd");
    const qz2file saver{};
    // ASSERT_TRUE needs a function that returns void, so a failed save is only recorded here; the
    // callers stop at their own check of LoadBones.
    EXPECT_TRUE(saver.SaveFile(AvatarTestPath(path), qztyped_pointer{&qztype::Get<qzavatar>(), &avatar}));
    return path;
}

qzavatar_bone AvatarTestBone(int32_t parent, double x, double y, double z)
{
    qzavatar_bone bone;
    bone.parent = parent;
    bone.r0 = qzvector3d{x, y, z};
    return bone;
}

// A frame turned about an oblique axis: a well-formed file need not use axis-aligned bones.
qzavatar_bone AvatarTurnedBone(int32_t parent, double angle, double x, double y, double z)
{
    qzavatar_bone bone = AvatarTestBone(parent, x, y, z);
    // The axis has unit length, 0.36 + 0.64 = 1, so the matrix is a pure rotation and the three
    // vectors taken from it stay orthonormal.
    const qzmatrix4d turn = qzmatrix4d::FromAxisAngle(angle, qzvector3d{0.6, 0.0, 0.8});
    // The matrix keeps its axes in elements 0 to 2, 4 to 6 and 8 to 10. Elements 12 to 14 are the
    // translation, which a bone holds in r0 instead.
    bone.x0 = qzvector3d{turn.m[0], turn.m[1], turn.m[2]};
    bone.y0 = qzvector3d{turn.m[4], turn.m[5], turn.m[6]};
    bone.z0 = qzvector3d{turn.m[8], turn.m[9], turn.m[10]};
    return bone;
}

// In the bind pose a bone's world matrix and its inverse_bind must cancel, so that vertices stay
// where the mesh put them. Callers run PrepareBones and ComputeWorld first, and the loop goes to
// the list's count, so the mirrored copies are covered too.
void ExpectEverySkinIsTheIdentity(const qzavatar& avatar)
{
    for (uint64_t k = 0; k < avatar.bone_list.count; ++k)
    {
        const qzavatar_bone& bone = avatar.bone_list[k];
        qzmatrix4d skin;
        qzmatrix4d::Multiply(bone.world, bone.inverse_bind, skin);
        EXPECT_TRUE(qzmatrix4d::IsEqual(skin, qzmatrix4d(), 1e-12)) << "bone " << k;
    }
}

// A patch of one vertex: position and four skin values.
void MakeSkinPatch(qzxglpatch& patch, const float (&skin)[4])
{
    // Seven floats make a vertex: the position in 0 to 2 and the skin values in 3 to 6, which is
    // why the results are read back from vertices[3 + i].
    patch.vf_size = 7;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[qzxglpatch::kKindWidened] = 3;
    patch.vertex_attrib_size[qzxglpatch::kKindWidened] = 4;
    for (float value : {1.0f, 2.0f, 3.0f, skin[0], skin[1], skin[2], skin[3]})
    {
        patch.vertices.PushBack(value);
    }
}

// A renderer that has no texture buffers to give.
class avatarbufferlessrenderer : public qztest_nullrenderer
{
};
} // namespace

TEST(qzavatar, MirroredCopiesNegateTheListedComponentsAndMoveOnlyPosedParents)
{
    qztest_tempfolder folder("avatar_mirror");
    std::vector<qzavatar_bone> bones;
    for (int32_t k = 0; k < qzavatar::kHandBones; ++k)
    {
        // Bones 0 and 1 are roots, bone 2 hangs from bone 0, and each later bone hangs from the
        // one before it.
        bones.push_back(AvatarTestBone(k <= 1 ? -1 : (k == 2 ? 0 : k - 1), 0.01 * k, 0.02 * k, -0.01 * k));
    }
    // With identity axes the off-diagonal components are zero, and a missing sign change would go
    // unnoticed because 0 equals -0. The oblique turn makes all nine components non-zero.
    bones[4] = AvatarTurnedBone(3, 0.7, 0.1, 0.2, 0.3);
    qzavatar avatar;
    ASSERT_TRUE(avatar.LoadBones(AvatarTestPath(WriteAvatarFile(folder, bones))));
    avatar.PrepareBones();
    ASSERT_EQ(avatar.bone_list.count, 50u);

    struct parent_case
    {
        uint64_t bone;
        int32_t parent;
    };

    // A copy sits 25 places after its original. Bone 4 has parent 3, so its copy 29 gets 3 + 25 =
    // 28. Bone 2 has parent 0 and its copy keeps 0, and the copy of a root stays a root with -1.
    for (const parent_case c : {parent_case{4, 28}, parent_case{2, 0}, parent_case{0, -1}})
    {
        EXPECT_EQ(avatar.bone_list[c.bone + 25].parent, c.parent) << c.bone;
    }
    const qzavatar_bone& right = avatar.bone_list[4];
    const qzavatar_bone& left = avatar.bone_list[29];
    // The origin written to the file as 0.2 is 0.22 by now, scaled by the same 1.1 that
    // PreparePatch applies to vertex positions.
    EXPECT_NEAR(right.r0.y, 0.2 * 1.1, 1e-12);
    // Mirroring across the xz plane negates y in the origin, x0 and z0. In y0 it is x and z that
    // change sign, which is the reflected vector negated once more; this keeps the left frame
    // right-handed, where a plain reflection would turn it inside out.
    const double pairs[][2] = {{left.r0.x, right.r0.x},  {left.r0.y, -right.r0.y}, {left.r0.z, right.r0.z},
                               {left.x0.x, right.x0.x},  {left.x0.y, -right.x0.y}, {left.x0.z, right.x0.z},
                               {left.y0.x, -right.y0.x}, {left.y0.y, right.y0.y},  {left.y0.z, -right.y0.z},
                               {left.z0.x, right.z0.x},  {left.z0.y, -right.z0.y}, {left.z0.z, right.z0.z}};
    for (const auto& pair : pairs)
    {
        // Copying or negating a double is exact, so the pairs are compared without a tolerance.
        EXPECT_EQ(pair[0], pair[1]);
    }
    // Only bone 4 names bone 3 as its parent. The copy of bone 4 hangs from 28 and does not count
    // here.
    EXPECT_EQ(avatar.bone_list[3].child_count, 1);
}

TEST(qzavatar, AParentThatIsNoEarlierBoneMakesARootWithAnErrorLine)
{
    qztest_tempfolder folder("avatar_parents");
    std::vector<qzavatar_bone> bones;
    for (int32_t k = 0; k < 6; ++k)
    {
        // Starts as a plain chain in which bone k hangs from k - 1; two links are then spoiled.
        bones.push_back(AvatarTestBone(k == 0 ? -1 : k - 1, 0.0, 0.0, -0.01 * k));
    }
    bones[3].parent = 3;  // itself
    bones[4].parent = 40; // outside the list
    qzavatar avatar;
    ASSERT_TRUE(avatar.LoadBones(AvatarTestPath(WriteAvatarFile(folder, bones))));
    // Capturing starts after the load, so the lines matched below come from PrepareBones.
    const qztest_logcapture log;
    avatar.PrepareBones();
    EXPECT_EQ(avatar.bone_list[3].parent, -1);
    EXPECT_EQ(avatar.bone_list[4].parent, -1);
    // Bone 5 keeps its parent although bone 4 has just become a root, because 4 is still an
    // earlier index.
    EXPECT_EQ(avatar.bone_list[5].parent, 4);
    EXPECT_TRUE(log.Contains("bone 3 '' names parent 3, not an earlier bone"));
    EXPECT_TRUE(log.Contains("bone 4 '' names parent 40, not an earlier bone"));
    // Six bones mirror to parents past their copies: those become roots too, and nothing reads past the list.
    avatar.ComputeWorld(qzmatrix4d(), qzmatrix4d());
    avatar.UploadBones(nullptr);
    // Six bones and their six copies, each with a matrix of 16 floats, make 192.
    EXPECT_EQ(avatar.GetBoneBuffer().count, 12u * 16u);
}

TEST(qzavatar, BindPoseGivesTheIdentityForTheGeneratedHandAndAnyWellFormedFile)
{
    qzavatar generated;
    ASSERT_TRUE(generated.LoadBones(AvatarTestPath(kHandsFolder + "hands.qzd")));
    // The file holds the bones of one hand; the other hand appears only with PrepareBones.
    ASSERT_EQ(generated.bone_list.count, 25u);
    generated.PrepareBones();
    // With no finger angle set and identity matrices for both hands, the world matrices are the
    // bind pose itself.
    generated.ComputeWorld(qzmatrix4d(), qzmatrix4d());
    ExpectEverySkinIsTheIdentity(generated);

    qztest_tempfolder folder("avatar_bind");
    std::vector<qzavatar_bone> bones;
    for (int32_t k = 0; k < qzavatar::kHandBones; ++k)
    {
        // The bones branch here instead of forming one chain: 3, 6 and 9 hang from bone 2, while 4
        // hangs from 3 and 5 from 4. The angle grows by 0.3 per bone and reaches 7.2 at bone 24,
        // more than a full turn.
        bones.push_back(AvatarTurnedBone(k < 2 ? -1 : (k == 2 ? 0 : (k % 3 == 0 ? 2 : k - 1)), 0.3 * k, 0.01 * k,
                                         -0.02 * k, 0.005 * k));
    }
    qzavatar turned;
    ASSERT_TRUE(turned.LoadBones(AvatarTestPath(WriteAvatarFile(folder, bones))));
    turned.PrepareBones();
    turned.ComputeWorld(qzmatrix4d(), qzmatrix4d());
    ExpectEverySkinIsTheIdentity(turned);
}

TEST(qzavatar, FingerAnglesFollowTheTriggerAndGrip)
{
    qzavatar avatar;
    ASSERT_TRUE(avatar.LoadBones(AvatarTestPath(kHandsFolder + "hands.qzd")));
    avatar.PrepareBones();
    qzavatar_hand left;
    left.trigger = 1.0;
    left.grip = 0.0;
    // Hand 0 is the left one, whose bones are the copies from index 25 on, and hand 1 is the right
    // one. Both are set before ComputePose, which turns their trigger and grip into joint angles.
    avatar.SetHand(0, left);
    avatar.SetHand(1, qzavatar_hand());
    avatar.ComputePose();

    struct angle_case
    {
        uint64_t bone;
        double a1;
    };

    // Left hand 33 and 46; the open right hand rests its other fingers slightly curled.
    for (const angle_case c : {angle_case{33, 0.4}, angle_case{46, 0.6}, angle_case{21, -0.2}, angle_case{8, 0.0}})
    {
        // Bones 33 and 8 are the same joint on the two hands, and so are 46 and 21. The pulled
        // trigger therefore shows as 0.4 against 0.0 and as 0.6 against -0.2.
        EXPECT_NEAR(avatar.bone_list[c.bone].a1, c.a1, 1e-12) << c.bone;
    }
    // Bones 38 and 29 are the copies of 13 and 4; they cover the other two angles, a3 and a2.
    EXPECT_NEAR(avatar.bone_list[38].a3, -0.27, 1e-12);
    EXPECT_NEAR(avatar.bone_list[29].a2, 0.2, 1e-12);
}

TEST(qzavatar, ABentFingerMovesItsTipButNotItsKnuckle)
{
    qzavatar avatar;
    ASSERT_TRUE(avatar.LoadBones(AvatarTestPath(kHandsFolder + "hands.qzd")));
    avatar.PrepareBones();
    // The angle is written straight into the bone and ComputePose is not called, so ComputeWorld
    // bends this joint by exactly 0.5 radians.
    avatar.bone_list[9].a1 = -0.5;
    avatar.ComputeWorld(qzmatrix4d(), qzmatrix4d());
    const auto origin = [&avatar](uint64_t k)
    {
        const qzmatrix4d& w = avatar.bone_list[k].world;
        return std::vector<double>{w.m[12], w.m[13], w.m[14]};
    };
    const qzavatar_bone& knuckle = avatar.bone_list[9];
    // A bone turns about its own origin, so its angle leaves that point in place. With identity
    // hand matrices the point stays at r0.
    EXPECT_NEAR(origin(9)[2], knuckle.r0.z, 1e-12);
    // The tip turns about the joint: same distance from it, but no longer straight ahead.
    const std::vector<double> joint = origin(9);
    const std::vector<double> tip = origin(11);
    // Bone origins share the hand's space and are not relative to the parent, so the length from
    // bone 9 to bone 11 is a plain difference in z.
    const double along = avatar.bone_list[11].r0.z - knuckle.r0.z;
    EXPECT_NEAR(std::hypot(tip[0] - joint[0], tip[1] - joint[1], tip[2] - joint[2]), std::fabs(along), 1e-12);
    // Of the straight length, cos 0.5, about 0.878, remains along z, and sin 0.5, about 0.479,
    // goes sideways into x. The check on x below ignores the sign, so it does not fix the
    // direction of the bend.
    EXPECT_NEAR(tip[2] - joint[2], along * std::cos(0.5), 1e-12);
    EXPECT_GT(std::fabs(tip[0] - joint[0]), 0.01);
}

TEST(qzavatar, HandsNearerThanTwelveCentimetresAreDrawnClear)
{
    struct alpha_case
    {
        double x;
        double alpha;
    };

    // 0.1 is inside the limit and gives 0, 0.12 itself already counts as far enough, and -0.3
    // shows that the distance decides and not the signed coordinate. From the limit on, the result
    // is the 0.5 passed in times the colour's alpha of 0.8, which is 0.4.
    for (const alpha_case c : {alpha_case{0.1, 0.0}, alpha_case{0.12, 0.5 * 0.8}, alpha_case{-0.3, 0.5 * 0.8}})
    {
        qzavatar avatar;
        avatar.left_color[3] = 0.8;
        avatar.right_color[3] = 0.8;
        qzavatar_hand hand;
        hand.pose.position[0] = c.x;
        avatar.SetHand(1, hand);
        double alphas[2];
        avatar.GetHandAlphas(0.5, alphas);
        EXPECT_DOUBLE_EQ(alphas[1], c.alpha) << c.x;
        // Hand 0 is never given a pose here and stays hidden even though its colour has an alpha
        // of 0.8.
        EXPECT_EQ(alphas[0], 0.0);
    }
}

TEST(qzavatar, SkinValuesAreClampedAndOuterFingerWeightsSharpened)
{
    struct skin_case
    {
        float in[4];
        float out[4];
    };

    // A skin value holds a bone index in its whole part and a weight in its fraction: 9.25 is bone
    // 9 with weight 0.25. Sharpening squares the weights and divides by their sum, so 0.0625 and
    // 0.25 over 0.3125 give 0.2 and 0.8. Times 0.99 that is 0.198 and 0.792, stored as 9.198 and
    // 2.792. The factor 1.020304 cancels, and the 0.99 keeps a lone weight from reaching 1 and
    // carrying into the index.
    const float sum = float(0.25 * 0.25 + 0.5 * 0.5) * 1.020304f;
    const skin_case cases[] = {
        {{0.1f, 1.2f, 2.3f, 3.4f}, {0.1f, 1.2f, 2.3f, 3.4f}}, // weights kept
        {{9.25f, 2.5f, 0.0f, 0.0f},                           // an outer finger bone
         {9.0f + float(0.25 * 0.25 * 1.020304 * 0.99 / sum), 2.0f + float(0.25 * 1.020304 * 0.99 / sum), 0.0f, 0.0f}},
        {{70.5f, -3.0f, 0.0f, 0.0f}, {37.5f, 0.0f, 0.0f, 0.0f}}, // past the bones, below zero
    };
    for (const skin_case& c : cases)
    {
        qzxglpatch patch;
        MakeSkinPatch(patch, c.in);
        // With 38 bones the last valid index is 37, so 70.5 becomes 37.5 with its fraction kept.
        // The -3.0 becomes 0.0, which is bone 0 without weight.
        qzavatar::PreparePatch(patch, 38);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(patch.vertices[3 + uint64_t(i)], c.out[i], 1e-5) << c.in[0] << " value " << i;
        }
        // Positions grow by 1.1 whatever happens to the weights, so the mesh keeps the same scale
        // as the bone origins.
        EXPECT_FLOAT_EQ(patch.vertices[0], 1.1f);
        EXPECT_FLOAT_EQ(patch.vertices[2], 3.3f);
    }
}

TEST(qzavatar, BoneBufferHoldsSixteenFloatsPerBoneUpToItsSize)
{
    struct buffer_case
    {
        int32_t bones;
        uint64_t floats;
        bool logged;
    };

    // PrepareBones doubles the list first. 25 bones become 50 and fill 800 floats; 65 become 130,
    // of which 128 are uploaded as 2048 floats while the excess is logged.
    for (const buffer_case c : {buffer_case{25, 800, false}, buffer_case{65, 2048, true}})
    {
        qzavatar avatar;
        for (int32_t k = 0; k < c.bones; ++k)
        {
            avatar.bone_list.PushBack(AvatarTestBone(k == 0 ? -1 : k - 1, 0.0, 0.0, -0.01 * k));
        }
        const qztest_logcapture log;
        avatar.PrepareBones();
        avatar.ComputeWorld(qzmatrix4d(), qzmatrix4d());
        avatar.UploadBones(nullptr);
        EXPECT_EQ(avatar.GetBoneBuffer().count, c.floats) << c.bones;
        // The buffer has room for the full 128 bones even when only 50 are in use.
        EXPECT_GE(avatar.GetBoneBuffer().capacity, 2048u);
        EXPECT_EQ(log.Contains("only the first 128 fit the bone buffer"), c.logged) << c.bones;
    }
}

TEST(qzavatar, LoadFailsWithAnUnreadableFileOrWithoutMeshOrTextureBuffers)
{
    // A data folder of its own: hands as generated, a damaged bone file, and bones without their mesh.
    qztest_tempfolder folder("avatar_load");
    std::filesystem::create_directories(folder.File("objects/hands"));
    std::filesystem::create_directories(folder.File("objects/broken"));
    std::filesystem::create_directories(folder.File("objects/meshless"));
    for (const char* name : {"hands.qzd", "hands.qzb"})
    {
        std::filesystem::copy_file(kHandsFolder + name, folder.File(std::string("objects/hands/") + name));
    }
    std::filesystem::copy_file(kHandsFolder + "hands.qzd", folder.File("objects/meshless/meshless.qzd"));
    {
        // The inner block ends the stream's life, which flushes and closes the file before Load
        // opens it.
        std::ofstream broken(folder.File("objects/broken/broken.qzd"), std::ios::binary);
        // The text starts like a bone file and breaks off inside the bone list, so the file is
        // found but cannot be read to its end.
        broken << "<[file][][]\n    <[qzavatar][][]\n        <[list_qzavatar_bone][Bones][]\x01\xff";
    }
    const std::filesystem::path before = std::filesystem::current_path();
    // Load uses relative paths such as 'objects/broken/broken.qzd', so the current folder decides
    // which data it finds. That folder belongs to the whole process and is put back after the
    // loop.
    std::filesystem::current_path(folder.GetPath());
    const double colour[4] = {0.5, 0.8, 1.0, 1.0};

    struct load_case
    {
        const char* name;
        const char* line;
    };

    // Each case gets one stage further than the one before: no bone file, a damaged one, bones
    // without a mesh, and at last both files but a renderer without texture buffers.
    for (const load_case c :
         {load_case{"no_such_hands", "avatar 'no_such_hands' not loaded"},
          load_case{"broken", "'objects/broken/broken.qzd' is damaged"},
          load_case{"meshless", "avatar mesh 'meshless.qzb' not loaded"}, load_case{"hands", "no texture buffers"}})
    {
        avatarbufferlessrenderer renderer;
        qzrenderer::SetCurrent(&renderer);
        qzavatar avatar;
        const qztest_logcapture log;
        EXPECT_FALSE(avatar.Load(nullptr, c.name, colour, colour)) << c.name;
        EXPECT_TRUE(log.Contains(c.line)) << c.name << ": " << log.GetText();
        // What loaded is still posed without harm.
        avatar.ComputePose();
        avatar.UploadBones(nullptr);
        // The expected size follows whatever bones were loaded, so an empty list must give an
        // empty buffer.
        EXPECT_EQ(avatar.GetBoneBuffer().count, avatar.bone_list.count * 16u) << c.name;
        // The renderer ends with this pass of the loop, so the global pointer to it is cleared
        // first and does not dangle.
        qzrenderer::SetCurrent(nullptr);
    }
    std::filesystem::current_path(before);
}

TEST(qzavatar, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("hands_generate");
    std::string errors;
    // If the program fails there is nothing to compare, so the test stops here and shows the
    // collected error text.
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_HANDS_PATH, "'" + folder.GetPath().string() + "'", errors), 0) << errors;
    for (const char* name : {"hands.qzd", "hands.qzb"})
    {
        // The whole contents are compared, so a change to the generator's output needs the
        // committed files regenerated along with it.
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(std::string("hands/") + name)),
                  qztest_tempfolder::Read(kHandsFolder + name))
            << name;
    }
}
