#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "physics/visual/qzgraphics.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdint>

// The base of the procedural visual nodes (ropes, smoke, drogues, ribbons, cloth): a mesh that no file holds,
// built once at set-up in a private scene and drawn at the origin, the first point of the node's last position
// message, so its vertices stay small. A definition naming this type itself gets a node that builds nothing.
// Owned by its model; the scene's per-frame thread.
class customgraphics : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(customgraphics, qzgraphics, "customgraphics");

    // Floats per vertex of the built meshes: position, normal, texture coordinate.
    static constexpr uint32_t kFloatsPerVertex = 8;
    // Vertices of one procedural mesh at most (128 MiB of vertex data): larger counts in a definition are
    // refused before they overflow the counts or exhaust memory.
    static constexpr int64_t kMaxVertices = int64_t(1) << 22;

    customgraphics() = default;
    ~customgraphics() override;

    qztype& GetObjectType() const override;
    qzxglgeometry* GetCustomGeometry() override; // null before the set-up, or when building failed
    // (0, 0, 0) and MaxRadius in node space, always, also before the set-up.
    bool GetBoundingSphere(qzvector3d& centre, double& radius) override;
    // A translation to the origin.
    void UpdateTransform() override;
    // The base's entries for its geometries, then one without geometry for the built mesh.
    void RegisterGeometryUsers(qzmodel& model) override;

    // Builds the node's one geometry (replacing one built before): one patch "patch_" + name on material
    // "mat_" + name with the texture looked up in folder, vertexCount zero vertices of kFloatsPerVertex floats and
    // the indices indexBuilder gives (none when it is empty), then its shaders and the texture on the renderer.
    // A vertex count of 0 builds nothing: logged, and the node draws nothing.
    void CreateMesh(const qzstring_u8& name, const qzstring& textureName, const qzstring& folder, int32_t vertexCount,
                    const qzfunction<qzlist<uint32_t>()>& indexBuilder);

    const qzvector3d& GetOrigin() const { return m_Origin; }

    qzxglscene& GetMeshScene() { return m_MeshScene; }

    qzstring m_TextureName;
    float m_MaxRadius = 1.0f; // m around the origin; must cover the whole mesh

protected:
    // The built patch's vertex array when it holds floatCount floats; null before the set-up or when no mesh was
    // built.
    float* GetVertices(uint64_t floatCount);
    // The one warning of a set-up refused for a count outside its usable range; the node then builds no mesh.
    void WarnCount(const char* property, int32_t value, const char* usable);
    // False, with the one warning, when counts multiply to more vertices than a mesh may hold (see kMaxVertices).
    bool CheckVertexCount(int64_t vertices);

    qzxglscene m_MeshScene;                    // owns the built geometry and its material
    qzxglgeometry* m_CustomGeometry = nullptr; // in m_MeshScene
    qzvector3d m_Origin;                       // world m; the vertices are relative to it
};

// True when a message carries id; 0 names no message.
inline bool customgraphics_IsId(const qzgraphics_message& message, uint32_t id)
{
    return id != 0 && message.id == id;
}

// Triangle list of a grid of rows × columns vertices, vertex (i, j) at i × columns + j; empty below 2 × 2.
qzlist<uint32_t> customgraphics_BuildGridIndices(int32_t rows, int32_t columns);
// The same grid's front followed by its back, a copy of the rows × columns vertices after them, wound the other
// way.
qzlist<uint32_t> customgraphics_BuildGridIndicesTwoSided(int32_t rows, int32_t columns);
