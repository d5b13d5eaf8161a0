#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "file/qztree.h"

#include <cstdint>

class qzcollision;
class qzfile;
class qzfile_writer;
class qzstring;
class qzwindfield_mapcache;
struct qzwindfield_column;

// One wave of the turbulence: a wave vector and an amplitude vector.
struct qzwindfield_wave
{
    float kx = 0.0f;
    float ky = 0.0f;
    float kz = 0.0f;
    float ax = 0.0f;
    float ay = 0.0f;
    float az = 0.0f;
};

// The terrain of a rectangle of the scenery as a pyramid of regular grids: level 0 is the finest, each further
// level halves the cells along both axes, the coarsest has one cell along the shorter side. Every level holds
// float32 heights relative to the base height (levels above 0 raised by their lift) and a byte of eddy code
// per node, indexed col + row × NX. Computes in float32 so that every machine gets the same bits.
//
// Created, filled and deleted on the scenery-loading thread while no physics step runs; afterwards only read
// (compute and render threads) without a lock. Every field stands in one global list in creation order.
class qzwindfield
{
public:
    static constexpr int kMaxLevels = 12;
    static constexpr int kMaxWaves = 16;
    static constexpr int kWaveCount = 7;

    // Sets the grids up over [origin, farCorner] (m, world; origin z is the base height), allocates zeroed maps
    // and joins the global list. A non-finite or non-positive extent, a non-finite origin or resolution gives
    // one level of one cell (logged as an error). The collision world is the caller's.
    qzwindfield(const float origin[3], const float farCorner[2], qzcollision* collision, float resolution);
    qzwindfield(const qzwindfield&) = delete;
    qzwindfield& operator=(const qzwindfield&) = delete;
    // Leaves the global list (the later fields move up), frees the maps and takes the thermal helper model out
    // of the scene.
    ~qzwindfield();

    // Fills the maps from the map file at path when it matches this set-up, else from the cache when that holds
    // them, else generates them from the collision world and keeps them in the cache; logs which. -1 when
    // loaded (from either file), 1 when generated. Without a cache (or its path empty) nothing is kept.
    int32_t LoadOrGenerateMap(const qzstring& path, const qzwindfield_mapcache* cache = nullptr);
    // Reads a map file whose version, level-0 cell sizes (within 1 mm), level count, node counts and map sizes
    // all match this set-up. False (maps untouched) otherwise.
    bool LoadMap(const qzstring& path);
    // The same checks and copies over the root of a loaded map file.
    bool ReadMap(qzfile& file, qztree_node* root);
    // The chunks of a map file that LoadMap reads back to these maps, bit for bit.
    void WriteMap(qzfile_writer& writer) const;
    // Probes the collision world under every level-0 node, derives the coarser levels and the eddy codes.
    void GenerateMap();
    // The steps of GenerateMap after the probes, each usable alone on maps filled otherwise.
    void Coarsen(int level);         // level from the one below: binomial 3 × 3 filter plus the lift difference
    void RaiseAboveFiner(int level); // keeps every interior node of level clear of the finer ground under it
    void MarkEddies();               // the eddy codes of every level from its heights

    // The unit ground normal under the position, at the finest level whose cell sizes add up to more than
    // size (m); positions outside are clamped to the border. No interpolation inside the cell.
    qzvector3f SampleLevel(const qzvector3d& position, float size) const;
    // One-sided normal at a node, towards the neighbours the direction's signs pick (forward differences for
    // (1, 1)); the node itself stands in for a neighbour beyond the border.
    qzvector3f GetNodeNormal(int col, int row, int level, const qzvector2f& direction) const;
    // The normal at a local position (m from the cell's first node) inside a cell, blended with the
    // neighbouring cells' slopes; (0, 0, 1) on the coarsest level, which counts as flat.
    qzvector3f GetSmoothNormal(const qzvector2f& local, int col, int row, int level) const;
    // Bilinear height inside a cell (relative to the base height, lift included); the first node's height on
    // the coarsest level.
    float GetLevelHeight(int col, int row, int level, const qzvector2f& local) const;

    // The position's offset from the origin, clamped to [0, size] (NaN to 0), in float32.
    void GetClampedOffset(const qzvector3d& position, float& dx, float& dy) const;
    // The cell of a clamped offset on a level: col in 0 … NX − 2, row in 0 … NY − 2.
    void GetCell(int level, float dx, float dy, int& col, int& row) const;

    // The wind of this field (m/s, world) at a position (m, world, float32) at a time folded into 0 … 500 s,
    // written whole into out; flags as qzwindfield_GetWind's.
    void FieldWind(float time, const qzvector3f& position, qzvector3f& out, uint32_t flags) const;
    // The ground of every level under the point (m from the origin) and upstream of it along dir.
    void AnalyseColumn(const qzvector3f& rel, const qzvector3f& dir, qzwindfield_column& column) const;
    // Speeds the wind up where the layers are squeezed, slows it in their shadow and turns it along the ground.
    void TerrainFlow(const qzwindfield_column& column, const qzvector3f& dir, qzvector3f& out) const;
    // The rotor behind the upstream crests (a unit-scale vector), from the eddy codes of the levels.
    qzvector3f AddEddies(const qzwindfield_column& column, const qzvector3f& dir, const qzvector3f& perp) const;
    void AddNodeEddy(int level, uint8_t code, const qzvector3f& offset, float inverseScale, const qzvector3f& dir,
                     const qzvector3f& perp, qzvector3f& eddy) const;
    // The level's seven waves of noise applied to out at the drifted position.
    void AddTurbulence(int level, const qzvector3f& drifted, qzvector3f& out, float amplitude) const;

    float* GetHeights(int level) const { return m_Heights[level]; }

    uint8_t* GetEddies(int level) const { return m_Eddies[level]; }

    // Settings the scenery loader gives each field.
    float m_MaxGroundHeight = 100000.0f; // m, cap for probed ground heights
    float m_ProbeHeight = 10000.0f;      // m, from where the ground is probed
    int32_t m_Indoor = 0;                // an indoor field makes no base or thermal wind

    // The grids, fixed by the constructor.
    qzvector3f m_Origin;  // m: minimum corner x, y and the base height z
    float m_SizeX = 0.0f; // m
    float m_SizeY = 0.0f; // m
    int32_t m_LevelCount = 0;
    int32_t m_NX[kMaxLevels] = {}; // nodes (cells + 1)
    int32_t m_NY[kMaxLevels] = {};
    float m_CX[kMaxLevels] = {}; // cell size, m
    float m_CY[kMaxLevels] = {};
    float m_ICX[kMaxLevels] = {}; // 1/m
    float m_ICY[kMaxLevels] = {};
    float m_CM[kMaxLevels] = {};          // mean cell size, m
    float m_Lift[kMaxLevels + 1] = {};    // m added to a level's heights; lift[l + 1] = lift[l] + spacing[l]
    float m_Spacing[kMaxLevels] = {};     // 2 × mean cell size, m
    float m_InvSpacing[kMaxLevels] = {};  // 1/m
    int32_t m_WaveCount[kMaxLevels] = {}; // 7 on every level in use
    qzwindfield_wave m_Waves[kMaxLevels][kMaxWaves] = {};
    qzcollision* m_Collision = nullptr; // not owned

private:
    void ProbeGround(); // level 0 from the collision world, the water and the fallbacks

    float* m_Heights[kMaxLevels] = {};  // NX × NY each, counted blocks
    uint8_t* m_Eddies[kMaxLevels] = {}; // NX × NY each, counted blocks
};

// What AnalyseColumn finds under one point, per level (heights in m from the base height, lift included).
struct qzwindfield_column
{
    int32_t layer = 0;       // the layer of the point: −1 below the level-0 ground, level count − 1 above all
    bool outside = false;    // the point lies horizontally outside the field
    float h0 = 0.0f;         // m above the level-0 ground
    qzvector3f groundNormal; // level 0's smooth normal
    float ground[qzwindfield::kMaxLevels] = {};           // the highest of the ground under and upstream
    float height[qzwindfield::kMaxLevels] = {};           // m of the point above that level's ground
    qzvector3f normal[qzwindfield::kMaxLevels] = {};      // unit, blended with the upstream normals
    float crest[qzwindfield::kMaxLevels] = {};            // highest upstream ground without the lift
    qzvector3f crestOffset[qzwindfield::kMaxLevels] = {}; // in the crest's cell, z above the crest
    int32_t crestCol[qzwindfield::kMaxLevels] = {};
    int32_t crestRow[qzwindfield::kMaxLevels] = {};
};

// The fields a scenery owns: an array of field pointers with its element count in front (qzmemory_AllocateArray)
// and the number in use. The scenery loader's thread only.
struct qzwindfield_list
{
    uint64_t count = 0;
    uint64_t capacity = 0;
    qzwindfield** fields = nullptr;
};

// Every live field, in creation order (grows to capacity × 3/2 + 8).
const qzlist<qzwindfield*, 8>& qzwindfield_GetFields();

// Deletes the fields of a counted pointer array from the last to the first (clearing each slot), then frees the
// array. Null does nothing.
void qzwindfield_DeleteFields(qzwindfield** fields);
// Gives the list a zeroed array of max(capacity, 4) slots. With keep the fields move over (as many as fit);
// the old array is then deleted with every field it still holds.
void qzwindfield_ReserveFields(qzwindfield_list& list, uint64_t capacity, bool keep);

// The ground height (m, world) under the position from the first field; 0 without one.
float qzwindfield_GetGroundHeight(const qzvector3d& position);
// The first field's SampleLevel, widened; (0, 0, 1) without a field.
qzvector3d qzwindfield_GetGroundNormal(const qzvector3d& position, float size);
