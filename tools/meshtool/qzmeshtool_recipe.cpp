/*
 * Turns a mesh recipe into a scene. Load fills the recipe's lists through the type registry and
 * also fails on what the property reader complained about in the log. Build then makes or reads
 * triangle meshes for the primitives, and AddGeometry turns those of one geometry into patches
 * with shared materials. References are resolved afterwards, because they look up finished
 * geometries. Build stops at the first failure and leaves in the scene what it had added, so the
 * caller has to discard that scene.
 */
#include "meshtool/qzmeshtool_recipe.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "meshtool/qzmeshtool_objreader.h"
#include "meshtool/qzmeshtool_trimesh.h"
#include "physics/visual/qzxglmesh.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"

#include <algorithm>
#include <mutex>

namespace
{
std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

qzstring_u8 Bytes(const std::string& text)
{
    qzstring_u8 out;
    out.AssignChars(text.size(), text.c_str());
    return out;
}

// The first warning or error line that the property reader logged since start, or empty. The tool runs on one
// thread, so nothing else writes the log meanwhile.
std::string FirstReaderComplaint(uint64_t start, uint64_t restarts)
{
    std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
    const qzstring_u8& buffer = qzsysdebug_GetBuffer();
    // start is an offset that holds only while the buffer has not restarted. After a restart the
    // lines in question may be gone, so this counts as a complaint and Load fails rather than miss
    // a warning.
    if (qzsysdebug_GetBufferRestarts() != restarts || buffer.GetLength() < start)
    {
        return "the reader logged more than its log holds";
    }
    const std::string text(buffer.GetData() + start, buffer.GetData() + buffer.GetLength());
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        // npos is the largest size_t, so min picks the marker that comes first and stays npos only
        // when the line has neither. A line "abc WARNING (x)" is returned from "WARNING" on,
        // without its prefix.
        const size_t message = std::min(line.find("WARNING"), line.find('('));
        if (message != std::string::npos)
        {
            return line.substr(message);
        }
        at = end + 1;
    }
    return std::string();
}

// The index of the material of that name, made from the primitive's fields when it is new.
int32_t MaterialIndex(qzxglscene& scene, const qzstring_u8& name, const qzmeshtool_primitive& primitive)
{
    // The first primitive to name a material settles its hint, textures and uniforms; later ones
    // with that name only get its index.
    for (uint64_t i = 0; i < scene.material_list.count; ++i)
    {
        if (scene.material_list[i].name == name)
        {
            return int32_t(i);
        }
    }
    scene.material_list.EmplaceBack(name, primitive.shader_hint, primitive.texture_list, primitive.uniform_list);
    return int32_t(scene.material_list.count - 1);
}

// Borrows its mesh, which has to live until AddGeometry returns; the vertices are copied into a
// patch there.
struct built_part
{
    qzstring_u8 material;
    const qzmeshtool_trimesh* mesh;
};

// Each part becomes one patch with its own material, so an OBJ group of three parts gives one
// geometry with three patches. The uv, strip and weights settings come from the primitive and hold
// for all of them.
bool AddGeometry(qzxglscene& scene, const qzmeshtool_primitive& primitive, const qzstring_u8& name,
                 const std::vector<built_part>& parts, std::string& error)
{
    qzlist<qzxglpatch> patches;
    for (const built_part& part : parts)
    {
        qzxglpatch& patch = *patches.EmplaceBack();
        part.mesh->ToPatch(patch, primitive.uv != 0, primitive.strip != 0, primitive.weights);
        patch.material_id = MaterialIndex(scene, part.material, primitive);
    }
    auto* geometry = qzmemory_Create<qzxglgeometry>(name, primitive.matrix, patches);
    if (geometry == nullptr)
    {
        error = "out of memory";
        return false;
    }
    geometry->id = int32_t(scene.geometries.count);
    geometry->tag = primitive.tag;
    scene.geometries.PushBack(geometry);
    if (primitive.collision != 0)
    {
        // The geometry is already in the scene here, so on failure it stays there without a
        // collision mesh and is not freed.
        qzxglmesh mesh = geometry->CreateMeshFromPatchList();
        if (!mesh.HasFaces())
        {
            error = "geometry '" + Text(name) + "': no collision mesh could be built";
            return false;
        }
        geometry->mesh_collision.Swap(mesh);
    }
    return true;
}
} // namespace

bool qzmeshtool_recipe::Load(const std::string& path, std::string& error)
{
    geometries.Clear();
    reference_geometry_list.Clear();
    virtual_geometry_list.Clear();
    // The folder keeps its slash so that a file name can follow directly: "parts/a.qzr" gives
    // "parts/". A bare "a.qzr" gives an empty folder, which leaves OBJ names relative to the
    // working directory.
    const size_t slash = path.rfind('/');
    m_Folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    uint64_t start = 0;
    uint64_t restarts = 0;
    {
        // Marks the end of the log before reading. The block releases the mutex early because
        // FirstReaderComplaint locks it again, and one thread cannot hold a std::mutex twice.
        std::lock_guard<std::mutex> lock(qzsysdebug_GetMutex());
        start = qzsysdebug_GetBuffer().GetLength();
        restarts = qzsysdebug_GetBufferRestarts();
    }
    qz2file loader;
    if (!loader.LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                         qztyped_pointer{&qztype::Get<qzmeshtool_recipe>(), this}))
    {
        error = "recipe '" + path + "' could not be read";
        return false;
    }
    // LoadFile can succeed although the reader warned, for example about an unknown key, so the
    // log decides as well.
    const std::string complaint = FirstReaderComplaint(start, restarts);
    if (!complaint.empty())
    {
        error = "recipe '" + path + "': " + complaint;
        return false;
    }
    if (geometries.count == 0)
    {
        error = "recipe '" + path + "' holds no geometry";
        return false;
    }
    return true;
}

bool qzmeshtool_recipe::Build(qzxglscene& scene, std::string& error) const
{
    for (const qzmeshtool_primitive& primitive : geometries)
    {
        if (Text(primitive.kind) != "obj")
        {
            qzmeshtool_trimesh mesh;
            if (!primitive.Build(mesh, error) ||
                !AddGeometry(scene, primitive, primitive.name, {{primitive.material, &mesh}}, error))
            {
                return false;
            }
            continue;
        }
        std::vector<qzmeshtool_objreader::group> groups;
        qzmeshtool_objreader reader;
        if (!reader.ReadFile(m_Folder + Text(primitive.file), groups, error))
        {
            error = "geometry '" + Text(primitive.name) + "': " + error;
            return false;
        }
        for (qzmeshtool_objreader::group& group : groups)
        {
            std::vector<built_part> parts;
            for (qzmeshtool_objreader::part& part : group.parts)
            {
                if (!primitive.MapRegions(part.mesh, error))
                {
                    return false;
                }
                if (primitive.normals == "flat")
                {
                    part.mesh.MakeFlat();
                }
                parts.push_back({Bytes(part.material), &part.mesh});
            }
            // A file of one unnamed group takes the primitive's name.
            const qzstring_u8 name = groups.size() == 1 && group.name == "default" ? primitive.name : Bytes(group.name);
            if (!AddGeometry(scene, primitive, name, parts, error))
            {
                return false;
            }
        }
    }
    for (const qzxglgeometry_reference& reference : reference_geometry_list)
    {
        qzxglgeometry_reference& copy = *scene.reference_geometry_list.EmplaceBack(reference);
        bool found = false;
        for (qzxglgeometry_base* base : scene.geometries)
        {
            auto* geometry = static_cast<qzxglgeometry*>(base);
            // A ref_name takes precedence, and ref_id counts only when the name is empty. The
            // first match wins where names repeat, and the scene's copy then gets both the name
            // and the number of the geometry found.
            if (reference.ref_name.GetLength() != 0 ? geometry->GetName() == reference.ref_name
                                                    : geometry->id == reference.ref_id)
            {
                copy.ref_id = geometry->id;
                copy.ref_name = geometry->GetName();
                found = true;
                break;
            }
        }
        if (!found)
        {
            error = "reference '" + Text(reference.name) + "': no geometry '" + Text(reference.ref_name) + "'";
            return false;
        }
    }
    for (const qzxglgeometry_virtual& placement : virtual_geometry_list)
    {
        scene.virtual_geometry_list.EmplaceBack(placement);
    }
    scene.LinkMaterials();
    return true;
}

// These strings are the keys of the recipe file, so renaming one makes existing recipes that use
// it fail to load. m_Folder is not declared because Load derives it from the path.
void qzmeshtool_recipe::DeclareMembers(qztype& type)
{
    using C = qzmeshtool_recipe;
    type.AddMember(qzmember_Declare("geometries", &C::geometries));
    type.AddMember(qzmember_Declare("reference_geometry_list", &C::reference_geometry_list));
    type.AddMember(qzmember_Declare("virtual_geometry_list", &C::virtual_geometry_list));
}

QZ_REGISTER_TYPE(qzmeshtool_recipe);
