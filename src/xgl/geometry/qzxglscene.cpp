/*
 * Manages the lifetime of a scene's lists, joins two scenes into one and keeps the patches tied to
 * their materials. A patch names its material by index and also caches a pointer into
 * material_list, so code that grows, swaps or shortens that list has to call LinkMaterials
 * afterwards. Append renumbers the other scene's ids first, then moves its lists over and relinks.
 * The base list holds base pointers, so code that needs patches casts each entry and passes over
 * those that are not full geometries.
 */
#include "xgl/geometry/qzxglscene.h"

#include "core/types/qzmember_declare.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

void qzxglscene::DeclareMembers(qztype& type)
{
    using C = qzxglscene;
    type.AddMember(qzmember_Declare("material_list", &C::material_list));
    // The geometries are held through the simulation's base; the file's records are full geometries, and a
    // geometry's address is its base's (single inheritance, base first), so the list is read as one of those.
    static_assert(std::is_base_of_v<qzxglgeometry_base, qzxglgeometry>);
    using geometry_list = qzmember_pointer_list<qzxglgeometry, decltype(C::geometries)::kGrowthStep>;
    // The registered name differs from the field's: geometry_list is read into the base's
    // geometries.
    type.AddMember(qzmemory_Create<geometry_list>("geometry_list", 0u, qzmember_OffsetOf(&C::geometries)));
    type.AddMember(qzmember_Declare("reference_geometry_list", &C::reference_geometry_list));
    type.AddMember(qzmember_Declare("virtual_geometry_list", &C::virtual_geometry_list));
}

QZ_REGISTER_TYPE(qzxglscene);

qzxglscene::~qzxglscene()
{
    qzxglscene::Destroy();
}

void qzxglscene::Clear()
{
    // The geometries go first, while the materials their patches point at still exist.
    qzxglscene_base::Clear();
    material_list.FreeAll();
    reference_geometry_list.FreeAll();
    virtual_geometry_list.FreeAll();
}

void qzxglscene::Destroy()
{
    qzxglscene::Clear();
    qzxglscene_base::Destroy();
}

qzxglscene_base* qzxglscene::CreateScene()
{
    return qzmemory_Create<qzxglscene>();
}

void qzxglscene::LinkMaterials()
{
    for (qzxglgeometry_base* base : geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        for (uint64_t p = 0; geometry != nullptr && p < geometry->patch_list.count; ++p)
        {
            qzxglpatch& patch = geometry->patch_list.data[p];
            // The sign is tested before the cast to unsigned. With 3 materials, ids 0 to 2 get a
            // pointer, while -1 and 3 get null.
            const bool inside = patch.material_id >= 0 && uint64_t(patch.material_id) < material_list.count;
            patch.material = inside ? &material_list.data[patch.material_id] : nullptr;
        }
    }
}

void qzxglscene::Append(qzxglscene& other)
{
    // Read before the material lists are joined: with 4 materials here, id 0 of the other scene
    // becomes 4.
    const int32_t materialBase = int32_t(material_list.count);
    int32_t largest = -1;
    for (qzxglgeometry_base* base : geometries)
    {
        if (const auto* geometry = dynamic_cast<const qzxglgeometry*>(base))
        {
            largest = std::max(largest, geometry->id);
        }
    }
    // A largest id of 5 gives 1006 + 6 = 1012, so the other scene's id 0 becomes 1012. Without a
    // geometry id of 0 or more here, the shift is 0 and the ids stay as they are.
    const int32_t shift = largest >= 0 ? (largest + 1001) + (largest + 1001) % 1000 : 0;
    for (qzxglgeometry_base* base : other.geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        geometry->id += shift;
        for (qzxglpatch& patch : geometry->patch_list)
        {
            patch.material_id += materialBase;
        }
    }
    for (qzxglgeometry_reference& reference : other.reference_geometry_list)
    {
        reference.ref_id += shift;
    }
    if (geometries.IsEmpty())
    {
        geometries.Swap(other.geometries);
    }
    else
    {
        geometries.Reserve(geometries.count + other.geometries.count);
        for (qzxglgeometry_base* geometry : other.geometries)
        {
            geometries.PushBack(geometry);
        }
    }
    // The pointers now belong to this scene. They must be out of the other list before
    // other.Destroy() runs, which would delete the geometries behind them.
    other.geometries.Clear();
    const auto take = [](auto& own, auto& theirs)
    {
        if (own.IsEmpty())
        {
            own.Swap(theirs);
            return;
        }
        own.Reserve(own.count + theirs.count);
        for (auto& element : theirs)
        {
            own.PushBack(std::move(element));
        }
    };
    take(virtual_geometry_list, other.virtual_geometry_list);
    take(reference_geometry_list, other.reference_geometry_list);
    take(material_list, other.material_list);
    other.Destroy();
    // Joining may have moved the materials to new storage, so pointers cached in this scene's own
    // patches need renewing as well as those of the patches just added.
    LinkMaterials();
}

void qzxglscene::RemoveGeometries(qzlist<qzxglgeometry_base*>& list, const qzlist<qzxglgeometry_base*>& remove)
{
    // Sorted look-up: a merge of thousands of placed copies removes thousands from a list of thousands.
    std::vector<const qzxglgeometry_base*> sorted(remove.begin(), remove.end());
    // Sorting a copy leaves remove untouched and lets it be the same list as the one being edited.
    std::sort(sorted.begin(), sorted.end());
    uint64_t i = 0;
    while (i < list.count)
    {
        qzxglgeometry_base* geometry = list.data[i];
        if (!std::binary_search(sorted.begin(), sorted.end(), geometry))
        {
            ++i;
            continue;
        }
        // The index stays put because the last pointer drops into this slot and still has to be
        // tested: removing B from A, B, C, D gives A, D, C, with D next. A pointer must not stand
        // in list twice, or it would be destroyed twice.
        qzmemory_Destroy(geometry);
        list.RemoveAtSwap(i);
    }
}

bool qzxgl_GetGeometryListBounds(const qzlist<qzxglgeometry_base*>& geometries, qzvector3d& minimum,
                                 qzvector3d& maximum)
{
    qzxglbounds bounds;
    for (const qzxglgeometry_base* base : geometries)
    {
        const auto* geometry = dynamic_cast<const qzxglgeometry*>(base);
        qzvector3d low;
        qzvector3d high;
        if (geometry != nullptr && geometry->GetTransformedBoundingBox(geometry->matrix, low, high))
        {
            // The two opposite corners are enough to make the union cover the whole box.
            bounds.ExtendBox(low.x, low.y, low.z);
            bounds.ExtendBox(high.x, high.y, high.z);
        }
    }
    minimum = bounds.box_min;
    maximum = bounds.box_max;
    return bounds.IsBoxComputed();
}
