#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

class qzcamera;
class qzmodel;
class qzrenderer_mesh;
class qzxglgeometry;
class qzxglgeometry_base;
struct qzcamera_insideview;
struct qzgraphics_drawrequest;
struct qzvector3d;

// One message handed to a visual node by its model's message delivery.
struct qzgraphics_message
{
    uint32_t id = 0;
    const void* payload = nullptr;
    uint32_t size = 0; // bytes
};

// A node's answer whether the scene replaces the list selector of its draw entries this frame.
struct qzgraphics_drawlistoverride
{
    uint8_t value = 0;
    uint8_t apply = 0; // non-zero: value becomes the selector
};

// Base of the visual nodes of a model (not a component): a named node drawing geometries of the model's
// geometry scene, created by class name from the graphics section of a definition. The virtual operations are
// declared in the order in which the loader and the scene learn of them; node types of the graphics library
// override what they need. Owned by its model; loading thread, then the scene's per-frame code (no locks).
class qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzgraphics, void, "qzgraphics");

    qzgraphics() = default;
    qzgraphics(const qzgraphics&) = delete;
    qzgraphics& operator=(const qzgraphics&) = delete;

    static qztype& GetType() { return qztype::Get<qzgraphics>(); }

    virtual qztype& GetObjectType() const;
    virtual ~qzgraphics(); // never frees the geometries: the model's geometry scene owns them
    // A geometry the node builds itself; none here.
    virtual qzxglgeometry* GetCustomGeometry();
    // The mesh the node's billboards draw; none here.
    virtual qzrenderer_mesh* GetBillboardMesh();
    // True when the custom geometry's vertices changed and must be uploaded again.
    virtual bool UpdateCustomGeometry();
    // True replaces the geometry's bounds by this sphere; the outputs are left alone on false.
    virtual bool GetBoundingSphere(qzvector3d& centre, double& radius);
    // Whether the node takes the message's id; it must answer alike on every delivery. The base takes none.
    virtual bool HandleMessage(const qzgraphics_message& message);
    // The ShowInside test; the geometry is not looked at here.
    virtual bool IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview& camera);
    virtual qzgraphics_drawlistoverride GetDrawListOverride();
    // Appends the node's geometries in order.
    virtual void CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const;
    virtual bool HandleValue(uint32_t id, double value);
    virtual void SpareHook11();
    virtual void SpareHook12();
    // Once, when the model enters the scene; modelFolder ends in a separator.
    virtual void SetUp(const qzstring& modelFolder);
    // Once, after scaling and linking.
    virtual void AfterLoading();
    // m added to the view depth of the geometry's draw items when they are sorted.
    virtual double GetDepthOffset(const qzxglgeometry_base* geometry);
    // First call on the node each frame.
    virtual void PrepareView(const qzcamera& camera);
    virtual void UpdateTransform();
    // False skips the draw.
    virtual bool BeforeDraw(const qzgraphics_drawrequest& request);
    // One kind-0 draw entry per geometry, in list order.
    virtual void RegisterGeometryUsers(qzmodel& model);
    // atLoad: 1 from the loader, 0 from the definition writer.
    virtual void ApplyScale(double sizeFactor, int32_t atLoad);
    virtual qzstring GetText();

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

    qzlist<qzxglgeometry_base*>& GetGeometries() { return m_Geometries; }

    const qzlist<qzxglgeometry_base*>& GetGeometries() const { return m_Geometries; }

    qzlist<qzstring>& GetShowInside() { return m_ShowInside; }

    const qzmatrix4d& GetTransform() const { return m_Transform; }

    bool IsAutoCreated() const { return m_AutoCreated; }

    void SetAutoCreated(bool autoCreated) { m_AutoCreated = autoCreated; }

protected:
    qzmatrix4d m_Transform;      // model coordinates; node types that move their geometries write it
    qzmatrix4d m_LocalTransform; // for node types placed relative to another transform; unread here

private:
    qzlist<qzxglgeometry_base*> m_Geometries; // not owned; GeometryList
    qzstring m_Name;
    qzlist<qzstring> m_ShowInside;   // names limiting drawing in inside views
    qzlist<uint64_t> m_InsideHashes; // of m_ShowInside, made on the first inside frame and never refreshed
    bool m_AutoCreated = false;      // made by the loader; left out when the definition is written
};

// Scales each geometry by s about the model's origin, its own placement included, into its vertex data and
// collision mesh; each geometry's matrix becomes the identity.
void qzgraphics_ScaleGeometryList(const qzlist<qzxglgeometry_base*>& geometries, double s);
