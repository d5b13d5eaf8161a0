#include "physics/qzgraphics.h"

#include "core/qzmember_declare.h"

void qzgraphics::DeclareMembers(qztype& type)
{
    // TODO: "GeometryList" joins between these two once geometry references exist; until then a definition's
    // geometry lists are reported as unknown properties and the nodes draw nothing, which is harmless headless.
    type.AddMember(qzmember_Declare("Name", &qzgraphics::m_Name));
    type.AddMember(qzmember_Declare("ShowInside", &qzgraphics::m_ShowInside));
}

QZ_REGISTER_TYPE(qzgraphics);

qztype& qzgraphics::GetObjectType() const
{
    return GetType();
}

qzgraphics::~qzgraphics() = default;

bool qzgraphics::HandleMessage(const qzgraphics_message&)
{
    return false;
}

void qzgraphics::CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const
{
    for (qzxglgeometry_base* geometry : m_Geometries)
    {
        geometries.PushBack(geometry);
    }
}

void qzgraphics::AfterLoading()
{
}

void qzgraphics::ApplyScale(double, int32_t)
{
}
