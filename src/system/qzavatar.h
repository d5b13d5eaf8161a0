#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qztype.h"
#include "system/qzavatar_bone.h"
#include "system/qzsysvr_pose.h"
#include "xgl/shaders/object/qzxglshader_avatar.h"

#include <cstdint>
#include <memory>

class qzcamera;
class qzrenderer_state;
class qzrenderer_texturebuffer;
class qzstring_path;
class qzxglpatch;
class qzxglscene;

// One hand as the eye pass hands it to the avatar: the controller's pose and its four finger values (0..1).
struct qzavatar_hand
{
    qzsysvr_pose pose;
    double pointing = 0.0; // 1 − index curl
    double trigger = 0.0;
    double grip = 0.0;
    double thumb_up = 0.0; // 1 − thumb down
};

// The user's two hands in the headset: one skinned hand model (the file holds the right hand, the left is its
// mirror image, bones + 25), posed in every eye pass from the two hand inputs and drawn half-transparently in two
// colours. Lives inside the VR system; the render thread.
class qzavatar
{
public:
    QZ_DECLARE_TYPE(qzavatar, void, "qzavatar");

    static constexpr int32_t kHandBones = 25;      // the file's right hand; the left hand follows at + 25
    static constexpr int32_t kMaxBones = 128;      // what the bone buffer holds
    static constexpr uint32_t kBufferTexels = 512; // four floats each
    static constexpr double kScale = 1.1;

    qzavatar();
    ~qzavatar();
    qzavatar(const qzavatar&) = delete;
    qzavatar& operator=(const qzavatar&) = delete;

    // Bones from "objects/<name>/<name>.qzd", geometry from its ".qzb", the bone buffer and the shader. False when
    // the file, the texture buffer or the shader fails; the eye pass then poses what there is and draws nothing.
    bool Load(qzrenderer_state* ctx, const char* name, const double (&left)[4], const double (&right)[4]);
    // Steps of Load open to tests: the bone file alone (replacing the list), then mirroring, scaling and the bind
    // matrices of the list as it stands. A parent that is not an earlier bone makes a root, with an error line.
    bool LoadBones(const qzstring_path& path);
    void PrepareBones();
    // Positions by the scale and the skin values rewritten: indices clamped to the bones there are, and a vertex
    // on a finger's outer bones gets its weights sharpened and normalised.
    static void PreparePatch(qzxglpatch& patch, int32_t boneCount);

    // Side 0 left, 1 right.
    void SetHand(int32_t side, const qzavatar_hand& hand);
    // The wrists from the hand inputs, the finger angles from their values, then every bone's world transform.
    void ComputePose();
    // The controller pose turned into the wrist's frame (4x4); side 0 left, 1 right.
    static qzmatrix4d GetWristFrame(int32_t side, const qzsysvr_pose& pose);
    void SetFingerAngles();
    // World transforms from the two wrist frames and the joint angles as they stand.
    void ComputeWorld(const qzmatrix4d& leftWrist, const qzmatrix4d& rightWrist);
    // Fills the bone buffer (world × inverse bind per bone, the first kMaxBones) and uploads it.
    void UploadBones(qzrenderer_state* ctx);
    // A hand nearer than 0.12 m to the tracking origin is not tracked: drawn with alpha 0.
    void GetHandAlphas(double alpha, double (&out)[2]) const;
    // Depth first, then colour blended where that depth was written: the hands hide their own back parts.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, double alpha);
    void Destroy();

    const qzlist<float>& GetBoneBuffer() const { return m_BoneBuffer; }

    qzxglscene* GetGeometry() const { return m_Geometry.get(); }

    qzsysvr_pose root;
    qzavatar_hand hands[2]; // left, right
    double left_color[4] = {0.5, 0.8, 1.0, 1.0};
    double right_color[4] = {0.5, 0.8, 1.0, 1.0};
    qzlist<qzavatar_bone> bone_list;

private:
    void ReleaseRendererObjects();

    qzlist<float> m_BoneBuffer;
    std::unique_ptr<qzrenderer_texturebuffer> m_BoneTexture;
    std::unique_ptr<qzxglscene> m_Geometry;
    qzxglshader_avatar m_Shader;
    bool m_LoggedOverflow = false;
};
