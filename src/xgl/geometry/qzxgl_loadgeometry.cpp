/*
 * Loads a mesh file into a temporary scene, repairs it there and appends it to the caller's scene
 * once the read has succeeded. The repairs run in a fixed order: patches are checked first, then
 * textures are resolved, references are linked to geometries by id, and collision meshes are
 * normalised and checked. Faulty parts are removed one by one, so a single bad patch does not cost
 * the whole file. The storage reserved for reading is trimmed at the end.
 */
#include "xgl/geometry/qzxgl_loadgeometry.h"

#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <cstring>

namespace
{
// The folder of the path: up to and including its last separator; a separator in the first place does not count.
qzstring_path FolderOf(const qzstring_path& path)
{
    // i is one past the unit looked at, and the loop ends before the first unit is tried:
    // "/mesh.qzb" and "mesh.qzb" both give an empty folder.
    for (uint64_t i = path.GetLength(); i > 1; --i)
    {
        const char16_t unit = path[i - 1];
        if (unit == u'/' || unit == u'\\')
        {
            return path.Substring(0, i - 1);
        }
    }
    return qzstring_path();
}

// Without search folders the file's folder alone; a first search folder that is empty puts the file's folder first.
void BuildFolders(const qzstring_path& path, const qzlist<qzstring_path>* searchFolders, qzlist<qzstring_path>& out)
{
    const qzstring_path own = FolderOf(path);
    // The order of the folders is the order passed on for resolving textures. With folders A and B
    // the result is A, B, own; with an empty entry and B it is own, the empty entry, B.
    const bool ownFirst = searchFolders == nullptr || searchFolders->IsEmpty() || (*searchFolders)[0].GetLength() == 0;
    if (ownFirst)
    {
        out.PushBack(own);
    }
    for (uint64_t i = 0; searchFolders != nullptr && i < searchFolders->count; ++i)
    {
        out.PushBack((*searchFolders)[i]);
    }
    if (!ownFirst)
    {
        out.PushBack(own);
    }
}

// Why the patch cannot be drawn or read safely, or null. The file's counts are trusted by nothing later on.
const char* FindPatchFault(const qzxglpatch& patch)
{
    if (const char* fault = patch.FindLayoutFault())
    {
        return fault;
    }
    // A negative offset or a size of zero marks an attribute as absent. Present sizes of 3, 3 and
    // 2 need a vf_size of 8; any other value means the vertex layout has gaps or overlaps.
    int64_t sum = 0;
    for (int k = 0; k < qzxglpatch::kAttributeKinds; ++k)
    {
        if (patch.vertex_attrib_offset[k] >= 0 && patch.vertex_attrib_size[k] > 0)
        {
            sum += patch.vertex_attrib_size[k];
        }
    }
    if (sum != patch.vf_size)
    {
        return "vertex size is not the sum of its attributes";
    }
    const uint64_t vertices = patch.GetVertexCount();
    for (uint32_t index : patch.index_list)
    {
        if (index >= vertices)
        {
            return "index past the vertices";
        }
    }
    for (uint32_t index : patch.strip_index_list)
    {
        // The restart value separates strips and names no vertex, so it is exempt from the range
        // test.
        if (index != qzxglpatch::kStripRestart && index >= vertices)
        {
            return "strip index past the vertices";
        }
    }
    return nullptr;
}

void ValidatePatches(qzxglgeometry& geometry, const qzstring_path& path)
{
    int32_t number = 0; // as the file counts them, removed ones included
    uint64_t i = 0;
    while (i < geometry.patch_list.count)
    {
        const char* fault = FindPatchFault(geometry.patch_list.data[i]);
        if (fault == nullptr)
        {
            ++i;
        }
        else
        {
            qzsysdebug::Debug(true, "qzxgl", "(invalid patch %d in geometry '%s': %s)\n", number, path, fault);
            // i stays put, since the next patch now sits there. Of patches 0 to 2 with 1 removed,
            // the old patch 2 is checked at i = 1 while number is already 2, so the log matches
            // the file.
            geometry.patch_list.RemoveAt(i);
        }
        ++number;
    }
}

void DropExcludedChannels(qzxglmaterial& material, const qzlist<qzstring_u8>* excluded)
{
    uint64_t i = 0;
    // A null list excludes nothing. Names match by length and bytes, so upper and lower case
    // differ.
    while (excluded != nullptr && i < material.texture_list.count)
    {
        const qzstring_u8& channel = material.texture_list.data[i].channel_name;
        const bool drop = std::any_of(excluded->begin(), excluded->end(),
                                      [&channel](const qzstring_u8& name)
                                      {
                                          return name.GetLength() == channel.GetLength() &&
                                                 std::memcmp(name.GetData(), channel.GetData(), name.GetLength()) == 0;
                                      });
        if (drop)
        {
            // Another entry may have taken this place and still needs its test, so i does not
            // advance. The order of the entries is not kept.
            material.texture_list.RemoveAtSwap(i);
        }
        else
        {
            ++i;
        }
    }
}

// A list's storage cut to what it holds: the reader's head room (some 1.3 MB a file) would otherwise stay with
// every loaded model for as long as it lives.
template <typename List> void FitGeometryListStorage(List& list)
{
    if (list.IsEmpty())
    {
        list.FreeAll();
    }
    else
    {
        list.Reserve(list.count);
    }
}

// Reads the file into scene (empty before); false when the property reader failed.
bool ReadSceneFile(const qzstring_path& path, const qzlist<qzstring_path>& folders, bool loadTextures,
                   const qzlist<qzstring_u8>* excluded, qzxglscene& scene)
{
    // Head room so that the lists seldom grow while the reader appends; the trims at the end give
    // back the unused part.
    scene.geometries.Reserve(1024);
    scene.material_list.Reserve(1024);
    scene.reference_geometry_list.Reserve(512);
    scene.virtual_geometry_list.Reserve(4096);
    qz2file loader;
    if (!loader.LoadFile(path, qztyped_pointer{&qztype::Get<qzxglscene>(), &scene}))
    {
        return false;
    }
    for (qzxglgeometry_base* base : scene.geometries)
    {
        if (auto* geometry = dynamic_cast<qzxglgeometry*>(base))
        {
            ValidatePatches(*geometry, path);
        }
    }
    if (loadTextures)
    {
        for (qzxglmaterial& material : scene.material_list)
        {
            // Excluded channels go before ResolveTextures, so no time is spent on loading their
            // images.
            DropExcludedChannels(material, excluded);
            material.UpdateUVScales();
            material.ResolveTextures(folders);
        }
        for (qzxglmaterial& material : scene.material_list)
        {
            material.RemoveInvalidTextures();
            material.RemoveDuplicateChannels();
        }
    }
    uint64_t r = 0;
    while (r < scene.reference_geometry_list.count)
    {
        qzxglgeometry_reference& reference = scene.reference_geometry_list.data[r];
        // The file links by ref_id and the pointer is valid just for this run, so it is cleared
        // and looked up anew. When several geometries share an id, the first one in the list wins.
        reference.geometry = nullptr;
        for (qzxglgeometry_base* base : scene.geometries)
        {
            auto* geometry = dynamic_cast<qzxglgeometry*>(base);
            if (geometry != nullptr && geometry->id == reference.ref_id)
            {
                reference.geometry = geometry;
                break;
            }
        }
        if (reference.geometry == nullptr)
        {
            // Dropped rather than kept with a null pointer, so every reference that leaves this
            // loop has a geometry.
            scene.reference_geometry_list.RemoveAtSwap(r);
        }
        else
        {
            ++r;
        }
    }
    for (qzxglmaterial& material : scene.material_list)
    {
        // Runs with or without loadTextures. With textures it is a second pass, needed because
        // entries may have been removed since the first.
        material.UpdateUVScales();
    }
    for (qzxglgeometry_base* geometry : scene.geometries)
    {
        geometry->mesh_collision.NormalizeFaceLists();
        // Checked once the older forms are folded in, so every form is checked.
        if (!geometry->mesh_collision.HasValidIndices())
        {
            qzsysdebug::Debug(true, "qzxgl", "(invalid collision mesh in geometry '%s': index past the points)\n",
                              path);
            // Just the collision mesh is emptied; the geometry itself and its patches stay.
            geometry->mesh_collision.Clear();
        }
    }
    FitGeometryListStorage(scene.geometries);
    FitGeometryListStorage(scene.material_list);
    FitGeometryListStorage(scene.reference_geometry_list);
    FitGeometryListStorage(scene.virtual_geometry_list);
    return true;
}
} // namespace

int32_t qzxgl_LoadGeometry(const qzstring_path& path, const qzlist<qzstring_path>* searchFolders, bool loadTextures,
                           const qzlist<qzstring_u8>* excludedChannels, qzxglscene& destination)
{
    // An empty file takes this path too and also returns −1.
    if (qzsysfile_GetFileSize(path) < 1)
    {
        qzsysdebug::Debug(true, "qzxgl", "(geometry '%s' not found)\n", path);
        return -1;
    }
    qzlist<qzstring_path> folders;
    BuildFolders(path, searchFolders, folders);
    // A separate scene keeps a half-read file out of destination when the reader fails.
    qzxglscene scene;
    const bool read = ReadSceneFile(path, folders, loadTextures, excludedChannels, scene);
    if (read)
    {
        destination.Append(scene);
    }
    // Called on both paths, and after Append: a failed read may have left a partly filled scene
    // behind.
    scene.Destroy();
    if (!read)
    {
        qzsysdebug::Debug(true, "qzxgl", "(error loading geometry '%s')\n", path);
        return -2;
    }
    return 1;
}
