#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsysthread_parallel_for.h"
#include "core/threads/qzsystimer.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_writer.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/model/qzsimenvironment.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The map file ("windfield0.twd" in the scenery's folder) is a binary chunk file; every chunk is found by name
// among the root's children, in any order:
//   "version"       int32        1000
//   "cell_size_x"   float32      CX of level 0, m (must match the set-up within 1 mm)
//   "cell_size_y"   float32      CY of level 0, m
//   "level_count"   int32        must equal the set-up's
//   "node_count_x"  vecnint32    NX of every level, level 0 first (must equal the set-up's)
//   "node_count_y"  vecnint32    NY of every level
//   "heightmap<N>"  vecnfloat32  level N's heights, NX × NY, relative to the base height, lift included
//   "eddymap<N>"    vecnuint8    level N's eddy codes, NX × NY
// The scenery's own file is only read; the maps are generated when it is missing or does not match. A generated
// map is kept in the same form in the user's cache (qzwindfield_mapcache), with the chunks naming its source.
namespace
{
constexpr int32_t kMapVersion = 1000;
constexpr float kCellSizeTolerance = 0.001f; // m

// The chunk types of the map file, resolved once.
struct map_types
{
    uint64_t int32 = qzfile::GetTypeId(qzstring("int32"));
    uint64_t float32 = qzfile::GetTypeId(qzstring("float32"));
    uint64_t vecnint32 = qzfile::GetTypeId(qzstring("vecnint32"));
    uint64_t vecnfloat32 = qzfile::GetTypeId(qzstring("vecnfloat32"));
    uint64_t vecnuint8 = qzfile::GetTypeId(qzstring("vecnuint8"));
};

const map_types& Types()
{
    static const map_types types;
    return types;
}

// "heightmap" or "eddymap" followed by the level number.
std::string LevelChunkText(const char* stem, int level)
{
    return stem + std::to_string(level);
}

uint64_t LevelChunkName(const char* stem, int level)
{
    const std::string name = LevelChunkText(stem, level);
    return qzstringhash::FromBytes(name.data(), name.size()).value;
}

void LogWithPath(const qzstring_view& format, const qzstring& path)
{
    qzsysdebug::Debug(false, "qzwindfield", format, path);
}

// An array chunk of exactly count elements of the type, or null.
const qzfile_chunk* FindArray(qzfile& file, qztree_node* root, uint64_t name, uint64_t type, uint64_t count)
{
    qztree_node* node = file.FindChild(root, name);
    if (node == nullptr || node->data == nullptr || node->data->m_TypeId != type ||
        uint64_t(node->data->GetCount()) != count || (count != 0 && node->data->m_Value == nullptr))
    {
        return nullptr;
    }
    return node->data;
}
} // namespace

int32_t qzwindfield::LoadOrGenerateMap(const qzstring& path, const qzwindfield_mapcache* cache)
{
    if (LoadMap(path))
    {
        LogWithPath("Windfield Map Load from file '%s' successful\n", path);
        return -1;
    }
    if (cache != nullptr && cache->Load(*this) == qzwindfield_mapcache::status::loaded)
    {
        LogWithPath("Windfield Map Load from cache '%s' successful\n", cache->GetPath());
        return -1;
    }
    LogWithPath("Windfield Map '%s' does not exist. Generating...\n", path);
    const double start = qzsystimer::GetTime();
    GenerateMap();
    const double milliseconds = (qzsystimer::GetTime() - start) * 1000.0;
    qzsysdebug::Debug(false, "qzwindfield", "Windfield Map '%s' generated.  time=%.2fms\n", path, milliseconds);
    if (cache != nullptr)
    {
        cache->Save(*this);
    }
    return 1;
}

bool qzwindfield::LoadMap(const qzstring& path)
{
    qzfile file;
    const qzfile_chunkref root = file.Load(path);
    return root.node != nullptr && ReadMap(file, root.node);
}

bool qzwindfield::ReadMap(qzfile& file, qztree_node* root)
{
    const map_types& types = Types();
    int32_t version = 0;
    if (!file.GetValue(root, qzstringhash("version"), types.int32, version) || version != kMapVersion)
    {
        return false;
    }
    float cellX = 0.0f;
    float cellY = 0.0f;
    file.GetValue(root, qzstringhash("cell_size_x"), types.float32, cellX);
    file.GetValue(root, qzstringhash("cell_size_y"), types.float32, cellY);
    if (!(std::fabs(cellX - m_CX[0]) <= kCellSizeTolerance && std::fabs(cellY - m_CY[0]) <= kCellSizeTolerance))
    {
        return false;
    }
    int32_t levelCount = 0;
    file.GetValue(root, qzstringhash("level_count"), types.int32, levelCount);
    if (levelCount != m_LevelCount)
    {
        return false;
    }

    // Every chunk is checked before anything is copied: a file that does not match the set-up grid exactly
    // leaves the maps as they were, and nothing is ever copied beyond them.
    const uint64_t levels = uint64_t(m_LevelCount);
    const qzfile_chunk* countsX = FindArray(file, root, qzstringhash("node_count_x"), types.vecnint32, levels);
    const qzfile_chunk* countsY = FindArray(file, root, qzstringhash("node_count_y"), types.vecnint32, levels);
    if (countsX == nullptr || countsY == nullptr)
    {
        return false;
    }
    const auto* nx = static_cast<const int32_t*>(countsX->GetData());
    const auto* ny = static_cast<const int32_t*>(countsY->GetData());
    const qzfile_chunk* heights[kMaxLevels] = {};
    const qzfile_chunk* eddies[kMaxLevels] = {};
    for (int level = 0; level < m_LevelCount; ++level)
    {
        int32_t fileNX = 0;
        int32_t fileNY = 0;
        std::memcpy(&fileNX, nx + level, sizeof(fileNX)); // the file image need not be aligned
        std::memcpy(&fileNY, ny + level, sizeof(fileNY));
        if (fileNX != m_NX[level] || fileNY != m_NY[level])
        {
            return false;
        }
        const uint64_t nodes = uint64_t(m_NX[level]) * uint64_t(m_NY[level]);
        heights[level] = FindArray(file, root, LevelChunkName("heightmap", level), types.vecnfloat32, nodes);
        eddies[level] = FindArray(file, root, LevelChunkName("eddymap", level), types.vecnuint8, nodes);
        if (heights[level] == nullptr || eddies[level] == nullptr)
        {
            return false;
        }
    }
    for (int level = 0; level < m_LevelCount; ++level)
    {
        const uint64_t nodes = uint64_t(m_NX[level]) * uint64_t(m_NY[level]);
        std::memcpy(m_Heights[level], heights[level]->GetData(), nodes * sizeof(float));
        std::memcpy(m_Eddies[level], eddies[level]->GetData(), nodes);
    }
    return true;
}

void qzwindfield::WriteMap(qzfile_writer& writer) const
{
    writer.AddInt32("version", kMapVersion);
    writer.AddFloat32("cell_size_x", m_CX[0]);
    writer.AddFloat32("cell_size_y", m_CY[0]);
    writer.AddInt32("level_count", m_LevelCount);
    writer.AddInt32Array("node_count_x", m_NX, uint32_t(m_LevelCount));
    writer.AddInt32Array("node_count_y", m_NY, uint32_t(m_LevelCount));
    for (int level = 0; level < m_LevelCount; ++level)
    {
        const auto nodes = uint32_t(m_NX[level] * m_NY[level]);
        writer.AddFloat32Array(LevelChunkText("heightmap", level), m_Heights[level], nodes);
        writer.AddUInt8Array(LevelChunkText("eddymap", level), m_Eddies[level], nodes);
    }
}

void qzwindfield::GenerateMap()
{
    const double start = qzsystimer::GetTime();
    ProbeGround();
    for (int level = 1; level < m_LevelCount; ++level)
    {
        Coarsen(level);
    }
    for (int level = 1; level < m_LevelCount; ++level)
    {
        RaiseAboveFiner(level);
    }
    MarkEddies();
    qzsysdebug::Debug(false, "qzwindfield", "MAPgenerationtime: %.2f \n", qzsystimer::GetTime() - start);
}

void qzwindfield::ProbeGround()
{
    float* h = m_Heights[0];
    const int nx = m_NX[0];
    const int ny = m_NY[0];
    const bool water = qzsimenvironment::HasSceneryWater();
    const double waterLevel = qzsimenvironment::GetSceneryWaterLevel();
    // Probe positions accumulate in float32, one cell at a time.
    std::vector<float> xs(uint64_t(std::max(nx, 0)));
    std::vector<float> ys(uint64_t(std::max(ny, 0)));
    float x = m_Origin.x;
    for (float& at : xs)
    {
        at = x;
        x += m_CX[0];
    }
    float y = m_Origin.y;
    for (float& at : ys)
    {
        at = y;
        y += m_CY[0];
    }
    // The probes read the collision world only, so the rows go to all processors (a new scenery's first start
    // waits for them); the missed nodes are filled afterwards, in memory order, from the nodes before them.
    std::vector<uint8_t> hits(xs.size() * ys.size(), 0);
    const auto probeRow = [&](uint64_t row)
    {
        for (uint64_t col = 0; col < xs.size(); ++col)
        {
            const qzcollision_heightresult ground =
                m_Collision->GetHeight({double(xs[col]), double(ys[row]), double(m_ProbeHeight)}, false);
            bool hit = ground.found != 0;
            float height = float(ground.height);
            if (water && waterLevel > ground.height)
            {
                hit = true;
                height = float(waterLevel);
            }
            if (hit)
            {
                const uint64_t i = col + row * xs.size();
                h[i] = (height < m_MaxGroundHeight ? height : m_MaxGroundHeight) - m_Origin.z;
                hits[i] = 1;
            }
        }
    };
    if (m_Collision != nullptr)
    {
        qzsysthread_parallel_for::DoWork(uint64_t(ys.size()), 0, probeRow);
    }
    for (int row = 0; row < ny; ++row)
    {
        for (int col = 0; col < nx; ++col)
        {
            const int i = col + row * nx;
            if (hits[uint64_t(i)] != 0)
            {
                continue;
            }
            if (row == 0)
            {
                h[i] = -m_Origin.z; // absolute height 0
            }
            else
            {
                // The node below and the one before in memory (for column 0, the end of the row below).
                h[i] = (h[i - nx] + h[i - 1]) * 0.5f;
            }
        }
    }
}

void qzwindfield::Coarsen(int level)
{
    const float* fine = m_Heights[level - 1];
    const int fineNX = m_NX[level - 1];
    const int fineNY = m_NY[level - 1];
    float* coarse = m_Heights[level];
    const int nx = m_NX[level];
    const int ny = m_NY[level];
    const float lift = m_Lift[level] - m_Lift[level - 1];
    for (int row = 0; row < ny; ++row)
    {
        // At the grid's border the missing side of the filter repeats the centre row or column.
        const int r = 2 * row;
        const int below = r > 0 ? r - 1 : r;
        const int above = r < fineNY - 1 ? r + 1 : r;
        for (int col = 0; col < nx; ++col)
        {
            const int c = 2 * col;
            const int left = c > 0 ? c - 1 : c;
            const int right = c < fineNX - 1 ? c + 1 : c;
            auto at = [&](int fc, int fr) { return fine[fc + fr * fineNX]; };
            const float corners = at(left, below) + at(right, below) + at(left, above) + at(right, above);
            const float edges = at(c, below) + at(c, above) + at(left, r) + at(right, r);
            coarse[col + row * nx] = at(c, r) * 0.25f + edges * 0.125f + corners * 0.0625f + lift;
        }
    }
}

void qzwindfield::RaiseAboveFiner(int level)
{
    const float* fine = m_Heights[level - 1];
    const int fineNX = m_NX[level - 1];
    float* coarse = m_Heights[level];
    const int nx = m_NX[level];
    const int ny = m_NY[level];
    const float clearance = 0.1f * m_Spacing[level - 1];
    // A coarse value below the bound goes just above it.
    auto raise = [](float& value, float bound)
    {
        if (value < bound)
        {
            value = bound + 0.001f;
        }
    };
    for (int row = 1; row < ny - 1; ++row)
    {
        for (int col = 1; col < nx - 1; ++col)
        {
            const int f = 2 * col + 2 * row * fineNX;
            const float e = fine[f] + clearance;
            const float b = fine[f + 1] + clearance;
            const float a = fine[f + fineNX] + clearance;
            const float m = fine[f + fineNX + 1] + clearance;
            float& d = coarse[col + row * nx];
            float& c = coarse[col + 1 + row * nx];
            float& v = coarse[col + (row + 1) * nx];
            float& o = coarse[col + 1 + (row + 1) * nx];
            const float d0 = d;
            const float c0 = c;
            const float v0 = v;
            const float o0 = o;
            raise(d, e);
            if ((d0 + c0) * 0.5f < b)
            {
                raise(d, b);
                raise(c, b);
            }
            if ((v0 + d0) * 0.5f < a)
            {
                raise(d, a);
                raise(v, a);
            }
            if ((v0 + d0 + c0 + o0) * 0.25f < m)
            {
                raise(d, m);
                raise(c, m);
                raise(v, m);
                raise(o, m);
            }
        }
    }
}

void qzwindfield::MarkEddies()
{
    for (int level = 0; level < m_LevelCount; ++level)
    {
        std::memset(m_Eddies[level], 0, uint64_t(m_NX[level]) * uint64_t(m_NY[level]));
    }
    for (int level = 0; level < m_LevelCount; ++level)
    {
        const float* h = m_Heights[level];
        uint8_t* eddy = m_Eddies[level];
        const int nx = m_NX[level];
        const int ny = m_NY[level];
        const float spacing = m_Spacing[level];
        for (int row = 1; row < ny - 1; ++row)
        {
            for (int col = 1; col < nx - 1; ++col)
            {
                const int i = col + row * nx;
                const float w = h[i];
                // Nodes 0.9 to 2.9 spacings below a crest lie in its lee.
                auto inBand = [&](int node) { return h[node] > w - 2.9f * spacing && h[node] < w - 0.9f * spacing; };
                const qzvector3f south = GetNodeNormal(col, row, level, {0.0f, -1.0f});
                const qzvector3f north = GetNodeNormal(col, row, level, {0.0f, 1.0f});
                if (north.z * south.y - north.y * south.z < -0.1f)
                {
                    eddy[i] = 9;
                    for (int l = 1; l <= 2 && row - l >= 0 && row + l < ny; ++l)
                    {
                        if (inBand(i - l * nx))
                        {
                            eddy[i - l * nx] = uint8_t(8 + l);
                        }
                        if (inBand(i + l * nx))
                        {
                            eddy[i + l * nx] = uint8_t(l);
                        }
                    }
                }
                const qzvector3f west = GetNodeNormal(col, row, level, {-1.0f, 0.0f});
                const qzvector3f east = GetNodeNormal(col, row, level, {1.0f, 0.0f});
                if (east.x * west.z - east.z * west.x > 0.1f)
                {
                    eddy[i] = 0x90;
                    for (int l = 1; l <= 2 && col - l >= 0 && col + l < nx; ++l)
                    {
                        if (inBand(i - l))
                        {
                            eddy[i - l] = uint8_t(l * 16);
                        }
                        if (inBand(i + l))
                        {
                            eddy[i + l] = uint8_t(0x80 + l * 16);
                        }
                    }
                }
            }
        }
    }
}
