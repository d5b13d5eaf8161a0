/*
 * Scatters cumulus clouds over a moving block of square tiles around the camera and draws them as
 * blended sprite puffs, far to near. Build makes the cloud templates, their shared vertex buffer
 * and the rings of per-frame buffers, and has to succeed before Draw is of use. Each Draw first
 * runs PrepareFrame, which retires and fills tiles, culls and sorts the clouds and gathers their
 * indices, then uploads the result and issues one indirect call or one call per cloud. Instances
 * point at templates and the visible list points at instances inside tiles, so neither may move
 * while those pointers are in use.
 */
#include "scene/sky/qzscene_cloud_cumulus.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzfrustum.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/materials/qzscene_texturearray.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

namespace
{
constexpr double kCumulusTwoPi = 2.0 * std::numbers::pi;
// In template units, like the puff positions. Place adds it to the template's half extents before
// scaling, so at a scale of 1,000 it adds 150 m.
constexpr double kCumulusPuffSize = 0.15;
// Also in template units, and measured between puff centres before the cloud's three scales are
// applied.
constexpr double kCumulusLeastPuffGap = 0.04;
// A tile's half diagonal is 14,142 m. The further factor gives the sphere height as well, because
// its centre lies at z 0: above a tile's corner it still reaches about 14,057 m up.
constexpr double kCumulusTileRadius = 19940.41122946064; // 10000 sqrt(2) x 1.41
constexpr uint32_t kCumulusSpriteSampler = 33;           // the diffuse array slot of the cloud shaders
constexpr uint32_t kCumulusInfoSampler = 28;             // the buffer slot of the indirect cloud shader
constexpr int32_t kCumulusInfoFormat = 2;                // four 32-bit floats a texel

// The commands go to the driver as they lie in memory: the standard indexed indirect layout.
static_assert(offsetof(qzrenderer_indirectdraw, count) == 0);
static_assert(offsetof(qzrenderer_indirectdraw, instance_count) == 4);
static_assert(offsetof(qzrenderer_indirectdraw, first_index) == 8);
static_assert(offsetof(qzrenderer_indirectdraw, base_vertex) == 12);
static_assert(offsetof(qzrenderer_indirectdraw, base_instance) == 16);
constexpr uint8_t kCumulusTriangles = 1;
constexpr uint8_t kCumulusCullBack = 2;
constexpr uint8_t kCumulusDepthDefault = 0;

// The message is passed as an argument of %s, so a percent sign in it is printed and not read as a
// format.
void CumulusLogLine(bool error, const char* message)
{
    qzsysdebug::Debug(error, "qzscene_cloud_cumulus", "%s", message);
}

// Each call advances the generator, so the number and order of the calls shape whatever is drawn
// later. One call added or moved changes the templates and clouds made after it.
double CumulusDraw(qzrandomgenerator& random)
{
    return random.NextUniform();
}

// The ring owns its entries through raw pointers. Callers fill the same ring again or destroy it a
// second time, which relies on the list being empty afterwards.
template <typename T> void CumulusDestroyRing(qzlist<T*>& ring)
{
    for (T* entry : ring)
    {
        delete entry;
    }
    ring.FreeAll();
}
} // namespace

qzscene_cloud_cumulus::qzscene_cloud_cumulus()
{
    random.Seed(0);
}

// Only the rings need their entries deleted by hand; the active, free and visible lists merely
// borrow pointers into the pool and its tiles.
qzscene_cloud_cumulus::~qzscene_cloud_cumulus()
{
    CumulusDestroyRing(indirect_ring);
    CumulusDestroyRing(info_ring);
    CumulusDestroyRing(index_ring);
    scumulus.GetProgram().Release();
    mcumulus.GetProgram().Release();
    sprites.Release();
    vertex_buffer.Reset();
}

// Returns false without the scumulus shader or the sprites; other failures only cost the indirect
// path. It can be called again for a new altitude or density: sprites, templates and index buffers
// are kept, while the tiles are emptied and so filled anew with the new values.
bool qzscene_cloud_cumulus::Build(qzrenderer_state* ctx, double layerAltitude, double layerDensity, uint32_t quality)
{
    random.Seed(0);
    altitude = layerAltitude;
    density = layerDensity;
    qzsysdebug::Debug(false, "qzscene_cloud_cumulus", "quality=%u  density=%.2f\n", quality, density);
    // The quality goes to the log and nowhere else; these three figures are the same for each
    // value of it.
    templates_per_kind = 24;
    visibility_distance = 40000.0;
    puffs_per_template = 100;

    if (!scumulus.Load())
    {
        CumulusLogLine(true, "(error loading scumulus cloud shader)\n");
        return false;
    }
    // Not fatal, unlike the shader above: the loop at the end of Draw that draws clouds one by one
    // needs scumulus alone.
    mcumulus_loaded = mcumulus.Load();
    if (!mcumulus_loaded)
    {
        CumulusLogLine(true, "(error loading mcumulus cloud shader)\n");
    }
    if (!sprites)
    {
        qzlist<qzstring> names;
        // The order of the names matters. GenerateTemplates writes layer numbers into the
        // vertices, the lower sprites first and the upper ones after them, so these sixteen must
        // come before the two added below.
        for (int32_t i = 0; i < 16; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "set02/cloud%02d_color", int(i));
            names.PushBack(qzstring(name));
        }
        names.PushBack(qzstring("set01/cloud00_color"));
        names.PushBack(qzstring("set01/cloud03_color"));
        sprites = qzscene_CreateTextureArray(qzstring_path("clouds/"), names, qzstring_path("cloud_cumulus_bb"));
        lower_sprites = kLowerSprites;
        upper_sprites = kUpperSprites;
    }
    if (!sprites)
    {
        return false;
    }

    qzrenderer* renderer = qzrenderer::GetCurrent();
    // Done once per object, since the instances keep pointers to the templates and the vertex
    // buffer must match them. With 24 templates of each kind and 33, 66 or 99 puffs there are
    // 4,752 puffs, so 19,008 vertices.
    if (!built_vertices)
    {
        qzlist<float> vertices;
        GenerateTemplates(random, templates_per_kind, puffs_per_template, templates, vertices);
        built_vertices = true;
        if (renderer != nullptr)
        {
            // The attributes take 3 + 4 + 4 + 4 = 15 floats, 60 bytes a vertex. Their order and
            // sizes must match the values that GenerateTemplates pushes for each corner.
            qzxglvertexformat format;
            format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // qz_Vertex
            format.AddAttribute(2, qzxglvertexformat::kTypeFloat, 4); // qz_Color
            format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 4); // qz_TexCoord0
            format.AddAttribute(5, qzxglvertexformat::kTypeFloat, 4); // qz_TexCoord1
            format.Finish();
            qzlist<uint8_t> bytes;
            bytes.Resize(vertices.count * sizeof(float));
            std::memcpy(bytes.data, vertices.data, bytes.count);
            renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8("vb_clouds_cumulus"),
                                              vertex_buffer, bytes, format, kCumulusTriangles);
        }
        stat_vertex_bytes = uint64_t(vertices.count) * sizeof(float);
    }

    // Draw moves on to another buffer at each call, and one frame may hold several calls, hence
    // more buffers than frames: a frame count of 3 gives 12, and no renderer gives 8.
    ring_size = uint32_t((renderer != nullptr ? renderer->GetFrameCount() : 1) * 2 + 6);
    ring_index = 0;
    if (index_ring.count == 0 && renderer != nullptr)
    {
        // Zero indices so that the renderer keeps them 16-bit; room for the clouds of a usual frame.
        qzlist<uint32_t> zeros;
        // Only a starting size; Draw calls GrowIndexBuffer when a frame needs more.
        zeros.AssignFill(uint64_t(puffs_per_template) * kIndicesPerPuff * kFirstRingClouds, 0u);
        for (uint32_t i = 0; i < ring_size; ++i)
        {
            qzrenderer_mesh* mesh = new qzrenderer_mesh();
            renderer->gl_MeshCreateIndexOnly(renderer->GetSharedObject(), qzstring_u8("ib_clouds_cumulus"), *mesh,
                                             zeros, true, false);
            index_ring.PushBack(mesh);
        }
        // The size of one buffer of the ring, at two bytes an index although the list here holds
        // four-byte ones.
        stat_index_bytes = uint64_t(zeros.count) * sizeof(uint16_t);
    }

    if (mcumulus_loaded && renderer != nullptr)
    {
        BuildIndirectRings(*renderer);
    }

    // The tiles still hold clouds placed with the former altitude and density; emptied here, they
    // are filled by the next PrepareFrame.
    ResetTiles();
    if (renderer != nullptr && ctx != nullptr)
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), ctx);
    }
    return true;
}

// Leaves either both rings complete or neither. The info ring is made anew when ring_size has
// changed while the indirect ring keeps its length, which is why Draw reduces its index by each
// ring's own count.
void qzscene_cloud_cumulus::BuildIndirectRings(qzrenderer& renderer)
{
    bool made = true;
    if (commands.count == 0 && indirect_ring.count == 0)
    {
        commands.Reserve(kMostVisible);
        for (uint32_t i = 0; i < ring_size && made; ++i)
        {
            // The buffer belongs to this pointer until release hands it to the ring, so one that
            // fails the check is freed on leaving the loop body.
            std::unique_ptr<qzrenderer_resource> buffer;
            made = renderer.gl_IndirectBufferCreate(qzstring_u8("bi_clouds"), buffer, kMostVisible, true) && buffer;
            if (made)
            {
                indirect_ring.PushBack(buffer.release());
            }
        }
    }
    if (made && (info_ring.count == 0 || info_ring.count != ring_size))
    {
        cloud_infos.Clear();
        cloud_infos.Reserve(uint64_t(kInfoBufferTexels) * 4u);
        CumulusDestroyRing(info_ring);
        for (uint32_t i = 0; i < ring_size && made; ++i)
        {
            std::unique_ptr<qzrenderer_texturebuffer> buffer;
            // A buffer without a sampler texture counts as failed, because Draw binds that texture
            // for the shader.
            made = renderer.gl_TextureBufferCreate(qzstring_u8("tb_cloud_infos"), kInfoBufferTexels, kCumulusInfoFormat,
                                                   buffer, true) &&
                   buffer && buffer->GetSamplerTexture() != nullptr;
            if (made)
            {
                info_ring.PushBack(buffer.release());
            }
        }
    }
    if (!made)
    {
        // A back end without indirect draws or texture buffers still draws every cloud on its own.
        CumulusDestroyRing(indirect_ring);
        CumulusDestroyRing(info_ring);
        commands.FreeAll();
        CumulusLogLine(true, "(no indirect cloud buffers, clouds drawn one by one)\n");
    }
}

// Puts the whole pool back on the free list. The pool itself is made once; clouds left in a tile
// are cleared when FillTile next uses it.
void qzscene_cloud_cumulus::ResetTiles()
{
    if (pool.count == 0)
    {
        // The active and free lists hold addresses of tiles in the pool. Reserving the full size
        // first keeps the pool from moving while it is filled.
        pool.Reserve(kPoolSize);
        for (int32_t i = 0; i < kPoolSize; ++i)
        {
            qzcumulus_tile* tile = pool.EmplaceBack();
            // Enough for a cloud in each cell of a 14 by 14 grid, which is 196, so filling a tile
            // does not have to allocate.
            tile->instances.Reserve(200);
        }
        active_tiles.Reserve(kPoolSize);
        free_tiles.Reserve(kPoolSize);
    }
    active_tiles.Clear();
    free_tiles.Clear();
    for (qzcumulus_tile& tile : pool)
    {
        free_tiles.PushBack(&tile);
    }
    // Its pointers lead into the tiles that have just been given back.
    visible.Clear();
}

// Makes templates with one, two and three centres in turn, in units that Place later scales to
// metres. Each puff becomes a quad of four vertices, and the vertices of all templates follow one
// another in one list. The random draws come in a fixed order, so the same seed gives the same
// shapes.
void qzscene_cloud_cumulus::GenerateTemplates(qzrandomgenerator& rng, int32_t templatesPerKind,
                                              int32_t puffsPerTemplate, qzlist<qzcumulus_template>& list,
                                              qzlist<float>& vertices)
{
    list.Clear();
    int32_t firstVertex = 0;
    // Integer division drops the remainder: 100 puffs give 33 a centre, so the kinds hold 33, 66
    // and 99. Fewer than 3 would give empty templates.
    const int32_t perCentre = puffsPerTemplate / 3;
    for (int32_t kind = 1; kind <= 3; ++kind)
    {
        for (int32_t t = 0; t < templatesPerKind; ++t)
        {
            // The first centre stays at the origin for each kind; the branches below move just the
            // second and third.
            double centres[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
            if (kind == 2)
            {
                const double u1 = CumulusDraw(rng);
                const double u2 = CumulusDraw(rng);
                // The second centre lies 0.4 to 0.6 from the first. Puffs spread up to 0.5 around
                // a centre, so the two heaps overlap.
                const double w = 0.4 + 0.2 * u1;
                const double a = kCumulusTwoPi * u2;
                centres[1][0] = w * std::cos(a);
                centres[1][1] = w * std::sin(a);
            }
            else if (kind == 3)
            {
                double u[5];
                for (double& value : u)
                {
                    value = CumulusDraw(rng);
                }
                const double w1 = 0.65 + 0.2 * u[0];
                const double a = kCumulusTwoPi * u[1];
                centres[1][0] = w1 * std::cos(a);
                centres[1][1] = w1 * std::sin(a);
                // The third centre lies at 0.8 to 1.2 times the second's distance, turned from it
                // by 45 to 90 degrees to a side picked by u[3]. With u[0], u[2] and u[4] at 0.5,
                // both distances are 0.75 and the turn is 67.5 degrees.
                const double w2 = w1 * (0.8 + 0.4 * u[2]);
                const double d = std::numbers::pi / 4.0 + (std::numbers::pi / 4.0) * u[4];
                const double a2 = u[3] > 0.5 ? a + d : a - d;
                centres[2][0] = w2 * std::cos(a2);
                centres[2][1] = w2 * std::sin(a2);
            }
            qzcumulus_template shape;
            // Starting values that the first puff replaces on each axis. Without puffs they would
            // remain, hence the count check before the half extents are worked out.
            double lo[3] = {1e300, 1e300, 1e300};
            double hi[3] = {-1e300, -1e300, -1e300};
            for (int32_t c = 0; c < kind; ++c)
            {
                for (int32_t e = 0; e < perCentre; ++e)
                {
                    double x = 0.0;
                    double y = 0.0;
                    double z = 0.0;
                    // Draws a new position until it keeps its distance from the template's earlier
                    // puffs, those of other centres included. There is no limit on the tries, so
                    // the gap and the puff count must leave ample room in the heap.
                    for (;;)
                    {
                        const double u1 = CumulusDraw(rng);
                        const double u2 = CumulusDraw(rng);
                        const double u3 = CumulusDraw(rng);
                        const double u4 = CumulusDraw(rng);
                        // An even draw of the radius, not of the area, so puffs crowd towards the
                        // centre.
                        const double r = 0.5 * u1;
                        const double f = 0.9 + 0.1 * u2;
                        const double b = kCumulusTwoPi * u3;
                        const double dx = r * std::cos(b);
                        const double dy = r * f * std::sin(b);
                        // The height is drawn under a cone, giving a flat base at 0 and a peak of
                        // 0.5 over the centre. A puff 0.3 out can rise to 0.2 at most.
                        z = (0.5 - std::sqrt(dx * dx + dy * dy)) * u4;
                        x = centres[c][0] + dx;
                        y = centres[c][1] + dy;
                        bool tooClose = false;
                        for (const qzcumulus_puff& other : shape.puffs)
                        {
                            const double gx = other.x - x;
                            const double gy = other.y - y;
                            const double gz = other.z - z;
                            if (std::sqrt(gx * gx + gy * gy + gz * gz) < kCumulusLeastPuffGap)
                            {
                                tooClose = true;
                                break;
                            }
                        }
                        if (!tooClose)
                        {
                            break;
                        }
                    }
                    // High puffs take the upper sprites, low ones the lower, each cycling with e.
                    // With 16 lower and 2 upper sprites, puff 21 takes layer 5 when low and layer
                    // 17 when high.
                    const uint32_t layer =
                        z >= 0.2 ? kLowerSprites + uint32_t(e) % kUpperSprites : uint32_t(e) % kLowerSprites;
                    // Brightness rises with height, from 0.7 at the base to 1.2 at the peak.
                    const float shade = float(z + 0.7);
                    const float alpha = layer >= kLowerSprites ? 1.0f : 0.95f;
                    static constexpr float kCorners[4][2] = {
                        {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
                    static constexpr float kUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
                    for (int32_t v = 0; v < 4; ++v)
                    {
                        // The two corners at y -0.5 take the full shade and the other two 30
                        // percent of it, so a puff at z 0.3 runs from 1.0 to 0.3.
                        const float s = v < 2 ? shade : 0.3f * shade;
                        // In the order of the attributes set up in Build: corner, colour, then u,
                        // v, layer and size, then the puff's centre. The centre is repeated in all
                        // four vertices because the corner alone is just an offset.
                        const float values[kVertexFloats] = {kCorners[v][0],
                                                             kCorners[v][1],
                                                             0.0f,
                                                             s,
                                                             s,
                                                             s,
                                                             alpha,
                                                             kUv[v][0],
                                                             kUv[v][1],
                                                             float(layer),
                                                             float(kCumulusPuffSize),
                                                             float(x),
                                                             float(y),
                                                             float(z),
                                                             0.0f};
                        for (float value : values)
                        {
                            vertices.PushBack(value);
                        }
                    }
                    qzcumulus_puff puff;
                    // The puff's place in the vertex list. SortPuffs reorders the puffs but still
                    // finds their vertices at four times this number.
                    puff.index = int32_t(shape.puffs.count);
                    puff.x = x;
                    puff.y = y;
                    puff.z = z;
                    shape.puffs.PushBack(puff);
                    const double p[3] = {x, y, z};
                    for (int32_t k = 0; k < 3; ++k)
                    {
                        lo[k] = std::min(lo[k], p[k]);
                        hi[k] = std::max(hi[k], p[k]);
                    }
                }
            }
            shape.index = int32_t(list.count);
            shape.vertex_count = 4 * int32_t(shape.puffs.count);
            // Draws pass this as the base vertex, so a cloud's indices count from its own
            // template. With 99 puffs they end at 395 and fit 16 bits.
            shape.first_vertex = firstVertex;
            if (shape.puffs.count > 0)
            {
                // Half extents of the puff centres only; Place adds the puff size for the bounding
                // radius.
                shape.half_x = (hi[0] - lo[0]) / 2.0;
                shape.half_y = (hi[1] - lo[1]) / 2.0;
                shape.half_z = (hi[2] - lo[2]) / 2.0;
                shape.puff_size = kCumulusPuffSize;
            }
            firstVertex += shape.vertex_count;
            list.PushBack(std::move(shape));
        }
    }
}

// Gives each lattice node a unit vector whose angle is hashed from the node's numbers, and returns
// its dot product with the offset from the node. No table or generator is involved, so a node has
// the same gradient at each call, and the result at the node itself is 0.
double qzscene_cloud_cumulus::LatticeGradient(int32_t ix, int32_t iy, double x, double y)
{
    const double p = double(ix);
    const double q = double(iy);
    const double angle =
        2920.0 * std::sin(171324.0 * q + 21942.0 * p + 8912.0) * std::cos(5044335624.0 * p * q + 9758.0);
    return std::cos(angle) * (x - p) + std::sin(angle) * (y - q);
}

// Gradient noise: the values of the four surrounding nodes, blended along x and then along y.
// Truncation finds the lower node for coordinates from 0 up only, which is what FillTile passes.
double qzscene_cloud_cumulus::Noise(double x, double y)
{
    const int32_t ix = int32_t(std::trunc(x));
    const int32_t iy = int32_t(std::trunc(y));
    const double fx = x - ix;
    const double fy = y - iy;
    // Smooth weight with no slope at either end, so cells join without a crease: 0.25 gives
    // 0.15625 and 0.5 gives 0.5.
    const double sx = (3.0 - 2.0 * fx) * fx * fx;
    const double sy = (3.0 - 2.0 * fy) * fy * fy;
    const double g00 = LatticeGradient(ix, iy, x, y);
    const double g10 = LatticeGradient(ix + 1, iy, x, y);
    const double g01 = LatticeGradient(ix, iy + 1, x, y);
    const double g11 = LatticeGradient(ix + 1, iy + 1, x, y);
    const double a = g00 + (g10 - g00) * sx;
    const double b = g01 + (g11 - g01) * sx;
    return a + (b - a) * sy;
}

// Turns density into the noise level a cell must pass, so denser layers have lower thresholds. A
// density of 0.5 gives 0.175, 1 and above give 0, and anything below about 0.057 stays at the cap
// of 0.33.
double qzscene_cloud_cumulus::Threshold(double layerDensity)
{
    const double t = 0.35 - 0.35 * layerDensity;
    // NaN density gives the thinnest cover rather than a threshold every comparison fails.
    if (!(t >= 0.0))
    {
        return std::isnan(t) ? 0.33 : 0.0;
    }
    return std::min(t, 0.33);
}

// Replaces the tile's contents. The noise is taken at the cell numbers and not at world positions,
// so tiles of equal density have clouds in the same cells and differ in the drawn heights,
// templates and scales. The instances keep the addresses of templates in the list, which must
// therefore outlive them unmoved.
void qzscene_cloud_cumulus::FillTile(qzcumulus_tile& tile, int32_t originX, int32_t originY, double layerAltitude,
                                     double layerDensity, const qzlist<qzcumulus_template>& list,
                                     qzrandomgenerator& rng)
{
    tile.origin_x = originX;
    tile.origin_y = originY;
    tile.edge = kTileSize;
    tile.centre_x = double(originX) + 10000.0;
    tile.centre_y = double(originY) + 10000.0;
    tile.centre_z = 0.0;
    tile.instances.Clear();
    tile.sphere_x = tile.sphere_y = tile.sphere_z = 0.0;
    // A negative radius marks a tile without clouds, which PrepareFrame skips before any frustum
    // test.
    tile.radius = -1.0;
    const double threshold = Threshold(layerDensity);
    const uint64_t count = list.count;
    for (int32_t j = 0; j < kGridCells; ++j)
    {
        for (int32_t i = 0; i < kGridCells; ++i)
        {
            const double sx = 100.0 * i / 14.0;
            const double sy = 100.0 * j / 14.0;
            // A weighted mean of three scales; the coarsest counts for 4 parts in 7, so clouds
            // gather in broad groups with finer breaks.
            const double n = (Noise(sx, sy) + 2.0 * Noise(sx / 2.0, sy / 2.0) + 4.0 * Noise(sx / 4.0, sy / 4.0)) / 7.0;
            // At a density of 0.5 the noise must pass 0.75 x 0.175 = 0.13125 in size. The
            // comparison is strict, so cell (0, 0), where the noise is exactly 0, stays empty even
            // at full density.
            if (!(std::fabs(n) > 0.75 * threshold) || count == 0)
            {
                continue;
            }
            // The middle of the cell: half a cell plus i whole ones, so i = 2 lies 3,571.43 m from
            // the tile's origin.
            const double x = originX + 714.2857142857142 + 1428.5714285714284 * i;
            const double y = originY + 714.2857142857142 + 1428.5714285714284 * j;
            // Up to one percent above the layer's altitude: a layer at 1,500 m has clouds from
            // 1,500 to 1,515 m.
            const double z = layerAltitude + (1.01 * layerAltitude - layerAltitude) * CumulusDraw(rng);
            uint64_t k = 0;
            if (count >= 2)
            {
                // With 72 templates a draw of 0.5 picks number 36. The minimum keeps the result in
                // the list should a draw reach 1.
                k = std::min<uint64_t>(count - 1, uint64_t(std::trunc(CumulusDraw(rng) * double(count))));
            }
            if (tile.instances.count == tile.instances.capacity)
            {
                // Growing can move the instances, so pointers to them taken earlier no longer
                // hold; PrepareFrame collects its visible list after the filling.
                tile.instances.Reserve(tile.instances.capacity + tile.instances.capacity / 2 + 4);
            }
            qzcumulus_instance* instance = tile.instances.EmplaceBack();
            instance->index = int32_t(tile.instances.count - 1);
            qzcumulus_instance::Place(*instance, x, y, z, list[k], rng);
        }
    }
    if (tile.instances.count > 0)
    {
        tile.sphere_x = tile.centre_x;
        tile.sphere_y = tile.centre_y;
        tile.sphere_z = tile.centre_z;
        tile.radius = kCumulusTileRadius;
    }
}

// Sets up one cloud at a world position. The matrices hold a translation alone, and the scales
// stay in their own fields because the shaders and SortPuffs apply them separately.
void qzcumulus_instance::Place(qzcumulus_instance& instance, double x, double y, double z,
                               const qzcumulus_template& shape, qzrandomgenerator& rng)
{
    instance.shape = &shape;
    instance.world = qzmatrix4d();
    instance.world.m[12] = x;
    instance.world.m[13] = y;
    instance.world.m[14] = z;
    instance.model = instance.world;
    instance.altitude = z;
    instance.scale_z = 750.0 + 750.0 * CumulusDraw(rng);
    instance.scale_y = 750.0 + 750.0 * CumulusDraw(rng);
    instance.scale_x = 750.0 + 750.0 * CumulusDraw(rng);
    instance.voxel_size = 5.0 * instance.scale_x;
    instance.position_x = x;
    instance.position_y = y;
    instance.position_z = z;
    // Covers the horizontal extent only, with 1.41 for the diagonal; scale_z plays no part. Scales
    // of 1,000 and half extents of 0.5 give 1.41 x 650 = 916.5 m.
    instance.bounding_radius = 1.41 * std::max(instance.scale_y * (shape.half_y + shape.puff_size),
                                               instance.scale_x * (shape.half_x + shape.puff_size));
    instance.indices.Clear();
    instance.indices.Reserve(6 * shape.puffs.count);
    // The index list is empty at this point, so PrepareFrame must sort the cloud before it can be
    // drawn.
    instance.needs_sort = true;
    // Each cloud has its own puffs to reorder, as its distances to the camera differ from those of
    // others with the same template.
    instance.puffs.Assign(shape.puffs);
}

// Orders a cloud's puffs from far to near and rebuilds its indices to match. Returns whether it
// did so, which PrepareFrame counts against its limit per frame.
bool qzcumulus_instance::SortPuffs(qzcumulus_instance& instance, const qzvector3d& camera)
{
    const double mx = camera.x - instance.sort_x;
    const double my = camera.y - instance.sort_y;
    const double mz = camera.z - instance.sort_z;
    // The limit is a squared distance: a sorted cloud keeps its order until the camera is 20 m
    // from where it was last sorted.
    if (!instance.needs_sort && !instance.first_sort && mx * mx + my * my + mz * mz < 400.0)
    {
        return false;
    }
    instance.sort_x = camera.x;
    instance.sort_y = camera.y;
    instance.sort_z = camera.z;
    instance.needs_sort = false;
    instance.first_sort = false;
    const auto distance = [&instance, &camera](const qzcumulus_puff& puff)
    {
        // Identity rotation: the world position is the scaled puff moved to the instance.
        const double dx = puff.x * instance.scale_x + instance.world.m[12] - camera.x;
        const double dy = puff.y * instance.scale_y + instance.world.m[13] - camera.y;
        const double dz = puff.z * instance.scale_z + instance.world.m[14] - camera.z;
        return dx * dx + dy * dy + dz * dz;
    };
    instance.puffs.Sort(
        [&distance](const qzcumulus_puff& a, const qzcumulus_puff& b)
        {
            const double da = distance(a);
            const double db = distance(b);
            // The farther puff comes first, since blended puffs must be laid over those behind
            // them.
            return da > db ? -1 : (da < db ? 1 : 0);
        });
    instance.indices.Clear();
    for (const qzcumulus_puff& puff : instance.puffs)
    {
        // Two triangles on the puff's four vertices: puff 3 gives 12, 13, 14 and 12, 14, 15.
        const uint16_t e = uint16_t(4 * puff.index);
        for (uint16_t offset : {0, 1, 2, 0, 2, 3})
        {
            instance.indices.PushBack(uint16_t(e + offset));
        }
    }
    return true;
}

// Brings the tiles, the visible list and the frame's indices up to date for this camera. False
// means there is nothing to draw, and the indices may then still be those of an earlier call.
// Without a frustum the clouds are limited by distance alone.
bool qzscene_cloud_cumulus::PrepareFrame(const qzvector3d& camera, const qzfrustum* frustum)
{
    // Infinity or NaN has no integer value, so the conversions below would be undefined.
    if (!std::isfinite(camera.x) || !std::isfinite(camera.y) || !std::isfinite(camera.z))
    {
        return false;
    }
    // The factor is one over 20,000. A camera at x = 35,000 gives 1.25, so 1, and a base of
    // 20,000; truncation towards zero makes every x between -10,000 and 30,000 use base 0.
    const int64_t cx = int64_t(std::trunc((camera.x - 10000.0) * 0.00005));
    const int64_t cy = int64_t(std::trunc((camera.y - 10000.0) * 0.00005));
    const int64_t baseX = int64_t(kTileSize) * cx;
    const int64_t baseY = int64_t(kTileSize) * cy;
    for (uint64_t t = 0; t < active_tiles.count;)
    {
        qzcumulus_tile* tile = active_tiles[t];
        // Tiles are filled up to 60 km from the base but kept up to 80 km, so a camera moving back
        // and forth over a tile limit does not empty and refill the same row.
        if (std::llabs(tile->origin_x - baseX) > 80000 || std::llabs(tile->origin_y - baseY) > 80000)
        {
            tile->instances.Clear();
            tile->radius = -1.0;
            free_tiles.PushBack(tile);
            // The last entry takes the place of the removed one, so t stays put to have that entry
            // checked too.
            active_tiles.RemoveAtSwap(t);
        }
        else
        {
            ++t;
        }
    }
    // With 20 km tiles this makes 7 by 7 of them. The camera is never less than 50 km from the
    // edge of that block, beyond the 40 km at which clouds end.
    for (int64_t oy = baseY - 60000; oy <= baseY + 60000; oy += kTileSize)
    {
        for (int64_t ox = baseX - 60000; ox <= baseX + 60000; ox += kTileSize)
        {
            // Origins beyond 32 bits would be a camera far outside any scenery: leave them empty.
            if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX)
            {
                continue;
            }
            bool present = false;
            for (const qzcumulus_tile* tile : active_tiles)
            {
                if (tile->origin_x == ox && tile->origin_y == oy)
                {
                    present = true;
                    break;
                }
            }
            // With no free tile left, the place stays empty and is tried again at the next call.
            if (present || free_tiles.count == 0)
            {
                continue;
            }
            qzcumulus_tile* tile = free_tiles[free_tiles.count - 1];
            free_tiles.PopBack();
            active_tiles.PushBack(tile);
            // The generator runs on from tile to tile, so a place that was retired and filled
            // again has clouds in the same cells but with new heights, templates and sizes.
            FillTile(*tile, int32_t(ox), int32_t(oy), altitude, density, templates, random);
        }
    }
    visible.Clear();
    uint64_t instances = 0;
    const double most = visibility_distance * visibility_distance;
    for (qzcumulus_tile* tile : active_tiles)
    {
        // Counted before any culling, so the figure includes clouds out of sight.
        instances += tile->instances.count;
        if (tile->radius < 0.0 ||
            (frustum != nullptr &&
             !frustum->IsSphereInside(qzvector3d{tile->sphere_x, tile->sphere_y, tile->sphere_z}, tile->radius)))
        {
            continue;
        }
        for (qzcumulus_instance& instance : tile->instances)
        {
            const double dx = instance.position_x - camera.x;
            const double dy = instance.position_y - camera.y;
            // The vertical part is the cloud's own altitude, not its height relative to the
            // camera, so climbing does not change which clouds are in range.
            if (dx * dx + dy * dy + instance.altitude * instance.altitude >= most)
            {
                continue;
            }
            if (frustum != nullptr &&
                !frustum->IsSphereInside(qzvector3d{instance.position_x, instance.position_y, instance.position_z},
                                         instance.bounding_radius))
            {
                continue;
            }
            visible.PushBack(&instance);
        }
    }
    stat_instances = instances;
    stat_active_tiles = active_tiles.count;
    stat_pool_tiles = pool.count;
    last_resorts = 0;
    if (visible.count == 0)
    {
        stat_visible = 0;
        return false;
    }
    const auto distance = [&camera](const qzcumulus_instance* instance)
    {
        const double dx = instance->position_x - camera.x;
        const double dy = instance->position_y - camera.y;
        const double dz = instance->position_z - camera.z;
        return dx * dx + dy * dy + dz * dz;
    };
    // Far to near, for blending from cloud to cloud; the trimming and the second sorting pass
    // below both rely on this order.
    visible.Sort(
        [&distance](qzcumulus_instance* a, qzcumulus_instance* b)
        {
            const double da = distance(a);
            const double db = distance(b);
            return da > db ? -1 : (da < db ? 1 : 0);
        });
    // The per-frame buffers hold 2,048 clouds: keep the nearest, which are the last of the far-to-near list.
    if (visible.count > kMostVisible)
    {
        // With 2,100 visible clouds the first 52, the farthest, are dropped. The two ranges
        // overlap, which memmove allows.
        const uint64_t drop = visible.count - kMostVisible;
        std::memmove(visible.data, visible.data + drop, kMostVisible * sizeof(qzcumulus_instance*));
        visible.Resize(kMostVisible);
    }
    // Clouds not yet sorted have no indices, so these are handled without a limit, before the
    // limited pass.
    for (qzcumulus_instance* instance : visible)
    {
        if (instance->needs_sort || instance->first_sort)
        {
            qzcumulus_instance::SortPuffs(*instance, camera);
        }
    }
    // Runs from the nearest cloud outwards, where a stale order shows most, and stops after
    // kMostResorts sorts. Clouds sorted just above return false here, as the camera has not moved
    // since.
    for (uint64_t i = visible.count; i-- > 0;)
    {
        if (qzcumulus_instance::SortPuffs(*visible[i], camera) && ++last_resorts >= kMostResorts)
        {
            break;
        }
    }
    // Joins the clouds' indices into one list for a single upload and notes where each begins.
    // This must follow the trimming and sorting. Three clouds of 33 puffs, 198 indices each, begin
    // at 0, 198 and 396.
    frame_indices.Clear();
    for (qzcumulus_instance* instance : visible)
    {
        instance->first_index = int32_t(frame_indices.count);
        instance->index_count = int32_t(instance->indices.count);
        for (uint16_t index : instance->indices)
        {
            frame_indices.PushBack(index);
        }
    }
    stat_visible = visible.count;
    return true;
}

// Prepares the frame even when there is no renderer, so tiles and statistics stay current. Both
// paths share the index and vertex buffers and the far-to-near order, and differ in how the data
// of each cloud reaches the shader.
void qzscene_cloud_cumulus::Draw(qzrenderer_state* ctx, const qzcamera& camera, uint8_t mainView, bool intoImage)
{
    // The scene rebuilds the camera's frustum before its passes.
    if (!PrepareFrame(camera.position, &camera.frustum))
    {
        return;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || ctx == nullptr || index_ring.count == 0 || !vertex_buffer.renderer_object)
    {
        return;
    }
    // A different buffer at each call, so that this upload does not overwrite indices that an
    // earlier draw may still be reading.
    ring_index = (ring_index + 1) % uint32_t(index_ring.count);
    qzrenderer_mesh& indexBuffer = *index_ring[ring_index];
    if (frame_indices.count > indexBuffer.index_count)
    {
        GrowIndexBuffer(*renderer, indexBuffer, frame_indices.count);
    }
    renderer->gl_IndexBufferUpdate(ctx, indexBuffer, 0, frame_indices);
    const qzrenderer_blendstate blend =
        intoImage ? qzrenderer_blendstate::AlphaGathered() : qzrenderer_blendstate::Alpha();
    renderer->gl_PipelineStateSetParts(ctx, blend, kCumulusCullBack, false, true, kCumulusDepthDefault);
    renderer->SetProjectionMatrix(ctx, camera.projection);
    const qzmatrix3d identity;
    // The impostor's puffs lie in the plane of the view they are drawn for: its axes in this camera's frame.
    qzmatrix3d spriteAxes;
    if (mainView == kImpostorPass)
    {
        const qzvector3d axes[2] = {sprite_right, sprite_up};
        for (int32_t k = 0; k < 2; ++k)
        {
            for (int32_t row = 0; row < 3; ++row)
            {
                // Turns the world axis by the rotation part of the view; the translation must not
                // touch a direction. The two axes fill the first two columns, and in other passes
                // the matrix keeps its default.
                spriteAxes.m[k * 3 + row] = camera.view.Get(row, 0) * axes[k].x + camera.view.Get(row, 1) * axes[k].y +
                                            camera.view.Get(row, 2) * axes[k].z;
            }
        }
    }
    if (HasIndirectPath())
    {
        cloud_infos.Clear();
        // Infos and commands are both written in the order of the visible list, so entry n of each
        // belongs to the same cloud.
        for (const qzcumulus_instance* instance : visible)
        {
            AppendCloudInfo(cloud_infos, *instance, camera.position, visibility_distance, mainView);
        }
        // The twelve floats of a cloud make three texels, so 2,048 clouds need 6,144. The buffer
        // has to hold that many, as nothing is drawn beyond its size.
        if (cloud_infos.count / 4u > kInfoBufferTexels)
        {
            return;
        }
        qzrenderer_texturebuffer& infoBuffer = *info_ring[ring_index % uint32_t(info_ring.count)];
        renderer->gl_TextureBufferUpdate(ctx, infoBuffer, cloud_infos.data, uint32_t(cloud_infos.count), 0);
        commands.Clear();
        for (const qzcumulus_instance* instance : visible)
        {
            qzrenderer_indirectdraw command;
            command.count = uint32_t(instance->index_count);
            command.instance_count = 1;
            command.first_index = uint32_t(instance->first_index);
            // The cloud's indices count from its template's first vertex, so the draw has to add
            // it.
            command.base_vertex = instance->shape->first_vertex;
            command.base_instance = 0;
            commands.PushBack(command);
        }
        qzrenderer_resource& commandBuffer = *indirect_ring[ring_index % uint32_t(indirect_ring.count)];
        renderer->gl_IndirectBufferUpdate(ctx, commandBuffer, commands);
        qzxgltexture_set both;
        both.Add(kCumulusInfoSampler, infoBuffer.GetSamplerTexture());
        both.Add(kCumulusSpriteSampler, sprites.Get());
        mcumulus.ApplyTextures(nullptr, both);
        qzxglshader_uniformwriter writer(mcumulus);
        writer.Mat3(0, identity);
        writer.Mat3(1, spriteAxes);
        // The clouds' positions are camera-relative: the view turns them and nothing moves them.
        qzmatrix4d rotation = camera.view;
        rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0;
        ctx->SetModelviewMatrix(rotation);
        renderer->gl_DrawIndirect(ctx, mcumulus, kCumulusTriangles, vertex_buffer, indexBuffer, commandBuffer,
                                  uint32_t(commands.count));
        return;
    }
    qzxgltexture_set textures;
    textures.Add(kCumulusSpriteSampler, sprites.Get());
    // One draw for each cloud, still far to near, with uniforms in place of the info buffer.
    for (qzcumulus_instance* instance : visible)
    {
        scumulus.ApplyTextures(nullptr, textures);
        qzxglshader_uniformwriter writer(scumulus);
        writer.Vec3(0, qzvector3d{instance->position_x - camera.position.x, instance->position_y - camera.position.y,
                                  instance->position_z});
        writer.Vec3(1, qzvector3d{instance->scale_x, instance->scale_y, instance->scale_z});
        writer.Float(2, instance->voxel_size);
        writer.Float(3, instance->altitude);
        writer.Float(4, visibility_distance);
        writer.Int(5, int32_t(mainView));
        writer.Mat3(6, identity);
        writer.Mat3(7, spriteAxes);
        qzmatrix4d model = instance->model;
        // The camera is subtracted from a copy while the values are still doubles, so the large
        // world coordinates cancel before anything is reduced to floats. The view then contributes
        // its rotation only.
        model.m[12] -= camera.position.x;
        model.m[13] -= camera.position.y;
        model.m[14] -= camera.position.z;
        qzmatrix4d rotation = camera.view;
        rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0;
        qzmatrix4d modelview;
        qzmatrix4d::Multiply(rotation, model, modelview);
        ctx->SetModelviewMatrix(modelview);
        renderer->gl_DrawMeshIndexedBaseVertex(ctx, scumulus, kCumulusTriangles, vertex_buffer, indexBuffer,
                                               uint32_t(instance->index_count), uint32_t(instance->first_index),
                                               instance->shape->first_vertex);
    }
}

// Makes the buffer again at a doubled size, so a slowly rising count does not cause a new one each
// frame. The old contents are not carried over; Draw uploads the whole list right after. Each
// buffer of the ring grows on its own when its turn comes.
void qzscene_cloud_cumulus::GrowIndexBuffer(qzrenderer& renderer, qzrenderer_mesh& mesh, uint64_t needed)
{
    // At least 1, because doubling 0 would never reach the needed count. From 60,000 with 150,000
    // needed the capacity goes to 120,000, then 240,000.
    uint64_t capacity = std::max<uint64_t>(mesh.index_count, 1u);
    while (capacity < needed)
    {
        capacity *= 2;
    }
    qzlist<uint32_t> zeros;
    zeros.AssignFill(capacity, 0u);
    renderer.gl_MeshCreateIndexOnly(renderer.GetSharedObject(), qzstring_u8("ib_clouds_cumulus"), mesh, zeros, true,
                                    false);
    stat_index_bytes = std::max(stat_index_bytes, capacity * sizeof(uint16_t));
}

// Adds the texels of one cloud, laid out for the indirect shader: position, then scales and voxel
// size, then altitude, visibility distance and view. The camera is subtracted in doubles, because
// a float near 4,000,000 m moves in steps of 0.25 m. The view becomes 2 for the impostor pass, 1
// for other non-zero values and 0 for zero.
void qzscene_cloud_cumulus::AppendCloudInfo(qzlist<float>& infos, const qzcumulus_instance& instance,
                                            const qzvector3d& camera, double visibilityDistance, uint8_t mainView)
{
    const float texels[kInfoTexels * 4] = {float(instance.position_x - camera.x),
                                           float(instance.position_y - camera.y),
                                           float(instance.position_z - camera.z),
                                           1.0f,
                                           float(instance.scale_x),
                                           float(instance.scale_y),
                                           float(instance.scale_z),
                                           float(instance.voxel_size),
                                           float(instance.altitude),
                                           float(visibilityDistance),
                                           mainView == kImpostorPass ? 2.0f : (mainView != 0 ? 1.0f : 0.0f),
                                           0.0f};
    for (float value : texels)
    {
        infos.PushBack(value);
    }
}
