#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "scene/qzscene_bounds.h"
#include "xgl/shaders/sky/qzxglshader_sky_impostor.h"

#include <array>
#include <cstdint>

class qzcamera;
class qzrenderer_state;
struct qzmatrix3d;

// The sky dome, the cirrus sheet and the cumulus field drawn into a cube map around the camera, and the view's
// background composed from it. Their picture hardly changes from one frame to the next while a pilot stands still
// or follows a slow model, yet the clouds are the costliest fragments of the frame on a software rasteriser. The
// clouds' puffs are sprites in the view's image plane: the cube draws them in the plane of the view it was drawn
// for, in every face alike. The cube is drawn again only when it would look different: the camera travelled far
// enough, against the distance of the nearest cloud, to shift it by half a texel, or turned by more than
// kMostTurn degrees; the sky's values moved (time of day, conditions); or what it holds changed. A new picture is drawn
// one face a frame into a second cube, which takes over when its sixth face is done, so no frame pays for more than one
// face and the view never shows faces of two pictures. The view lays the picture over a box around the camera rather
// than the dome's fine mesh: the cube is looked up by direction, which the box's ten triangles give every pixel
// exactly, and a rasteriser pays for each triangle's setup and for every block a triangle edge cuts twice. Views near
// the camera (a headset's eyes, a model's environment cube) compose from the same picture when they stand close
// enough to where it was drawn. Render thread.
class qzscene_skyimpostor
{
public:
    static constexpr int32_t kFaces = 6;
    static constexpr int32_t kLeastFaceSize = 16;
    static constexpr int32_t kMostFaceSize = 2048;
    static constexpr double kLeastNearest = 50.0; // m: nearer clouds count as this near
    static constexpr double kMostTurn = 5.0;      // degrees the view may turn before its puffs are drawn again
    // Degrees below the horizon the view's box reaches at least: beyond the dome's 9, below which the cube is black.
    static constexpr double kBoxLowest = 10.0;
    // The shallow box, for a view whose ground hides every direction more than kGroundHides degrees down: the band
    // between the horizon and the deep box's edge is mostly ground, which the rasteriser would still cover with the
    // picture (with multisampling llvmpipe shades fragments whose samples all fail the stencil test).
    static constexpr double kShallowBoxLowest = 1.0;
    static constexpr double kGroundHides = 0.5;
    // Ground pieces in reach beyond which the coverage is not worked out (the deep box is used).
    static constexpr uint64_t kMostGroundPieces = 64;

    // What the cube holds besides the sky: a layer is in it only when nothing opaque can be seen through it.
    struct content
    {
        bool cirrus = false;
        bool cumulus = false;
        uint64_t generation = 0; // the scene's count of cloud and sky rebuilds

        bool operator==(const content& other) const = default;
    };

    // The values of the sky that the picture depends on besides the camera position: directions first (sun disc,
    // moon disc, light), then the hour, then colours and brightness.
    static constexpr int32_t kDirectionValues = 9;
    static constexpr int32_t kValues = 40;
    using snapshot = std::array<double, kValues>;

    qzscene_skyimpostor() = default;
    qzscene_skyimpostor(const qzscene_skyimpostor&) = delete;
    qzscene_skyimpostor& operator=(const qzscene_skyimpostor&) = delete;

    // Texels a face for density times the pixels a view viewHeight high shows over windowHeight (its window at
    // distance 1): a multiple of 16 within kLeastFaceSize..kMostFaceSize; 0 for a density, height or window that
    // is not positive.
    static int32_t ComputeFaceSize(double density, int32_t viewHeight, double windowHeight);
    // How far the camera may travel from where a cube was drawn before it is drawn again (m): half a texel's angle
    // at the nearest distance (m) of what the cube shows with parallax.
    static double ComputeAllowedTravel(double nearest, int32_t faceSize);
    // Whether two snapshots would draw a different picture with faces of faceSize texels: a direction turned by
    // more than half a texel, the hour turned the stars by more, or a colour or brightness changed by more than
    // half an 8-bit step relative to its size.
    static bool Differs(const snapshot& a, const snapshot& b, int32_t faceSize);
    // The turn from world directions (x east, y north, z up) into the cube map's frame, in which the scene's
    // cube-face cameras' pictures lie.
    static qzmatrix3d GetAxes();

    // The box the view's picture is laid over, around the origin, no point of it farther than radius (m): its top and
    // four walls, which hold every direction from lowest degrees below the horizon up and end there, so that the
    // ground below (all hidden or, as in the cube, black) costs the rasteriser nothing. Positions (x, y, z floats) and
    // triangle indices.
    static void MakeBox(double radius, double lowest, qzlist<float>& vertices, qzlist<uint32_t>& indices);
    // Whether the ground hides from position every direction more than below degrees down, within reach (m): the
    // position is above the lowest ground in reach, and the footprints of the ground pieces (their boxes) together
    // cover the square around it out to where such a direction has fallen to that height, no farther than reach.
    // A piece counts as covering its box's footprint, as the tiles of a scenery's ground do; false with more than
    // kMostGroundPieces pieces in reach.
    static bool GroundHidesBelow(const qzvector3d& position, const qzlist<qzscene_bounds>& pieces, double below,
                                 double reach);

    // Makes both cubes at faceSize texels a side (clamped to kLeastFaceSize..kMostFaceSize), again only when the
    // size changes. False when there is no renderer or a cube cannot be made: one log line says so, and the same
    // size is not tried again, so the caller draws the sky and clouds directly.
    bool Prepare(void* handle, int32_t faceSize);
    // Whether a new picture should be started: none is under way, and there is no usable cube, what the cube
    // should hold differs, the camera left the cube's allowed travel or turned too far, or the sky's values moved.
    bool NeedsRefresh(const qzcamera& camera, const content& wanted, const snapshot& sky) const;
    // Starts a new picture for the view of camera, drawn from its position, holding wanted, for the sky values
    // given; nearest as for ComputeAllowedTravel.
    void BeginRefresh(const qzcamera& camera, const content& wanted, const snapshot& sky, double nearest);

    // The face the current frame draws into GetBack, -1 when no picture is under way.
    int32_t GetNextFace() const { return m_NextFace; }

    // After the frame's face was drawn: the next one, or, after the sixth, the new cube takes over.
    void FinishFace();
    // Forgets both pictures (the next frames draw a new one); the cubes stay.
    void Invalidate();

    // The cube the view composes from holds what is wanted now.
    bool IsUsable(const content& wanted) const { return m_FrontValid && m_Front.held == wanted; }

    // Whether another view at position, wanting the same content, may compose from the current picture: it stands
    // within the picture's allowed travel of where it was drawn, widened by as much as the view's own faces
    // (targetFaceSize texels, or the equivalent of its pixels) are coarser than the cube's.
    bool CanServe(const qzvector3d& position, const content& wanted, int32_t targetFaceSize) const;

    bool IsPrepared() const { return m_Prepared; }

    int32_t GetFaceSize() const { return m_FaceSize; }

    const content& GetFrontContent() const { return m_Front.held; }

    double GetFrontAllowedTravel() const { return m_Front.allowed_travel; }

    const qzvector3d& GetBackPosition() const { return m_Back.position; }

    // The world axes of the view the picture under way is drawn for.
    const qzvector3d& GetBackRight() const { return m_Back.right; }

    const qzvector3d& GetBackUp() const { return m_Back.up; }

    const content& GetBackContent() const { return m_Back.held; }

    qzrenderer_framebuffer& GetBack() { return m_Cubes[m_BackIndex]; }

    qztexture* GetFrontTexture() const { return m_Cubes[1 - m_BackIndex].GetColorTexture(); }

    qzxglshader_sky_impostor& GetShader() { return m_Shader; }

    qzrenderer_mesh& GetBox(bool shallow = false) { return shallow ? m_ShallowBox : m_Box; }

    uint64_t faces_drawn = 0;    // since the start
    uint64_t refreshes_done = 0; // pictures completed since the start
    uint64_t refreshes_begun = 0;

private:
    struct picture
    {
        qzvector3d position;
        qzvector3d right; // the view's axes
        qzvector3d up;
        content held;
        snapshot sky{};
        double allowed_travel = 0.0; // m
    };

    qzrenderer_framebuffer m_Cubes[2]; // "sky_impostor_a", "sky_impostor_b"
    qzxglshader_sky_impostor m_Shader;
    qzrenderer_mesh m_Box;        // "sky_impostor_box"
    qzrenderer_mesh m_ShallowBox; // "sky_impostor_box_shallow"
    picture m_Front;
    picture m_Back;
    int32_t m_BackIndex = 0;
    int32_t m_NextFace = -1;
    int32_t m_FaceSize = 0;
    int32_t m_RefusedSize = 0;
    bool m_FrontValid = false;
    bool m_Prepared = false;
};
