/*
 * Loads the skeleton of one hand and a skinned mesh, mirrors the bones into a second hand, and
 * poses and draws both. Load must come first, because it fills bone_list and creates the mesh and
 * bone texture that the rest share. For each frame SetHand stores the inputs, ComputePose turns
 * them into world frames in bone_list, UploadBones sends the skinning matrices to the texture, and
 * Draw reads that texture. The right hand holds the bones from 0, the left hand those from
 * kHandBones.
 */
#include "system/qzavatar.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

// The loader in LoadBones gets this type together with the object, which is how the file's "Bones"
// reach bone_list.
void qzavatar::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Bones", &qzavatar::bone_list));
}

QZ_REGISTER_TYPE(qzavatar);

namespace
{
constexpr uint32_t kBoneTextureIndex = 27; // the texture index of the bone transforms
// Four floats to a texel; a bone's 4×4 matrix therefore takes four texels.
constexpr uint64_t kBoneBufferFloats = uint64_t(qzavatar::kBufferTexels) * 4;
constexpr double kWristTurn = 1.9707963267948965; // rad

// The bones whose vertices bend with a finger's outer joints, on both hands.
bool AvatarIsOuterFingerBone(int32_t bone)
{
    // The second row is the first plus 25, the same joints on the mirrored hand.
    static constexpr int32_t kOuter[] = {9,  10, 11, 14, 15, 16, 18, 19, 20, 22, 23, 24,
                                         34, 35, 36, 39, 40, 41, 43, 44, 45, 47, 48, 49};
    return std::find(std::begin(kOuter), std::end(kOuter), bone) != std::end(kOuter);
}

// A frame made of orthonormal axes and an origin, inverted as such.
qzmatrix4d AvatarRigidInverse(const qzmatrix4d& a)
{
    // Matrices are stored column by column with the origin in elements 12 to 14. Transposing the
    // axes inverts them only while they are orthonormal, so a scaled frame must not be passed in.
    qzmatrix4d out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            out.m[c * 4 + r] = a.m[r * 4 + c];
        }
    }
    for (int r = 0; r < 3; ++r)
    {
        // The new origin is minus the transposed rotation times the old one; without rotation, (1,
        // 2, 3) becomes (−1, −2, −3).
        out.m[12 + r] = -(out.m[r] * a.m[12] + out.m[4 + r] * a.m[13] + out.m[8 + r] * a.m[14]);
    }
    return out;
}

qzmatrix4d AvatarMultiply(const qzmatrix4d& a, const qzmatrix4d& b)
{
    qzmatrix4d out;
    qzmatrix4d::Multiply(a, b, out);
    return out;
}

// A rotation about the given column of frame, through frame's origin. A column of no length turns nothing.
qzmatrix4d AvatarJointTurn(const qzmatrix4d& frame, int column, double angle)
{
    qzvector3d axis{frame.m[column * 4], frame.m[column * 4 + 1], frame.m[column * 4 + 2]};
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated comparison so that a NaN length also ends here, before the division. A
    // default matrix serves as the identity.
    if (angle == 0.0 || !(length > 1e-12))
    {
        return qzmatrix4d();
    }
    axis = qzvector3d{axis.x / length, axis.y / length, axis.z / length};
    qzmatrix4d turn = qzmatrix4d::FromAxisAngle(angle, axis);
    const double q[3] = {frame.m[12], frame.m[13], frame.m[14]};
    for (int r = 0; r < 3; ++r)
    {
        // Choosing the translation as q − R·q keeps q fixed. For a quarter turn that takes (1, 0,
        // 0) to (0, 1, 0), with q = (1, 0, 0), it is (1, −1, 0), and q lands on itself again.
        turn.m[12 + r] = q[r] - (turn.m[r] * q[0] + turn.m[4 + r] * q[1] + turn.m[8 + r] * q[2]);
    }
    return turn;
}

// The one bound program of the shader, loaded on first use.
bool AvatarShaderReady(qzxglshader& shader)
{
    return shader.GetProgram().GetId() >= 0 || shader.Load();
}
} // namespace

qzavatar::qzavatar() = default;

qzavatar::~qzavatar()
{
    Destroy();
}

bool qzavatar::LoadBones(const qzstring_path& path)
{
    bone_list.Clear();
    qz2file loader;
    if (!loader.LoadFile(path, qztyped_pointer{&qztype::Get<qzavatar>(), this}))
    {
        // A load that fails midway may have added bones already; callers get an empty list instead
        // of a partial one.
        bone_list.Clear();
        return false;
    }
    return true;
}

// Turns the bones as read into a posable skeleton in four passes: parents are checked, the hand is
// mirrored, origins are scaled, then bind matrices are derived. It must run exactly once per
// LoadBones, since a second run would double the list and scale the origins again.
void qzavatar::PrepareBones()
{
    const int64_t n = int64_t(bone_list.count);
    // The file is trusted with nothing: a parent must be an earlier bone of the file.
    for (int64_t k = 0; k < n; ++k)
    {
        qzavatar_bone& bone = bone_list[uint64_t(k)];
        // The later passes and ComputeWorld walk the list once from the front and use the parent's
        // matrices, so these must be ready first. Bone 5 naming parent 7 becomes a root.
        if (bone.parent > 0 && bone.parent >= k)
        {
            qzsysdebug::Debug(true, "qzavatar", "(bone %d '%s' names parent %d, not an earlier bone: made a root)\n",
                              int32_t(k), bone.name, bone.parent);
            bone.parent = -1;
        }
        else if (bone.parent < -1)
        {
            bone.parent = -1;
        }
    }
    bone_list.Reserve(uint64_t(2 * n));
    for (int64_t k = 0; k < n; ++k)
    {
        // A copy, so the right hand's bone stays unchanged and PushBack is not handed a reference
        // into the list it may grow.
        qzavatar_bone mirrored = bone_list[uint64_t(k)];
        // Mirrors the frame in the plane y = 0. Reflecting the axes alone would make the frame
        // left-handed; flipping the y axis as well keeps it a rotation, as AvatarRigidInverse
        // needs. That is why exactly the components mixing y with x or z change sign.
        mirrored.r0.y = -mirrored.r0.y;
        mirrored.x0.y = -mirrored.x0.y;
        mirrored.y0.x = -mirrored.y0.x;
        mirrored.y0.z = -mirrored.y0.z;
        mirrored.z0.y = -mirrored.z0.y;
        if (mirrored.parent > 0)
        {
            // With 25 bones in the file, parent 3 becomes 28, its own mirror image. With 20,
            // mirrored bone 4 sits at 24, so a parent of 28 would come after it and fails the test
            // below.
            mirrored.parent += kHandBones;
            // A file of other than 25 bones puts the mirrored parent elsewhere: it must still come first.
            if (mirrored.parent >= n + k)
            {
                qzsysdebug::Debug(true, "qzavatar", "(mirrored bone %d has no parent at %d: made a root)\n",
                                  int32_t(n + k), mirrored.parent);
                mirrored.parent = -1;
            }
        }
        bone_list.PushBack(mirrored);
    }
    for (qzavatar_bone& bone : bone_list)
    {
        // Only origins are scaled; the axes stay unit vectors. PreparePatch scales the mesh by the
        // same factor, which keeps skin and bones together.
        bone.r0 = qzvector3d{bone.r0.x * kScale, bone.r0.y * kScale, bone.r0.z * kScale};
        bone.child_count = 0;
    }
    for (qzavatar_bone& bone : bone_list)
    {
        const qzmatrix4d frame = bone.GetBindFrame();
        // Set before relative_bind because children further down the list read it from their
        // parent.
        bone.inverse_bind = AvatarRigidInverse(frame);
        if (bone.parent < 0)
        {
            bone.relative_bind = qzmatrix4d();
        }
        else
        {
            qzavatar_bone& parent = bone_list[uint64_t(bone.parent)];
            // The bone's bind frame as seen from its parent: the parent's frame times this gives
            // the bone's frame back.
            bone.relative_bind = AvatarMultiply(parent.inverse_bind, frame);
            ++parent.child_count;
        }
        // A bone the pose never moves stays at its bind frame: everything skinned to it stays in place.
        bone.world = frame;
        bone.a1 = bone.a2 = bone.a3 = 0.0;
        bone.length_scale = 1.0;
    }
    // The surplus bones stay in the list and are posed, but UploadBones leaves them out and
    // PreparePatch points no vertex at them. The flag limits the message to one per object.
    if (bone_list.count > uint64_t(kMaxBones) && !m_LoggedOverflow)
    {
        m_LoggedOverflow = true;
        qzsysdebug::Debug(true, "qzavatar", "(%u bones: only the first %d fit the bone buffer)\n",
                          uint32_t(bone_list.count), kMaxBones);
    }
}

// Scales a patch to the skeleton and cleans up its skinning data. Each of the four skin values
// packs a bone and its weight into one number: 12.75 means bone 12 with weight 0.75.
void qzavatar::PreparePatch(qzxglpatch& patch, int32_t boneCount)
{
    patch.ScalePositions(qzvector3d{kScale, kScale, kScale}, 0, patch.GetVertexCount());
    const int32_t offset = patch.vertex_attrib_offset[qzxglpatch::kKindWidened];
    const int32_t size = patch.vertex_attrib_size[qzxglpatch::kKindWidened];
    // Without four skin values inside the vertex there is nothing to repair, but the positions
    // have been scaled all the same.
    if (offset < 0 || size != 4 || offset + 4 > patch.vf_size)
    {
        return;
    }
    // The highest bone a vertex may name, kept at 0 or more even for an empty skeleton.
    const int32_t last = std::clamp(boneCount, 1, kMaxBones) - 1;
    const uint64_t vertices = patch.GetVertexCount();
    for (uint64_t v = 0; v < vertices; ++v)
    {
        float* skin = patch.vertices.data + v * uint64_t(patch.vf_size) + uint64_t(offset);
        int32_t index[4];
        double weight[4];
        bool outer = false;
        for (int i = 0; i < 4; ++i)
        {
            // Negative and non-finite values become bone 0 with weight 0.
            const double value = std::isfinite(skin[i]) ? std::max(double(skin[i]), 0.0) : 0.0;
            const double whole = std::floor(value);
            // Limited while still a double, since converting a huge value to int32_t first would
            // be undefined. The weight is kept, so it passes to the last bone.
            index[i] = int32_t(std::min(whole, double(last)));
            weight[i] = value - whole;
            outer = outer || AvatarIsOuterFingerBone(index[i]);
        }
        if (outer)
        {
            double sum = 0.0;
            for (double& w : weight)
            {
                // Squaring favours the stronger bone and so sharpens the bend: 0.6 and 0.39 become
                // about 0.70 and 0.29 after normalising. The constant factor cancels out in that
                // division and only shifts the threshold for the sum.
                w = w * w * 1.020304;
                sum += w;
            }
            if (sum > 1e-6)
            {
                for (double& w : weight)
                {
                    // The total is 0.99 and not 1 because a weight of 1 would carry into the
                    // packed index: bone 12 with weight 1 would read as bone 13 with weight 0.
                    w = w * 0.99 / sum;
                }
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            skin[i] = float(index[i] + weight[i]);
        }
    }
}

// Builds everything Draw needs and returns false at the first step that fails. The steps depend on
// each other: the mesh is fitted to the finished bone list, and the renderer meshes are made from
// the fitted patches.
bool qzavatar::Load(qzrenderer_state* ctx, const char* name, const double (&left)[4], const double (&right)[4])
{
    (void)ctx;
    std::copy(std::begin(left), std::end(left), left_color);
    std::copy(std::begin(right), std::end(right), right_color);
    const std::string stem = std::string("objects/") + name + "/" + name;
    // The length passed along counts the four characters of the extension; the name "hand" gives
    // objects/hand/hand.qzd.
    if (!LoadBones(qzstring_path::ConstructFromChars(stem.size() + 4, (stem + ".qzd").c_str())))
    {
        qzsysdebug::Debug(true, "qzavatar", "(avatar '%s' not loaded: no hands in VR)\n", name);
        return false;
    }
    PrepareBones();

    m_Geometry = std::make_unique<qzxglscene>();
    if (qzxgl_LoadGeometry(qzstring_path::ConstructFromChars(stem.size() + 4, (stem + ".qzb").c_str()), nullptr, false,
                           nullptr, *m_Geometry) != 1)
    {
        qzsysdebug::Debug(true, "qzavatar", "(avatar mesh '%s.qzb' not loaded: no hands in VR)\n", name);
        m_Geometry.reset();
        return false;
    }
    // Counted after PrepareBones, so both hands are included: 25 bones in the file allow indices
    // up to 49, if kMaxBones permits.
    const int32_t bones = int32_t(std::min<uint64_t>(bone_list.count, uint64_t(kMaxBones)));
    for (qzxglgeometry_base* base : m_Geometry->geometries)
    {
        if (auto* geometry = dynamic_cast<qzxglgeometry*>(base))
        {
            for (qzxglpatch& patch : geometry->patch_list)
            {
                PreparePatch(patch, bones);
            }
        }
    }

    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || !renderer->gl_HasTextureBuffers())
    {
        qzsysdebug::Debug(true, "qzavatar", "(no texture buffers: no hands in VR)\n");
        return false;
    }
    m_BoneBuffer.Clear();
    m_BoneBuffer.Resize(kBoneBufferFloats, 0.0f);
    if (!renderer->gl_TextureBufferCreate(qzstring_u8("avatar"), kBufferTexels, 2, m_BoneTexture, true) ||
        m_BoneTexture == nullptr)
    {
        qzsysdebug::Debug(true, "qzavatar", "(bone buffer not created: no hands in VR)\n");
        m_BoneTexture.reset();
        return false;
    }
    if (!m_Shader.Load())
    {
        qzsysdebug::Debug(true, "qzavatar", "(avatar shader not loaded: no hands in VR)\n");
        return false;
    }
    // Left until last, when no failing step remains that could turn the load down. The patches
    // must already have been through PreparePatch.
    for (qzxglgeometry_base* base : m_Geometry->geometries)
    {
        if (auto* geometry = dynamic_cast<qzxglgeometry*>(base))
        {
            qzxglpatch_CreateRendererMeshes(*renderer, renderer->GetSharedObject(), geometry->patch_list,
                                            qzstring_u8("avatar"), true, false, false);
        }
    }
    return true;
}

// Side 0 is the left hand and any other value the right. The bones follow only at the next
// ComputePose, whereas GetHandAlphas reads the new position directly.
void qzavatar::SetHand(int32_t side, const qzavatar_hand& hand)
{
    hands[side == 0 ? 0 : 1] = hand;
}

// Turns a tracked pose into the frame that carries the hand's bind pose. Mirroring in y reverses
// turns about z and the sideways offset but not turns about y, so only the former take the sign.
qzmatrix4d qzavatar::GetWristFrame(int32_t side, const qzsysvr_pose& pose)
{
    const double sign = side == 0 ? -1.0 : 1.0;
    qzmatrix3d r;
    for (int j = 0; j < 3; ++j)
    {
        for (int k = 0; k < 3; ++k)
        {
            r.m[j * 3 + k] = pose.rotation[j][k];
        }
    }
    const qzvector3d yAxis{0.0, 1.0, 0.0};
    const qzvector3d zAxis{0.0, 0.0, 1.0};
    const qzmatrix3d turns[4] = {qzmatrix3d::FromAxisAngle(-0.05, yAxis), qzmatrix3d::FromAxisAngle(sign * 0.1, zAxis),
                                 qzmatrix3d::FromAxisAngle(-std::numbers::pi / 2.0, yAxis),
                                 qzmatrix3d::FromAxisAngle(sign * kWristTurn, zAxis)};
    qzmatrix3d w = r;
    for (const qzmatrix3d& turn : turns)
    {
        // Multiplying on the right makes each turn act about the axes as left by the turns before
        // it, so the order of the table matters.
        qzmatrix3d::Multiply(w, w, turn);
    }
    qzmatrix4d frame;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
        {
            frame.m[c * 4 + row] = w.m[c * 3 + row];
        }
    }
    const double along[3] = {0.09, sign * 0.03, 0.008};
    for (int k = 0; k < 3; ++k)
    {
        // The shift follows the axes of the pose itself, not the turned ones. An unrotated pose at
        // the origin puts the right wrist at (0.09, 0.03, 0.008) and the left at (0.09, −0.03,
        // 0.008).
        frame.m[12 + k] = pose.position[k] + along[0] * pose.rotation[0][k] + along[1] * pose.rotation[1][k] +
                          along[2] * pose.rotation[2][k];
    }
    return frame;
}

// Derives the joint angles of both hands from pointing, trigger, grip and thumb_up. It overwrites
// the angles it sets, so nothing builds up between frames; the inputs are used without limiting
// them.
void qzavatar::SetFingerAngles()
{
    for (int32_t side = 0; side < 2; ++side)
    {
        const qzavatar_hand& h = hands[side];
        const int32_t first = side == 0 ? kHandBones : 0;
        // The angles are written for the right hand; the left hand's turn the other way.
        const double s = side == 0 ? -1.0 : 1.0;
        const double g = h.pointing;
        const double e = h.trigger;
        const double c = h.grip;
        const double o = h.thumb_up;
        const double u = 1.0 - e;
        // Grip or trigger, whichever is stronger, closes the other three fingers.
        const double cc = std::max(c, e);
        auto bone = [this, first](int32_t n) -> qzavatar_bone*
        {
            const uint64_t index = uint64_t(first + n);
            // A skeleton with fewer bones just loses the joints it lacks, as every use checks for
            // null.
            return index < bone_list.count ? &bone_list[index] : nullptr;
        };
        if (qzavatar_bone* thumb = bone(4))
        {
            thumb->offset[0] = 0.0;
            thumb->offset[1] = 0.0;
            thumb->offset[2] = u * o * 0.01;
            // No sign here: PrepareBones also flips the mirrored y axis, so the same angle about
            // it gives the mirrored turn.
            thumb->a2 = e * 0.2;
        }
        for (int32_t n : {4, 5, 6})
        {
            if (qzavatar_bone* b = bone(n))
            {
                // On the right hand a raised thumb with the trigger released gives 0.3 at each
                // joint. A full trigger gives −0.2, or −0.15 with full grip.
                b->a1 = s * (u * o * 0.3 - (1.0 - c * 0.25) * e * 0.2);
            }
        }

        struct finger_row
        {
            int32_t bone;
            double pointing;
            double trigger;
            double grip;
        };

        static constexpr finger_row kIndex[] = {{8, 0.15, 0.4, 0.2}, {9, 0.25, 0.4, 0.5}, {10, 0.05, 0.6, 0.4}};
        for (const finger_row& row : kIndex)
        {
            if (qzavatar_bone* b = bone(row.bone))
            {
                // Pointing counts only as far as the trigger is released, and grip only as far as
                // it is pulled. For bone 8 of the right hand, pointing alone gives 0.15, trigger
                // alone −0.4, trigger with grip −0.6 and grip alone 0.
                b->a1 = s * (u * g * row.pointing - e * row.trigger - c * row.grip * e);
            }
        }

        struct curl_row
        {
            int32_t bone;
            double curl;
            double rest;
        };

        static constexpr curl_row kCurls[] = {{13, 0.45, 0.3},  {14, 0.4, 0.4},  {15, 0.5, 0.5},
                                              {17, 0.35, 0.25}, {18, 0.6, 0.45}, {19, 0.35, 0.45},
                                              {21, 0.4, 0.2},   {22, 0.5, 0.4},  {23, 0.4, 0.4}};
        for (const curl_row& row : kCurls)
        {
            if (qzavatar_bone* b = bone(row.bone))
            {
                // The rest angle remains when nothing is pressed: bone 13 of the right hand goes
                // from −0.3 open to −0.75 closed.
                b->a1 = s * (-row.curl * cc - row.rest);
            }
        }
        if (qzavatar_bone* b = bone(13))
        {
            b->a3 = s * 0.27;
        }
        if (qzavatar_bone* b = bone(17))
        {
            b->a3 = s * 0.15;
        }
    }
}

// Places the two wrists, then carries the pose outwards from parent to child in one pass over the
// list. The wrist frames set here last only while bone 2 has a parent of 0 or −1; otherwise the
// loop computes that bone from its parent.
void qzavatar::ComputeWorld(const qzmatrix4d& leftWrist, const qzmatrix4d& rightWrist)
{
    const uint64_t n = bone_list.count;
    if (uint64_t(kHandBones + 2) < n)
    {
        qzavatar_bone& wrist = bone_list[uint64_t(kHandBones + 2)];
        wrist.world = AvatarMultiply(leftWrist, wrist.GetBindFrame());
    }
    if (2 < n)
    {
        qzavatar_bone& wrist = bone_list[2];
        wrist.world = AvatarMultiply(rightWrist, wrist.GetBindFrame());
    }
    for (uint64_t k = 0; k < n; ++k)
    {
        qzavatar_bone& bone = bone_list[k];
        // Bones with parent 0 or −1 keep the frame they have, either a wrist set above or their
        // bind frame.
        if (bone.parent <= 0 || uint64_t(bone.parent) >= k)
        {
            continue;
        }
        const qzavatar_bone& parent = bone_list[uint64_t(bone.parent)];
        const qzmatrix4d& b = bone.relative_bind;
        // The turns use the axes of the bind frame seen from the parent and pass through the
        // joint, so the joint stays put. The a1 turn acts first, then a2, then a3; with all three
        // at zero the bone simply follows its parent.
        qzmatrix4d joint = AvatarMultiply(AvatarJointTurn(b, 0, bone.a3), AvatarJointTurn(b, 1, bone.a2));
        joint = AvatarMultiply(joint, AvatarJointTurn(b, 2, bone.a1));
        bone.world = AvatarMultiply(parent.world, AvatarMultiply(joint, b));
        for (int r = 0; r < 3; ++r)
        {
            // The offset is measured along the parent's axes, so it moves with the hand.
            bone.world.m[12 + r] += parent.world.m[r] * bone.offset[0] + parent.world.m[4 + r] * bone.offset[1] +
                                    parent.world.m[8 + r] * bone.offset[2];
        }
        if (std::fabs(parent.length_scale - 1.0) > 1e-4)
        {
            for (int r = 0; r < 3; ++r)
            {
                // A stretched parent pushes its children away from its origin: with a scale of
                // 1.2, a joint 0.05 away ends up at 0.06.
                bone.world.m[12 + r] =
                    parent.world.m[12 + r] + parent.length_scale * (bone.world.m[12 + r] - parent.world.m[12 + r]);
            }
        }
    }
    // The x axes are stretched in a pass of their own, after all children are placed; done inside
    // the loop above, the stretch would pass down through parent.world.
    for (qzavatar_bone& bone : bone_list)
    {
        for (int r = 0; r < 3; ++r)
        {
            bone.world.m[r] *= bone.length_scale;
        }
    }
}

// The angles must be set first, because ComputeWorld reads them from the bones.
void qzavatar::ComputePose()
{
    SetFingerAngles();
    ComputeWorld(GetWristFrame(0, hands[0].pose), GetWristFrame(1, hands[1].pose));
}

void qzavatar::UploadBones(qzrenderer_state* ctx)
{
    m_BoneBuffer.Clear();
    // Clear leaves the capacity usable, so the storage is reserved once and later frames fill it
    // without growing.
    if (m_BoneBuffer.capacity < kBoneBufferFloats)
    {
        m_BoneBuffer.Reserve(kBoneBufferFloats);
    }
    const uint64_t count = std::min<uint64_t>(bone_list.count, uint64_t(kMaxBones));
    for (uint64_t k = 0; k < count; ++k)
    {
        const qzavatar_bone& bone = bone_list[k];
        // Takes a vertex from its bind position into the bone's frame and out again at the bone's
        // present place; a bone still at its bind frame gives the identity. Bone 3 starts at float
        // 48, which is texel 12.
        const qzmatrix4d skin = AvatarMultiply(bone.world, bone.inverse_bind);
        for (double value : skin.m)
        {
            m_BoneBuffer.PushBack(float(value));
        }
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr && m_BoneTexture != nullptr && m_BoneBuffer.count != 0)
    {
        renderer->gl_TextureBufferUpdate(ctx, *m_BoneTexture, m_BoneBuffer.data, uint32_t(m_BoneBuffer.count), 0);
    }
}

void qzavatar::GetHandAlphas(double alpha, double (&out)[2]) const
{
    const double* colours[2] = {left_color, right_color};
    for (int side = 0; side < 2; ++side)
    {
        const double* p = hands[side].pose.position;
        const double squared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        // A hand closer than 0.12 to the pose origin gets alpha 0: (0.1, 0.05, 0) has a squared
        // distance of 0.0125 and is hidden. A pose left at zero is therefore hidden too.
        out[side] = squared >= 0.0144 ? alpha * colours[side][3] : 0.0;
    }
}

void qzavatar::Draw(qzrenderer_state* ctx, const qzcamera& camera, double alpha)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || ctx == nullptr || m_Geometry == nullptr || m_BoneTexture == nullptr ||
        !AvatarShaderReady(m_Shader))
    {
        return;
    }
    double alphas[2];
    GetHandAlphas(alpha, alphas);

    qzmatrix4d model;
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            model.m[c * 4 + r] = root.rotation[c][r];
        }
        model.m[12 + c] = root.position[c];
    }
    qzmatrix4d rotation = camera.view;
    // The view keeps only its rotation, and the camera position is subtracted from the model's
    // origin instead. Large coordinates thus cancel in double precision before the rotation: an
    // origin at 6,000,000 with the camera 1 away leaves just 1.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0;
    qzmatrix4d shifted = model;
    shifted.m[12] -= camera.position.x;
    shifted.m[13] -= camera.position.y;
    shifted.m[14] -= camera.position.z;
    ctx->SetModelviewAndModelMatrix(model, AvatarMultiply(rotation, shifted));

    qzxgltexture_set textures;
    textures.Add(kBoneTextureIndex, m_BoneTexture->GetSamplerTexture());
    const qzrenderer_blendstate opaque{0, 0, 1, 0, 1, 0};
    const qzrenderer_blendstate blended{1, 0, 4, 7, 1, 0};
    for (qzxglgeometry_base* base : m_Geometry->geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            m_Shader.ApplyTextures(nullptr, textures);
            qzxglshader_uniformwriter writer(m_Shader);
            // Slot 0 holds the left hand's colour and slot 1 the right's, each with its alpha in
            // the fourth component.
            writer.Vec4(0, qzvector4d{left_color[0], left_color[1], left_color[2], alphas[0]});
            writer.Vec4(1, qzvector4d{right_color[0], right_color[1], right_color[2], alphas[1]});
            renderer->gl_PipelineStateSetParts(ctx, opaque, 2, false, false, 0);
            // Each patch is drawn twice. With colour writes off the first draw can leave only
            // depth, so the blended second one does not show fingers through one another.
            renderer->gl_ColorMaskSet(ctx, false, false, false, false);
            qzxglpatch_DrawRange(*renderer, ctx, m_Shader, patch);
            // Without switching colour writes back on, the second draw and those after it would
            // show nothing.
            renderer->gl_ColorMaskSet(ctx, true, true, true, true);
            renderer->gl_PipelineStateSetParts(ctx, blended, 2, false, true, 1);
            qzxglpatch_DrawRange(*renderer, ctx, m_Shader, patch);
        }
    }
    // The pass's later draws expect the usual depth state.
    renderer->gl_PipelineStateSetParts(ctx, opaque, 2, false, false, 0);
}

// The bones stay loaded, but Draw returns early from here on until Load has built the geometry and
// texture again.
void qzavatar::ReleaseRendererObjects()
{
    m_BoneTexture.reset();
    m_Geometry.reset();
}

void qzavatar::Destroy()
{
    // Assigning new lists gives the storage back as well, which Clear alone need not do. Calling
    // Destroy again does no harm, so the destructor may follow an explicit call.
    m_BoneBuffer = qzlist<float>();
    ReleaseRendererObjects();
    bone_list = qzlist<qzavatar_bone>();
}
