/*
 * Joins the geometries of a scenery group whose names carry the required parts, and returns the
 * placed geometries left to draw. MergeObjects lowercases the names, gathers plain geometries and
 * the instances of virtual geometries into one list, and passes that list to the group's merge
 * either whole or split into square ground tiles. A virtual geometry finds its sources by name:
 * the text before its last "_virtual" is compared with the start of the geometry names. Merged and
 * instanced sources then leave the group, so the final list has to be built after that removal and
 * before the virtual list is emptied.
 */
#include "world/qzscenery_merge.h"

#include "core/sys/qzsysdebug.h"
#include "world/qzscenery.h"
#include "world/qzsim_log.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglgeometry_virtual.h"
#include "xgl/geometry/qzxglscene.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Change the size and the scale together: the scale turns metres into tile numbers, the size turns
// tile numbers back into metres.
constexpr int32_t kTileSize = 500;       // m
constexpr double kTileScale = 0.002;     // 1 / kTileSize
constexpr double kSingleMergeSize = 1.0; // m: everything within this extent becomes one geometry

bool HasView(const qzstring_u8& name, const qzstring_view& text)
{
    return name.FindView(text) >= 0;
}

// Whether the lowercased name has every required part and none of the do-not-merge suffixes.
bool IsMergeable(const qzstring_u8& name, const qzlist<qzstring_view>& parts, const qzlist<qzstring_view>& suffixes)
{
    // An empty list of parts accepts every name; the last step of the merge relies on this to
    // place all instances.
    for (const qzstring_view& part : parts)
    {
        if (!HasView(name, part))
        {
            return false;
        }
    }
    for (const qzstring_view& suffix : suffixes)
    {
        if (HasView(name, suffix))
        {
            return false;
        }
    }
    return true;
}

// Compares only as many characters as the shorter of base and geometry name has, so either may be
// the beginning of the other. With the base "tree", both "tree_01" and "tr" match; a base of
// length 0 matches every name.
bool IsMatched(const qzstring_u8& geometryName, const qzstring_u8& virtualName, uint64_t baseLength)
{
    const uint64_t k = baseLength < geometryName.GetLength() ? baseLength : geometryName.GetLength();
    return std::memcmp(geometryName.GetData(), virtualName.GetData(), k) == 0;
}

bool IsReferenceTarget(const qzxglscene& group, const qzxglgeometry_base* geometry)
{
    for (const qzxglgeometry_reference& reference : group.reference_geometry_list)
    {
        if (reference.geometry == geometry)
        {
            return true;
        }
    }
    return false;
}

// The record's box in the world; false when it is empty or not finite, so that it takes no part in the extent.
bool GetWorldBox(const qzscenery_placedgeometry& record, qzvector3d& minimum, qzvector3d& maximum)
{
    // A full geometry computes its own box; any other kind is measured by its collision points. A
    // null geometry fails the cast and ends as not found.
    const qzxglgeometry* full = dynamic_cast<const qzxglgeometry*>(record.geometry);
    bool found = false;
    if (full != nullptr)
    {
        found = full->GetTransformedBoundingBox(record.placement, minimum, maximum);
    }
    else if (record.geometry != nullptr)
    {
        const double huge = std::numeric_limits<double>::max();
        // The box starts inside out, so the first point sets both corners.
        minimum = {huge, huge, huge};
        maximum = {-huge, -huge, -huge};
        for (const qzvector3f& p : record.geometry->mesh_collision.point_list)
        {
            const qzmatrix4d& m = record.placement;
            // The matrix is stored by columns, with the translation in elements 12 to 14.
            const qzvector3d w = {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                                  m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                                  m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
            minimum = {std::fmin(minimum.x, w.x), std::fmin(minimum.y, w.y), std::fmin(minimum.z, w.z)};
            maximum = {std::fmax(maximum.x, w.x), std::fmax(maximum.y, w.y), std::fmax(maximum.z, w.z)};
            found = true;
        }
    }
    // The order test is needed besides the finite test: fmin and fmax skip NaN, so an axis with
    // nothing but NaN keeps its finite but inside-out start values. On false the corners must not
    // be used.
    return found && std::isfinite(minimum.x) && std::isfinite(minimum.y) && std::isfinite(minimum.z) &&
           std::isfinite(maximum.x) && std::isfinite(maximum.y) && std::isfinite(maximum.z) && minimum.x <= maximum.x &&
           minimum.y <= maximum.y && minimum.z <= maximum.z;
}

// int() of the value, truncating toward zero, held inside the range where the tile arithmetic cannot overflow.
int64_t Truncate(double value)
{
    const double limit = 1e12;
    // NaN needs its own answer, because fmin would drop it and return the limit, a tile number far
    // out.
    if (std::isnan(value))
    {
        return 0;
    }
    return static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, value)));
}

// The tile of a centre coordinate, inside 0..n-1 whatever the coordinate.
uint64_t TileIndex(double centre, int64_t origin, int64_t n)
{
    // With origin 0, a centre at 710 m gives 1.42 and so tile 1.
    const int64_t i = Truncate((centre - double(origin)) * kTileScale);
    return uint64_t(i < 0 ? 0 : (i >= n ? n - 1 : i));
}

// The parts are appended in list order without a separator: "_a" and "_b" give "combgeom_a_b". All
// tiles of one merge share this name.
qzstring_u8 CombinedName(const qzlist<qzstring_view>& parts)
{
    qzstring_u8 name("combgeom");
    for (const qzstring_view& part : parts)
    {
        name.AppendChars(part.length, part.text);
    }
    return name;
}

} // namespace

uint64_t qzscenery_VirtualBaseLength(const qzstring_u8& virtualName)
{
    static constexpr char kMarker[] = "_virtual";
    constexpr uint64_t kLength = sizeof(kMarker) - 1;
    const uint64_t length = virtualName.GetLength();
    // Searches backwards, so the last marker counts. For "tree_virtual" (12 characters) the first
    // position tried is 4, which matches and leaves the base "tree". A name shorter than the
    // marker skips the loop and is its own base.
    for (uint64_t at = length >= kLength ? length - kLength + 1 : 0; at-- > 0;)
    {
        if (std::memcmp(virtualName.GetData() + at, kMarker, kLength) == 0)
        {
            return at;
        }
    }
    return length;
}

bool qzscenery_IsMatchedByVirtual(const qzstring_u8& geometryName, const qzstring_u8& virtualName)
{
    return IsMatched(geometryName, virtualName, qzscenery_VirtualBaseLength(virtualName));
}

// A geometry matched by a virtual is drawn through its instances and must not be placed a second
// time as a plain one. Virtuals named "dynamic_..._virtual" do not count here, so a geometry that
// only they match still stands as a plain one.
bool qzscenery_IsReferencedByVirtual(const qzxglgeometry_base& geometry, const qzlist<qzxglgeometry_virtual>& virtuals)
{
    for (const qzxglgeometry_virtual& v : virtuals)
    {
        qzstring_u8 lower = v.name;
        lower.ToLower();
        const uint64_t length = lower.GetLength();
        // The length test comes first because length - 8 would wrap for shorter names. The two
        // ends may share a character: "dynamic_virtual" passes both.
        const bool dynamic = length >= 8 && std::memcmp(lower.GetData(), "dynamic_", 8) == 0 &&
                             std::memcmp(lower.GetData() + length - 8, "_virtual", 8) == 0;
        if (!dynamic && qzscenery_IsMatchedByVirtual(geometry.GetName(), v.name))
        {
            return true;
        }
    }
    return false;
}

// Appends one record for each mergeable geometry that the virtual's name matches, and returns
// whether there was one. The lists are added to, not cleared. Only the virtual's name is
// lowercased here, so the geometry names must be lowercase already.
bool qzscenery_PlaceVirtualInstances(const qzxglgeometry_virtual& virtualGeometry, const qzxglscene& group,
                                     const qzlist<qzstring_view>& parts, const qzlist<qzstring_view>& suffixes,
                                     qzscenery_placedlist& out, qzlist<qzxglgeometry_base*>* used)
{
    qzstring_u8 name = virtualGeometry.name;
    name.ToLower();
    const uint64_t base = qzscenery_VirtualBaseLength(name);
    bool placed = false;
    for (qzxglgeometry_base* geometry : group.geometries)
    {
        if (!IsMergeable(geometry->GetName(), parts, suffixes) || !IsMatched(geometry->GetName(), name, base))
        {
            continue;
        }
        qzscenery_placedgeometry record;
        record.geometry = geometry;
        // The geometry's own placement first, then the virtual's.
        qzmatrix4d::Multiply(virtualGeometry.matrix, geometry->matrix, record.placement);
        record.instance = true;
        out.PushBack(record);
        if (used != nullptr)
        {
            used->PushBack(geometry);
        }
        placed = true;
    }
    return placed;
}

// Changes the group: names become lowercase, sources may be replaced by merged geometries, and the
// reference and virtual lists end empty. The returned records hold plain pointers to geometries of
// the group, so they are valid only as long as those geometries are.
qzscenery_placedlist qzscenery::MergeObjects(qzxglscene& group, const qzlist<qzstring_view>& parts,
                                             const qzlist<qzstring_view>& suffixes)
{
    // 1. Counting.
    uint32_t mergeable = 0;
    for (qzxglgeometry_base* geometry : group.geometries)
    {
        // Lowercased in the group itself, since the steps below compare these names byte by byte
        // with lowercased virtual names.
        geometry->name.ToLower();
        mergeable += IsMergeable(geometry->name, parts, suffixes) ? 1 : 0;
    }
    const uint32_t geometryCount = uint32_t(group.geometries.count);
    const uint32_t virtualCount = uint32_t(group.virtual_geometry_list.count);
    qzsysdebug::Debug(false, "sim", "  geometries=%u (sn=%u nosn=%u)  virtual geometries=%u\n", geometryCount,
                      mergeable, geometryCount - mergeable, virtualCount);

    // 2. Plain geometries that nothing else places.
    qzscenery_placedlist placed;
    // An estimate, not a bound: one virtual may place several geometries.
    placed.Reserve(group.geometries.count + group.virtual_geometry_list.count);
    for (qzxglgeometry_base* geometry : group.geometries)
    {
        // Reference targets and sources of virtuals are left out here; the sources come in as
        // instances in the next step.
        if (!IsMergeable(geometry->name, parts, suffixes) || IsReferenceTarget(group, geometry) ||
            qzscenery_IsReferencedByVirtual(*geometry, group.virtual_geometry_list))
        {
            continue;
        }
        qzscenery_placedgeometry record;
        record.geometry = geometry;
        record.placement = geometry->matrix;
        placed.PushBack(record);
    }

    // 3. Instances of the virtual geometries.
    qzlist<qzxglgeometry_base*> used;
    for (const qzxglgeometry_virtual& v : group.virtual_geometry_list)
    {
        qzscenery_PlaceVirtualInstances(v, group, parts, suffixes, placed, &used);
    }

    // 4. Merging into tiles.
    qzlist<qzxglgeometry_base*> removed;
    // A single record has nothing to be joined with.
    const bool merges = placed.count > 1;
    if (merges)
    {
        qzsysdebug::Debug(false, "sim", "  merging %u objects for type=%u  (%u are virtual)", uint32_t(placed.count),
                          0u, virtualCount);
        for (const qzstring_view& part : parts)
        {
            qzsysdebug::Debug(false, "sim", "  nr='%s'", part);
        }
        qzsim::LogText("\n");

        const double huge = std::numeric_limits<double>::max();
        double xmin = huge;
        double ymin = huge;
        double xmax = -huge;
        double ymax = -huge;
        for (const qzscenery_placedgeometry& record : placed)
        {
            qzvector3d lo;
            qzvector3d hi;
            if (GetWorldBox(record, lo, hi))
            {
                xmin = std::fmin(xmin, lo.x);
                ymin = std::fmin(ymin, lo.y);
                xmax = std::fmax(xmax, hi.x);
                ymax = std::fmax(ymax, hi.y);
            }
        }
        // Height plays no part, as the tiles divide only x and y. If no record has a usable box,
        // the extent is minus infinity.
        const double extent = std::fmax(xmax - xmin, ymax - ymin);
        const qzstring_u8 name = CombinedName(parts);
        // Written as a negation so that an extent that is not a number also takes the single
        // merge, which needs no tile bounds.
        if (!(extent > kSingleMergeSize))
        {
            group.MergeGeometries(placed.data, placed.count, removed, name);
        }
        else
        {
            // Truncation rounds negative values up, so a whole tile is taken off first to keep the
            // origin at or below the minimum. An xmin of 120 gives -0.76 and origin 0; -120 gives
            // -1.24 and origin -500. The upper edge gets a tile added likewise: an xmax of 1300
            // gives 3.6 and so 1500, which with origin 0 makes 4 tiles.
            const int64_t x0 = Truncate((xmin - kTileSize) * kTileScale) * kTileSize;
            const int64_t x1 = Truncate(xmax * kTileScale + 1.0) * kTileSize;
            const int64_t y0 = Truncate((ymin - kTileSize) * kTileScale) * kTileSize;
            const int64_t y1 = Truncate(ymax * kTileScale + 1.0) * kTileSize;
            const int64_t nx = (x1 - x0) / kTileSize + 1;
            const int64_t ny = (y1 - y0) / kTileSize + 1;
            qzsysdebug::Debug(false, "sim",
                              "  subdividing %u %s with coverage (%u-%u) (%u-%u) -> num_tiles=%ux%u  gridsize=%u",
                              uint32_t(placed.count), "obj", uint32_t(x0), uint32_t(x1), uint32_t(y0), uint32_t(y1),
                              uint32_t(nx), uint32_t(ny), uint32_t(kTileSize));

            qzlist<qzscenery_tile> tiles;
            tiles.AssignFill(uint64_t(nx * ny), qzscenery_tile());
            for (const qzscenery_placedgeometry& record : placed)
            {
                qzvector3d lo;
                qzvector3d hi;
                // A record without a usable box stays in tile 0, so it is still merged.
                uint64_t tile = 0;
                if (GetWorldBox(record, lo, hi))
                {
                    // An object goes whole into the tile of its box centre, even where it reaches
                    // over the edge. Tiles are numbered row by row: x tile 1 and y tile 2 with nx
                    // = 4 give tile 9.
                    tile = TileIndex((lo.x + hi.x) / 2.0, x0, nx) + TileIndex((lo.y + hi.y) / 2.0, y0, ny) * nx;
                }
                tiles.data[tile].placed.PushBack(record);
            }
            uint32_t used_tiles = 0;
            for (const qzscenery_tile& tile : tiles)
            {
                // Tiles with one record are passed on too: the source of an instance is removed
                // below, so skipping it here would lose the object.
                if (tile.placed.count != 0)
                {
                    group.MergeGeometries(tile.placed.data, tile.placed.count, removed, name);
                    ++used_tiles;
                }
            }
            tiles.FreeAll();
            qzsysdebug::Debug(false, "sim", " -> %u objects in a total of %u tiles (deleted=%u  new=%u)\n",
                              uint32_t(placed.count), used_tiles, uint32_t(removed.count), 0u);
        }
    }

    // 5. The merged geometries go, and the instanced ones with them. Without a merge the instanced geometries
    // stay, so that a lone instance is still drawn.
    if (merges)
    {
        for (qzxglgeometry_base* geometry : used)
        {
            removed.PushBack(geometry);
        }
        group.RemoveGeometries(removed);
    }

    // 6. What is drawn: every instance, then every geometry not instanced.
    qzscenery_placedlist result;
    for (const qzxglgeometry_virtual& v : group.virtual_geometry_list)
    {
        // Empty lists let every name through, so instances that took no part in the merge are
        // placed too. Sources already merged are gone from the group and cannot appear twice.
        qzscenery_PlaceVirtualInstances(v, group, qzlist<qzstring_view>(), qzlist<qzstring_view>(), result, nullptr);
    }
    // Fixed before the plain geometries are appended, so that the search below looks at instances
    // only.
    const uint64_t instances = result.count;
    for (qzxglgeometry_base* geometry : group.geometries)
    {
        bool instanced = false;
        for (uint64_t i = 0; i < instances && !instanced; ++i)
        {
            instanced = result.data[i].geometry == geometry;
        }
        if (!instanced)
        {
            qzscenery_placedgeometry record;
            record.geometry = geometry;
            record.placement = geometry->matrix;
            result.PushBack(record);
        }
    }

    // 7. Only the returned list knows the instances now.
    group.reference_geometry_list.FreeAll();
    // Emptied last, because the instances above are read from it. A later call on this group, for
    // other parts, treats the geometries it finds as plain ones unless the lists are filled again.
    group.virtual_geometry_list.FreeAll();
    return result;
}
