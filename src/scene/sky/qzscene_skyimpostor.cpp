#include "scene/sky/qzscene_skyimpostor.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/sky/qzscene_sphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kImpostorRadiansPerHour = 0.2617993877991494; // the stars turn 15 degrees an hour
constexpr double kImpostorColourShare = 0.5 / 255.0;           // half an 8-bit step, relative to the value
constexpr double kImpostorLeastColour = 1.0e-6;                // values this small count as this large
constexpr int32_t kImpostorHourValue = qzscene_skyimpostor::kDirectionValues;
constexpr double kImpostorDegrees = 0.017453292519943295; // radians a degree
constexpr uint8_t kImpostorTriangles = 1;
// The box's four walls and its top, two triangles each, over corners numbered by their signs (bit 0 x, bit 1 y, bit 2
// z; set is + and, for z, the top).
constexpr uint32_t kImpostorBoxIndices[30] = {0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3, 0, 4, 5,
                                              0, 5, 1, 2, 3, 7, 2, 7, 6, 4, 6, 7, 4, 7, 5};

double Distance(const qzvector3d& a, const qzvector3d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

int32_t ClampImpostorFaceSize(int32_t faceSize)
{
    return std::clamp(faceSize, qzscene_skyimpostor::kLeastFaceSize, qzscene_skyimpostor::kMostFaceSize);
}

// Half a texel's angle at the middle of a face of faceSize texels (rad): the face spans 2 in tangent.
double ImpostorHalfTexel(int32_t faceSize)
{
    return 1.0 / double(ClampImpostorFaceSize(faceSize));
}
} // namespace

int32_t qzscene_skyimpostor::ComputeFaceSize(double density, int32_t viewHeight, double windowHeight)
{
    if (!(density > 0.0) || viewHeight <= 0 || !(windowHeight > 0.0))
    {
        return 0;
    }
    // A face spans 2 at distance 1.
    const double texels = density * 2.0 * double(viewHeight) / windowHeight;
    const double step = 16.0;
    const double rounded = std::round(std::min(texels, double(kMostFaceSize)) / step) * step;
    return ClampImpostorFaceSize(int32_t(rounded));
}

double qzscene_skyimpostor::ComputeAllowedTravel(double nearest, int32_t faceSize)
{
    // A distance that is not a number allows no travel at all: the cube is drawn again every time.
    if (!(nearest >= kLeastNearest))
    {
        nearest = std::isnan(nearest) ? 0.0 : kLeastNearest;
    }
    return nearest * ImpostorHalfTexel(faceSize);
}

bool qzscene_skyimpostor::Differs(const snapshot& a, const snapshot& b, int32_t faceSize)
{
    const double halfTexel = ImpostorHalfTexel(faceSize);
    for (int32_t i = 0; i < kValues; ++i)
    {
        const double change = std::fabs(a[size_t(i)] - b[size_t(i)]);
        double allowed = 0.0;
        if (i < kDirectionValues)
        {
            allowed = halfTexel;
        }
        else if (i == kImpostorHourValue)
        {
            allowed = halfTexel / kImpostorRadiansPerHour;
        }
        else
        {
            allowed = kImpostorColourShare *
                      std::max({std::fabs(a[size_t(i)]), std::fabs(b[size_t(i)]), kImpostorLeastColour});
        }
        // A value that is not a number always counts as changed.
        if (!(change <= allowed))
        {
            return true;
        }
    }
    return false;
}

qzmatrix3d qzscene_skyimpostor::GetAxes()
{
    // The faces are drawn by the scene's cube-face cameras (face 0 looks east with z up, face 2 down with y up): in
    // the cube map's frame a world direction (x, y, z) is (x, -z, y). Column-major: column k is where the world's
    // axis k goes.
    qzmatrix3d axes;
    axes.m[0] = 1.0;
    axes.m[1] = 0.0;
    axes.m[2] = 0.0;
    axes.m[3] = 0.0;
    axes.m[4] = 0.0;
    axes.m[5] = 1.0;
    axes.m[6] = 0.0;
    axes.m[7] = -1.0;
    axes.m[8] = 0.0;
    return axes;
}

void qzscene_skyimpostor::MakeBox(double radius, double lowest, qzlist<float>& vertices, qzlist<uint32_t>& indices)
{
    vertices.Clear();
    indices.Clear();
    const double half = radius / std::sqrt(3.0);
    // The walls end where a direction lowest degrees down meets their vertical edges, the farthest points of them.
    const double bottom = -std::min(half * std::sqrt(2.0) * std::tan(lowest * kImpostorDegrees), half);
    for (uint32_t corner = 0; corner < 8; ++corner)
    {
        vertices.PushBack(float((corner & 1) != 0 ? half : -half));
        vertices.PushBack(float((corner & 2) != 0 ? half : -half));
        vertices.PushBack(float((corner & 4) != 0 ? half : bottom));
    }
    for (const uint32_t index : kImpostorBoxIndices)
    {
        indices.PushBack(index);
    }
}

bool qzscene_skyimpostor::GroundHidesBelow(const qzvector3d& position, const qzlist<qzscene_bounds>& pieces,
                                           double below, double reach)
{
    if (!(below > 0.0) || !(below < 90.0) || !(reach > 0.0) || !std::isfinite(position.x) ||
        !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        return false;
    }
    // The pieces whose footprint reaches into the square around the position, and the lowest ground among them.
    std::array<const qzscene_bounds*, kMostGroundPieces> near{};
    uint64_t nearCount = 0;
    double lowest = qzscene_bounds::kLargest;
    for (const qzscene_bounds& piece : pieces)
    {
        if (piece.IsBoxEmpty() || piece.box_max.x < position.x - reach || piece.box_min.x > position.x + reach ||
            piece.box_max.y < position.y - reach || piece.box_min.y > position.y + reach)
        {
            continue;
        }
        if (nearCount == kMostGroundPieces)
        {
            return false;
        }
        near[nearCount++] = &piece;
        lowest = std::min(lowest, piece.box_min.z);
    }
    if (nearCount == 0 || !(position.z > lowest))
    {
        return false;
    }
    // A direction below degrees down has fallen to the lowest ground within this distance, over a piece, and so
    // met the ground's surface on its way.
    const double needed = (position.z - lowest) / std::tan(below * kImpostorDegrees);
    if (!(needed <= reach))
    {
        return false;
    }
    const double x0 = position.x - needed;
    const double x1 = position.x + needed;
    const double y0 = position.y - needed;
    const double y1 = position.y + needed;
    // The square is covered when every cell between the pieces' edges inside it lies in some piece. Fixed room:
    // this runs for every view of every frame.
    std::array<double, 2 + 2 * kMostGroundPieces> xs{x0, x1};
    std::array<double, 2 + 2 * kMostGroundPieces> ys{y0, y1};
    uint64_t xCount = 2;
    uint64_t yCount = 2;
    for (uint64_t n = 0; n < nearCount; ++n)
    {
        for (const double x : {near[n]->box_min.x, near[n]->box_max.x})
        {
            if (x > x0 && x < x1)
            {
                xs[xCount++] = x;
            }
        }
        for (const double y : {near[n]->box_min.y, near[n]->box_max.y})
        {
            if (y > y0 && y < y1)
            {
                ys[yCount++] = y;
            }
        }
    }
    std::sort(xs.begin(), xs.begin() + xCount);
    std::sort(ys.begin(), ys.begin() + yCount);
    for (uint64_t i = 0; i + 1 < xCount; ++i)
    {
        for (uint64_t j = 0; j + 1 < yCount; ++j)
        {
            const double x = 0.5 * (xs[i] + xs[i + 1]);
            const double y = 0.5 * (ys[j] + ys[j + 1]);
            const bool covered = std::any_of(near.begin(), near.begin() + nearCount,
                                             [&](const qzscene_bounds* piece) {
                                                 return x >= piece->box_min.x && x <= piece->box_max.x &&
                                                        y >= piece->box_min.y && y <= piece->box_max.y;
                                             });
            if (!covered)
            {
                return false;
            }
        }
    }
    return true;
}

bool qzscene_skyimpostor::Prepare(void* handle, int32_t faceSize)
{
    if (faceSize <= 0)
    {
        return false;
    }
    faceSize = ClampImpostorFaceSize(faceSize);
    if (m_Prepared && faceSize == m_FaceSize)
    {
        return true;
    }
    if (faceSize == m_RefusedSize)
    {
        return false;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return false;
    }
    if (handle == nullptr)
    {
        handle = renderer->GetSharedObject();
    }
    m_Prepared = false;
    m_FaceSize = 0;
    Invalidate();
    const bool loaded = m_Shader.Load();
    const bool made = m_Cubes[0].CreateCubemap(handle, qzstring_u8("sky_impostor_a"), faceSize, faceSize, false) &&
                      m_Cubes[1].CreateCubemap(handle, qzstring_u8("sky_impostor_b"), faceSize, faceSize, false);
    if (!made || !loaded)
    {
        m_Cubes[0].Destroy();
        m_Cubes[1].Destroy();
        m_RefusedSize = faceSize;
        qzsysdebug::Debug(true, "qzscene",
                          "(sky impostor of %d x %d texels a face not made: the sky and clouds are drawn directly)\n",
                          faceSize, faceSize);
        return false;
    }
    const auto makeBox = [&](qzrenderer_mesh& mesh, const char* name, double lowest)
    {
        if (mesh.renderer_object != nullptr)
        {
            return;
        }
        qzlist<float> vertices;
        qzlist<uint32_t> indices;
        MakeBox(qzscene_sphere::kDomeRadius, lowest, vertices, indices);
        qzlist<uint8_t> bytes;
        bytes.Resize(vertices.count * sizeof(float));
        std::memcpy(bytes.data, vertices.data, bytes.count);
        qzxglvertexformat format;
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // qz_Vertex: position
        format.Finish();
        renderer->gl_MeshCreateIndexed(handle, qzstring_u8::ConstructFromCString(name), mesh, bytes, format,
                                       kImpostorTriangles, indices);
    };
    makeBox(m_Box, "sky_impostor_box", kBoxLowest);
    makeBox(m_ShallowBox, "sky_impostor_box_shallow", kShallowBoxLowest);
    m_RefusedSize = 0;
    m_FaceSize = faceSize;
    m_Prepared = true;
    return true;
}

bool qzscene_skyimpostor::NeedsRefresh(const qzcamera& view, const content& wanted, const snapshot& sky) const
{
    const qzvector3d& camera = view.position;
    if (!m_Prepared || m_NextFace >= 0)
    {
        return false;
    }
    if (!m_FrontValid || !(m_Front.held == wanted))
    {
        return true;
    }
    if (!(Distance(camera, m_Front.position) <= m_Front.allowed_travel))
    {
        return true;
    }
    const double leastCosine = std::cos(kMostTurn * kImpostorDegrees);
    const qzvector3d right{-view.left.x, -view.left.y, -view.left.z};
    if (!(Dot(right, m_Front.right) >= leastCosine) || !(Dot(view.up, m_Front.up) >= leastCosine))
    {
        return true;
    }
    return Differs(m_Front.sky, sky, m_FaceSize);
}

bool qzscene_skyimpostor::CanServe(const qzvector3d& position, const content& wanted, int32_t targetFaceSize) const
{
    if (!m_Prepared || !IsUsable(wanted) || targetFaceSize <= 0)
    {
        return false;
    }
    const double coarser = std::max(1.0, double(m_FaceSize) / double(targetFaceSize));
    return Distance(position, m_Front.position) <= m_Front.allowed_travel * coarser;
}

void qzscene_skyimpostor::BeginRefresh(const qzcamera& view, const content& wanted, const snapshot& sky, double nearest)
{
    if (!m_Prepared)
    {
        return;
    }
    m_Back.position = view.position;
    m_Back.right = qzvector3d{-view.left.x, -view.left.y, -view.left.z};
    m_Back.up = view.up;
    m_Back.held = wanted;
    m_Back.sky = sky;
    m_Back.allowed_travel = ComputeAllowedTravel(nearest, m_FaceSize);
    m_NextFace = 0;
    ++refreshes_begun;
}

void qzscene_skyimpostor::FinishFace()
{
    if (m_NextFace < 0)
    {
        return;
    }
    ++faces_drawn;
    ++m_NextFace;
    if (m_NextFace < kFaces)
    {
        return;
    }
    m_NextFace = -1;
    m_Front = m_Back;
    m_BackIndex = 1 - m_BackIndex;
    m_FrontValid = true;
    ++refreshes_done;
}

void qzscene_skyimpostor::Invalidate()
{
    m_FrontValid = false;
    m_NextFace = -1;
}
