#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qztype.h"

#include <cstdint>

class qzxglgeometry_base;

// One message handed to a visual node by its model's message delivery.
struct qzgraphics_message
{
    uint32_t id = 0;
    const void* payload = nullptr;
    uint32_t size = 0; // bytes
};

// Base of the visual nodes of a model (not a component): a named node drawing geometries of the model's
// geometry scene, created by class name from the graphics section of a definition. Only what the model record
// and its loader use is here; the node types and the drawing hooks belong to the graphics library.
// Owned by its model; loading thread, then the scene's per-frame code.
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
    // Whether the node takes the message's id; the base takes none.
    virtual bool HandleMessage(const qzgraphics_message& message);
    // Appends the node's geometries in order.
    virtual void CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const;
    virtual void AfterLoading();
    // atLoad: 1 from the loader, 0 from the definition writer.
    virtual void ApplyScale(double sizeFactor, int32_t atLoad);

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

    qzlist<qzxglgeometry_base*>& GetGeometries() { return m_Geometries; }

    bool IsAutoCreated() const { return m_AutoCreated; }

    void SetAutoCreated(bool autoCreated) { m_AutoCreated = autoCreated; }

private:
    qzlist<qzxglgeometry_base*> m_Geometries; // not owned; backs GeometryList once geometry references exist
    qzstring m_Name;
    qzlist<qzstring> m_ShowInside; // names limiting drawing in inside views
    bool m_AutoCreated = false;    // made by the loader; left out when the definition is written
};
