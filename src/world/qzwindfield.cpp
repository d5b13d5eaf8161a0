/*
 * Keeps the terrain heights under a wind field as a pyramid of grids, from finest to coarsest, and
 * derives ground heights and surface normals from them. The constructor sizes and allocates the
 * levels and enters the field in a process-wide list; the destructor takes it out again. Queries
 * clamp a position to the field, find its cell on a level and then blend or difference the
 * surrounding nodes. The free functions at the end answer from the first field in the list and
 * manage arrays that own fields.
 */
#include "world/qzwindfield.h"

#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "world/qzwindfield_thermals.h"

#include <cmath>

namespace
{
// The list does not own the fields. Its order matters, because the ground queries use entry 0.
qzlist<qzwindfield*, 8>& Fields()
{
    static qzlist<qzwindfield*, 8> fields;
    return fields;
}

// clang-format off
constexpr qzwindfield_wave kWaves[qzwindfield::kWaveCount] = {
    {0.3f, 0.2f, -0.05f, -0.8f, 0.74f, 0.66f},
    {0.1f, -0.13f, 0.12f, 0.4f, 0.48f, -0.36f},
    {1.0f, 2.0f, -2.0f, 0.1f, -0.278f, 0.087f},
    {-0.25f, 0.28f, 0.21f, -0.631f, -0.419f, 0.315f},
    {-0.8f, -1.1f, -0.3f, 0.316f, -0.315f, 0.212f},
    {3.3f, -3.5f, 1.2f, -0.125f, 0.17f, -0.072f},
    {-0.18f, -0.16f, -0.011f, 0.631f, -0.529f, 0.318f},
};

// clang-format on

// A fixed-size float32 length: the same bits on every machine.
qzvector3f Normalized(float x, float y, float z)
{
    // The vector must not be zero. GetNodeNormal passes the cell area as z, which is positive.
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// The comparison comes before the conversion, because converting a float beyond the int range is
// undefined.
int ClampIndex(float value, int last)
{
    // value is finite and not negative here: the offsets are clamped to the field first.
    const int index = value < float(last) ? int(value) : last;
    return index < 0 ? 0 : index;
}

// Bilinear blend of the four nodes of the cell whose first node is i.
float Bilinear(const float* h, int nx, int i, float fx, float fy)
{
    // fx and fy run from 0 to 1 across the cell. Node i must not lie in the last column or row,
    // since i + 1 and i + nx are read. Heights 0, 10, 20 and 30 give 15 at the centre.
    return (1.0f - fy) * (1.0f - fx) * h[i] + (1.0f - fy) * fx * h[i + 1] + fy * (1.0f - fx) * h[i + nx] +
           fy * fx * h[i + nx + 1];
}

float ClampOffset(float offset, float size)
{
    // A negative offset, and NaN, fall to the border at 0.
    if (offset >= 0.0f)
    {
        return offset < size ? offset : size;
    }
    return 0.0f;
}
} // namespace

qzwindfield::qzwindfield(const float origin[3], const float farCorner[2], qzcollision* collision, float resolution)
    : m_Collision(collision)
{
    m_Origin = {origin[0], origin[1], origin[2]};
    m_SizeX = farCorner[0] - origin[0];
    m_SizeY = farCorner[1] - origin[1];

    const bool valid = std::isfinite(m_Origin.x) && std::isfinite(m_Origin.y) && std::isfinite(m_Origin.z) &&
                       std::isfinite(m_SizeX) && std::isfinite(m_SizeY) && m_SizeX > 0.0f && m_SizeY > 0.0f &&
                       std::isfinite(resolution);
    // These values stand for an invalid box: one level with a single cell.
    int halvings = 0;
    int ratioX = 1;
    int ratioY = 1;
    if (!valid)
    {
        // Only code can get here (the scenery reader drops such boxes); one cell keeps every index finite.
        qzsysdebug::Debug(true, "qzwindfield",
                          "(wind field with origin (%f, %f, %f), size (%f, %f) and resolution %f is not valid. using "
                          "one cell)\n",
                          double(m_Origin.x), double(m_Origin.y), double(m_Origin.z), double(m_SizeX), double(m_SizeY),
                          double(resolution));
        m_Origin = {std::isfinite(m_Origin.x) ? m_Origin.x : 0.0f, std::isfinite(m_Origin.y) ? m_Origin.y : 0.0f,
                    std::isfinite(m_Origin.z) ? m_Origin.z : 0.0f};
        m_SizeX = std::isfinite(m_SizeX) && m_SizeX > 0.0f ? m_SizeX : 1.0f;
        m_SizeY = std::isfinite(m_SizeY) && m_SizeY > 0.0f ? m_SizeY : 1.0f;
    }
    else
    {
        // The finest cells lie between half the resolution and the resolution; at most 12 levels.
        const float shorter = m_SizeX < m_SizeY ? m_SizeX : m_SizeY;
        // With a shorter side of 1000 m and a resolution of 30 m, 1000 / 32 = 31.25 is still too
        // coarse and 1000 / 64 = 15.6 fits, so there are 6 halvings and 7 levels. A resolution of
        // 0 or below never matches and keeps the maximum.
        halvings = kMaxLevels - 1;
        for (int j = 0; j < kMaxLevels - 1; ++j)
        {
            if (shorter / float(1 << j) < resolution)
            {
                halvings = j;
                break;
            }
        }
        // Cells stay near square: the longer side gets c cells per cell of the shorter, c below 20.
        for (int c = 1; c <= 19; ++c)
        {
            // The bound is the geometric mean of c and c + 1, so the side ratio is rounded by
            // proportion. A ratio of 2.5 passes the bounds 1.41 and 2.45 and stops at 3.46, giving
            // 3 cells.
            const float bound = std::sqrt(float(c * (c + 1)));
            const float ratioYX = m_SizeY / m_SizeX;
            const float ratioXY = m_SizeX / m_SizeY;
            if (ratioYX > 1.0f && ratioYX < bound)
            {
                ratioY = c;
                break;
            }
            if (ratioXY > 1.0f && ratioXY < bound)
            {
                ratioX = c;
                break;
            }
        }
    }

    m_LevelCount = halvings + 1;
    for (int level = 0; level < m_LevelCount; ++level)
    {
        // Cells along the shorter side: with 6 halvings, level 0 has 64 and level 6 has 1. Nodes
        // sit on the cell corners, hence one more per direction.
        const int n = (1 << halvings) >> level;
        const int cellsX = n * ratioX;
        const int cellsY = n * ratioY;
        m_NX[level] = cellsX + 1;
        m_NY[level] = cellsY + 1;
        m_CX[level] = m_SizeX / float(cellsX);
        m_CY[level] = m_SizeY / float(cellsY);
        m_ICX[level] = 1.0f / m_CX[level];
        m_ICY[level] = 1.0f / m_CY[level];
        m_CM[level] = (m_CX[level] + m_CY[level]) * 0.5f;
        m_Spacing[level] = 2.0f * m_CM[level];
        m_InvSpacing[level] = 1.0f / m_Spacing[level];
        // A running sum of the spacings, so the levels must be filled in ascending order and the
        // array needs one entry more than there are levels.
        m_Lift[level + 1] = m_Lift[level] + m_Spacing[level];
        const uint64_t nodes = uint64_t(m_NX[level]) * uint64_t(m_NY[level]);
        m_Heights[level] = static_cast<float*>(qzmemory_Allocate(nodes * sizeof(float), true));
        m_Eddies[level] = static_cast<uint8_t*>(qzmemory_Allocate(nodes, true));
        m_WaveCount[level] = kWaveCount;
        for (int w = 0; w < kWaveCount; ++w)
        {
            m_Waves[level][w] = kWaves[w];
        }
    }

    qzsysdebug::Debug(false, "qzwindfield",
                      "Setup Windfield with origin = (%.1f, %.1f, %.1f), size_xy = (%.1fm, %.1fm), Grid relation "
                      "(x:y): %d:%d, MipMapLevels: %d, Resolution: (%.1fm, %.1fm)\n",
                      double(m_Origin.x), double(m_Origin.y), double(m_Origin.z), double(m_SizeX), double(m_SizeY),
                      ratioX, ratioY, halvings, double(m_SizeX / float(1 << halvings)),
                      double(m_SizeY / float(1 << halvings)));
    // Entered last, once the grids exist, because queries reach the field through this list.
    Fields().PushBack(this);
}

qzwindfield::~qzwindfield()
{
    // The thermals go with the scenery; the next scenery load brings the helper model back.
    qzwindfield_RemoveThermalHelper();
    qzlist<qzwindfield*, 8>& fields = Fields();
    for (uint64_t i = 0; i < fields.count; ++i)
    {
        if (fields[i] == this)
        {
            fields.RemoveAt(i);
            break;
        }
    }
    for (int level = 0; level < kMaxLevels; ++level)
    {
        qzmemory_Free(m_Heights[level]);
        qzmemory_Free(m_Eddies[level]);
        m_Heights[level] = nullptr;
        m_Eddies[level] = nullptr;
    }
}

void qzwindfield::GetClampedOffset(const qzvector3d& position, float& dx, float& dy) const
{
    // Positions outside the field take the values of its border: with origin 100 and size 500, x =
    // 50 gives 0 and x = 700 gives 500.
    dx = ClampOffset(float(position.x) - m_Origin.x, m_SizeX);
    dy = ClampOffset(float(position.y) - m_Origin.y, m_SizeY);
}

void qzwindfield::GetCell(int level, float dx, float dy, int& col, int& row) const
{
    // The last cell's index is the node count minus 2. With 9 nodes, a position on the far border
    // computes cell 8 and is held at 7, so the cell's far nodes still exist.
    col = ClampIndex(dx * m_ICX[level], m_NX[level] - 2);
    row = ClampIndex(dy * m_ICY[level], m_NY[level] - 2);
}

qzvector3f qzwindfield::SampleLevel(const qzvector3d& position, float size) const
{
    float dx = 0.0f;
    float dy = 0.0f;
    GetClampedOffset(position, dx, dy);
    // Takes the finest level whose cell sides add up to more than size, else the coarsest. With
    // cells of 10 m and then 20 m, a size of 30 skips level 0 (sum 20) and takes level 1 (sum 40).
    int level = m_LevelCount - 1;
    for (int l = 0; l < m_LevelCount; ++l)
    {
        if (m_CX[l] + m_CY[l] > size)
        {
            level = l;
            break;
        }
    }
    int col = 0;
    int row = 0;
    GetCell(level, dx, dy, col, row);
    return GetNodeNormal(col, row, level, {1.0f, 1.0f});
}

qzvector3f qzwindfield::GetNodeNormal(int col, int row, int level, const qzvector2f& direction) const
{
    // The sign of each direction component picks the neighbour on that side. At the border there
    // is none, the node is compared with itself and the slope becomes 0.
    const float* h = m_Heights[level];
    const int nx = m_NX[level];
    const int i = col + row * nx;
    int xn = i;
    if (direction.x > 0.0f && col < nx - 1)
    {
        xn = i + 1;
    }
    else if (!(direction.x >= 0.0f) && col > 0) // negative or NaN
    {
        xn = i - 1;
    }
    int yn = i;
    if (direction.y > 0.0f && row < m_NY[level] - 1)
    {
        yn = i + nx;
    }
    else if (!(direction.y >= 0.0f) && row > 0)
    {
        yn = i - nx;
    }
    // The normal is scaled by the cell area, which saves dividing by the cell sides. A rise of 2 m
    // over a 10 m by 10 m cell gives -20 against 100, a slope of 0.2. Multiplying by the direction
    // corrects the sign for a backward neighbour, so its components should be 1 or -1.
    const float sx = -(h[xn] - h[i]) * direction.x * m_CY[level];
    const float sy = -(h[yn] - h[i]) * direction.y * m_CX[level];
    return Normalized(sx, sy, m_CX[level] * m_CY[level]);
}

qzvector3f qzwindfield::GetSmoothNormal(const qzvector2f& local, int col, int row, int level) const
{
    // The coarsest level counts as flat ground, as does a field with only one level.
    if (level < 0 || level >= m_LevelCount - 1)
    {
        return {0.0f, 0.0f, 1.0f};
    }
    const float* h = m_Heights[level];
    const int nx = m_NX[level];
    const int ny = m_NY[level];
    const float cx = m_CX[level];
    const float cy = m_CY[level];
    const float icx = m_ICX[level];
    const float icy = m_ICY[level];
    // local is measured in metres from the cell's first node; ex and ey are measured from its
    // centre.
    const float fx = local.x * icx;
    const float fy = local.y * icy;
    const float ex = local.x - cx * 0.5f;
    const float ey = local.y - cy * 0.5f;

    auto at = [&](int c, int r) { return h[c + r * nx]; };
    auto nextCol = [&](int c) { return c < nx - 1 ? c + 1 : c; };
    auto nextRow = [&](int r) { return r < ny - 1 ? r + 1 : r; };
    // A cell's node differences, interpolated across it with the own cell's position.
    auto slopeX = [&](int c, int r)
    { return (at(nextCol(c), nextRow(r)) - at(c, nextRow(r))) * fy + (at(nextCol(c), r) - at(c, r)) * (1.0f - fy); };
    auto slopeY = [&](int c, int r)
    { return (at(nextCol(c), nextRow(r)) - at(nextCol(c), r)) * fx + (at(c, nextRow(r)) - at(c, r)) * (1.0f - fx); };

    // The neighbour towards the position's side of the cell centre; at the field's first cell the slope fades.
    int neighbourCol = col;
    // The weights are 0 and 1 at the cell centre and one half each at its edge, where the
    // neighbouring cell arrives at the same blend, so the slope has no step. For a 10 m cell and
    // local.x = 8, the neighbour gets 0.3 and the own cell 0.7. In the near half of the first cell
    // both weights are fx, which sums to 0 at the border and 1 at the centre.
    float tx = fx;
    float ownX = fx;
    if (ex >= 0.0f)
    {
        neighbourCol = col < nx - 2 ? col + 1 : col;
        tx = ex * icx;
        ownX = 1.0f - tx;
    }
    else if (col >= 1)
    {
        neighbourCol = col - 1;
        tx = -ex * icx;
        ownX = 1.0f - tx;
    }
    int neighbourRow = row;
    float ty = fy;
    float ownY = fy;
    if (ey >= 0.0f)
    {
        neighbourRow = row < ny - 2 ? row + 1 : row;
        ty = ey * icy;
        ownY = 1.0f - ty;
    }
    else if (row >= 1)
    {
        neighbourRow = row - 1;
        ty = -ey * icy;
        ownY = 1.0f - ty;
    }
    // Negated because the normal leans downhill; the inverse cell side turns height differences
    // into slopes.
    const float gx = -(slopeX(neighbourCol, row) * tx + slopeX(col, row) * ownX) * icx;
    const float gy = -(slopeY(col, neighbourRow) * ty + slopeY(col, row) * ownY) * icy;

    // The series of sqrt(1 + r²) where it is close enough, the root above.
    const float r2 = gx * gx + gy * gy;
    // For r2 = 0.2 the series gives 1.095, as the root does; just below 1 it gives 1.375 against
    // 1.414.
    const float length = r2 >= 1.0f ? std::sqrt(r2 + 1.0f) : 1.0f + r2 * 0.5f - r2 * r2 * 0.125f;
    return {gx / length, gy / length, 1.0f / length};
}

float qzwindfield::GetLevelHeight(int col, int row, int level, const qzvector2f& local) const
{
    const float* h = m_Heights[level];
    // The coarsest level has one height for the whole field. The result is the stored height,
    // without m_Origin.z added.
    if (level >= m_LevelCount - 1)
    {
        return h[0];
    }
    const int nx = m_NX[level];
    return Bilinear(h, nx, col + row * nx, local.x * m_ICX[level], local.y * m_ICY[level]);
}

const qzlist<qzwindfield*, 8>& qzwindfield_GetFields()
{
    return Fields();
}

void qzwindfield_DeleteFields(qzwindfield** fields)
{
    if (fields == nullptr)
    {
        return;
    }
    // Goes by the array's allocated size, not by a list's count, so each slot is visited.
    // Destroying a field also removes it from the process-wide list.
    for (uint64_t i = qzmemory_GetArrayCount(fields); i > 0; --i)
    {
        qzmemory_Destroy(fields[i - 1]);
        fields[i - 1] = nullptr;
    }
    qzmemory_FreeArray(fields);
}

void qzwindfield_ReserveFields(qzwindfield_list& list, uint64_t capacity, bool keep)
{
    // A request for 2 slots still gets 4.
    capacity = capacity < 4 ? 4 : capacity;
    auto** fresh = static_cast<qzwindfield**>(qzmemory_AllocateArray(capacity, sizeof(qzwindfield*), true));
    if (fresh == nullptr)
    {
        return; // out of memory: the list stays as it was
    }
    uint64_t kept = 0;
    if (keep && list.fields != nullptr)
    {
        const uint64_t old = qzmemory_GetArrayCount(list.fields);
        for (; kept < old && kept < capacity; ++kept)
        {
            fresh[kept] = list.fields[kept];
            // Cleared so that deleting the old array below does not destroy the fields that moved.
            list.fields[kept] = nullptr;
        }
    }
    // Destroys what was not moved: with keep false that is each old field, and when shrinking from
    // 8 slots to 5 it is the last three.
    qzwindfield_DeleteFields(list.fields);
    list.fields = fresh;
    list.capacity = capacity;
    // Fields cut off no longer count: a count of 6 with 5 slots kept becomes 5, and 0 when nothing
    // is kept.
    list.count = list.count < kept ? list.count : kept;
}

float qzwindfield_GetGroundHeight(const qzvector3d& position)
{
    const qzlist<qzwindfield*, 8>& fields = Fields();
    if (fields.count == 0)
    {
        return 0.0f;
    }
    const qzwindfield& field = *fields[0];
    float dx = 0.0f;
    float dy = 0.0f;
    field.GetClampedOffset(position, dx, dy);
    const float* h = field.GetHeights(0);
    // A single level gives one height everywhere, as GetLevelHeight does for the coarsest level.
    if (field.m_LevelCount == 1)
    {
        return field.m_Origin.z + h[0];
    }
    int col = 0;
    int row = 0;
    field.GetCell(0, dx, dy, col, row);
    // The position within the cell as a fraction. On the far border of 8 cells of 10 m, column 7
    // gives (80 - 70) / 10 = 1, which selects the border nodes.
    const float fx = (dx - float(col) * field.m_CX[0]) * field.m_ICX[0];
    const float fy = (dy - float(row) * field.m_CY[0]) * field.m_ICY[0];
    return field.m_Origin.z + Bilinear(h, field.m_NX[0], col + row * field.m_NX[0], fx, fy);
}

qzvector3d qzwindfield_GetGroundNormal(const qzvector3d& position, float size)
{
    const qzlist<qzwindfield*, 8>& fields = Fields();
    if (fields.count == 0)
    {
        // Without a field the ground counts as level, matching the height of 0 above.
        return {0.0, 0.0, 1.0};
    }
    const qzvector3f n = fields[0]->SampleLevel(position, size);
    return {double(n.x), double(n.y), double(n.z)};
}
