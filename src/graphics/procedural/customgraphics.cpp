/*
 * Builds and holds the single mesh of a procedural node and supplies the checks and grid indices
 * the derived nodes share. A derived SetUp refuses unusable counts through WarnCount and
 * CheckVertexCount, then calls CreateMesh, which fills m_MeshScene and leaves m_CustomGeometry
 * pointing into it. Messages later move m_Origin, UpdateCustomGeometry writes the new points
 * through GetVertices, and UpdateTransform places the node at that origin. While no mesh was
 * built, both m_CustomGeometry and the array from GetVertices are null.
 */
#include "graphics/procedural/customgraphics.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "renderer/qzrenderer.h"
#include "xgl/geometry/qzxgl_drawpatch.h"

namespace
{
// The attributes add up to 3 + 3 + 2 = 8 floats, which must equal kFloatsPerVertex: CreateMesh
// sizes the vertex array by that constant and the derived nodes step through it with the same
// stride.
qzxglvertexformat MeshFormat()
{
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // position
    format.AddAttribute(1, qzxglvertexformat::kTypeFloat, 3); // normal
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinate
    format.Finish();
    return format;
}

void Append(qzlist<uint32_t>& list, uint32_t index)
{
    if (list.count == list.capacity)
    {
        // The added 16 lets a list of capacity 0 grow at all; after that it goes from 16 to 40.
        list.Reserve(list.capacity * 3 / 2 + 16);
    }
    list.PushBack(index);
}

// Adds the two triangles of the cell with first corner (i, j); row i + 1 and column j + 1 must
// exist. With 3 columns, cell (0, 0) and base 0, the front is 0, 4, 3 and 0, 1, 4. The back swaps
// the last two corners of each triangle, giving 0, 3, 4 and 0, 4, 1.
void AppendCell(qzlist<uint32_t>& list, uint32_t base, int32_t i, int32_t j, int32_t columns, bool back)
{
    const auto v = [columns, base](int32_t row, int32_t column) { return base + uint32_t(row * columns + column); };
    const uint32_t front[6] = {v(i, j), v(i + 1, j + 1), v(i + 1, j), v(i, j), v(i, j + 1), v(i + 1, j + 1)};
    const uint32_t reversed[6] = {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)};
    for (uint32_t index : back ? reversed : front)
    {
        Append(list, index);
    }
}
} // namespace

void customgraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("TextureName", &customgraphics::m_TextureName));
    type.AddMember(qzmember_Declare("MaxRadius", &customgraphics::m_MaxRadius));
}

QZ_REGISTER_TYPE(customgraphics);

customgraphics::~customgraphics()
{
    m_MeshScene.Destroy();
}

qztype& customgraphics::GetObjectType() const
{
    return qztype::Get<customgraphics>();
}

qzxglgeometry* customgraphics::GetCustomGeometry()
{
    return m_CustomGeometry;
}

bool customgraphics::GetBoundingSphere(qzvector3d& centre, double& radius)
{
    centre = qzvector3d{};
    radius = double(m_MaxRadius);
    return true;
}

void customgraphics::UpdateTransform()
{
    // Starts from a fresh matrix, so nothing of the previous placement remains. Vertices and
    // origin must come from the same message, or the mesh is drawn shifted.
    m_Transform = qzmatrix4d();
    graphics_bodymath_SetTranslation(m_Transform, m_Origin);
}

void customgraphics::RegisterGeometryUsers(qzmodel& model)
{
    qzgraphics::RegisterGeometryUsers(model);
    qzmodel_drawentry entry;
    entry.node = this;
    entry.kind = qzmodel_drawentry::kGeometry;
    // Added without looking at m_CustomGeometry, so a node whose mesh was refused is listed as
    // well.
    model.GetDrawList().PushBack(entry);
}

void customgraphics::CreateMesh(const qzstring_u8& name, const qzstring& textureName, const qzstring& folder,
                                int32_t vertexCount, const qzfunction<qzlist<uint32_t>()>& indexBuilder)
{
    qzlist<qzxgl_drawpatch> pieces;
    qzxgl_drawpatch& piece = *pieces.EmplaceBack();
    piece.name = qzstring_u8("patch_");
    piece.name.Append(name);
    piece.material_name = qzstring_u8("mat_");
    piece.material_name.Append(name);
    qz_qztexture_index_pair& texture = *piece.texture_list.EmplaceBack();
    texture.SetChannel(qzstring_u8("diffuse"));
    texture.texture_name = textureName;
    texture.repeat_s = true;
    texture.repeat_t = true;
    texture.uv_scaling = 1.0f;
    if (!indexBuilder.IsEmpty())
    {
        piece.indices = indexBuilder();
    }
    piece.vertex_format = MeshFormat();
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    piece.vertices.Resize(uint64_t(vertexCount > 0 ? vertexCount : 0) * kFloatsPerVertex, 0.0f);

    // A second set-up replaces the mesh rather than adding to it.
    m_MeshScene.Clear();
    // The old geometry went with the Clear, so the pointer into it is replaced at once, by null if
    // nothing was built.
    m_CustomGeometry = m_MeshScene.AddGeometry(name, qzmatrix4d(), pieces);
    qzlist<qzstring_path> folders;
    folders.PushBack(qzstring_path::ConstructFromString(folder));
    for (qzxglmaterial& material : m_MeshScene.material_list)
    {
        material.ResolveTextures(folders);
    }
    if (m_CustomGeometry == nullptr)
    {
        qzsysdebug::Debug(false, "customgraphics", "WARNING: customgraphics '%s' built no mesh; it draws nothing\n",
                          GetName());
        return;
    }
    qzgraphics_SetUpGeometryShaders(this, *m_CustomGeometry);
    // The texture must exist on the renderer before the first draw.
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
}

// The pointer leads into the patch itself, so fetch it again after each CreateMesh. An array
// shorter than floatCount also gives null, which keeps a writer from running past its end.
float* customgraphics::GetVertices(uint64_t floatCount)
{
    if (m_CustomGeometry == nullptr || m_CustomGeometry->patch_list.count == 0)
    {
        return nullptr;
    }
    qzlist<float>& vertices = m_CustomGeometry->patch_list[0].vertices;
    return vertices.count >= floatCount ? vertices.data : nullptr;
}

void customgraphics::WarnCount(const char* property, int32_t value, const char* usable)
{
    const qzstring_view typeName = GetObjectType().GetName();
    qzsysdebug::Debug(false, typeName, "WARNING: %s '%s': %s %d is not %s; no mesh built\n", typeName, GetName(),
                      property, value, usable);
}

bool customgraphics::CheckVertexCount(int64_t vertices)
{
    // The limit itself, 4194304, still passes. A count that passes also fits the int32_t that
    // CreateMesh takes.
    if (vertices <= kMaxVertices)
    {
        return true;
    }
    const qzstring_view typeName = GetObjectType().GetName();
    const double count = double(vertices);
    qzsysdebug::Debug(false, typeName, "WARNING: %s '%s': its counts make %.0f vertices, above %d; no mesh built\n",
                      typeName, GetName(), count, int32_t(kMaxVertices));
    return false;
}

qzlist<uint32_t> customgraphics_BuildGridIndices(int32_t rows, int32_t columns)
{
    qzlist<uint32_t> indices;
    if (rows < 2 || columns < 2)
    {
        return indices;
    }
    indices.Reserve(6 * uint64_t(rows - 1) * uint64_t(columns - 1));
    for (int32_t i = 0; i + 1 < rows; ++i)
    {
        for (int32_t j = 0; j + 1 < columns; ++j)
        {
            AppendCell(indices, 0, i, j, columns, false);
        }
    }
    return indices;
}

qzlist<uint32_t> customgraphics_BuildGridIndicesTwoSided(int32_t rows, int32_t columns)
{
    qzlist<uint32_t> indices;
    if (rows < 2 || columns < 2)
    {
        return indices;
    }
    // The back's vertices follow the front's, so the vertex array must hold 2 × rows × columns.
    // For 2 × 2 the back's triangles are 4, 6, 7 and 4, 7, 5. The product is taken in int32_t, so
    // callers check their counts first.
    const uint32_t back = uint32_t(rows * columns);
    indices.Reserve(12 * uint64_t(rows - 1) * uint64_t(columns - 1));
    for (int32_t i = 0; i + 1 < rows; ++i)
    {
        for (int32_t j = 0; j + 1 < columns; ++j)
        {
            AppendCell(indices, 0, i, j, columns, false);
            AppendCell(indices, back, i, j, columns, true);
        }
    }
    return indices;
}
