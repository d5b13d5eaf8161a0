/*
 * Gives a visual node its neutral behaviour, so a node type that overrides nothing still gets its
 * listed geometries drawn. RegisterGeometryUsers turns the list into draw entries that point back
 * to the node, BeforeDraw lets each draw pass, and IsGeometryVisible filters by camera name in
 * inside views. The other hooks answer null, false, zero or empty, or do nothing.
 */
#include "physics/visual/qzgraphics.h"

#include "core/qzcamera_insideview.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmember_geometry_list.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzxglgeometry_base.h"

void qzgraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qzgraphics::m_Name));
    type.AddMember(qzmember_DeclareGeometryList("GeometryList", &qzgraphics::m_Geometries));
    type.AddMember(qzmember_Declare("ShowInside", &qzgraphics::m_ShowInside));
}

QZ_REGISTER_TYPE(qzgraphics);

qztype& qzgraphics::GetObjectType() const
{
    return GetType();
}

qzgraphics::~qzgraphics() = default;

qzxglgeometry* qzgraphics::GetCustomGeometry()
{
    return nullptr;
}

qzrenderer_mesh* qzgraphics::GetBillboardMesh()
{
    return nullptr;
}

bool qzgraphics::UpdateCustomGeometry()
{
    return false;
}

bool qzgraphics::GetBoundingSphere(qzvector3d&, double&)
{
    return false;
}

bool qzgraphics::HandleMessage(const qzgraphics_message&)
{
    return false;
}

bool qzgraphics::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview& camera)
{
    // An empty ShowInside list means no limit, and a camera outside is not tested against the
    // names at all.
    if (m_ShowInside.IsEmpty() || !camera.inside)
    {
        return true;
    }
    // Names edited after this point no longer count: the hashes are made once.
    if (m_InsideHashes.IsEmpty())
    {
        for (const qzstring& name : m_ShowInside)
        {
            m_InsideHashes.PushBack(qzstringhash::FromString(name).value);
        }
    }
    for (uint64_t hash : m_InsideHashes)
    {
        if (hash == camera.name_hash)
        {
            return true;
        }
    }
    // The camera's name is not listed, so the node stays hidden in this inside view.
    return false;
}

qzgraphics_drawlistoverride qzgraphics::GetDrawListOverride()
{
    return {};
}

void qzgraphics::CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const
{
    for (qzxglgeometry_base* geometry : m_Geometries)
    {
        geometries.PushBack(geometry);
    }
}

bool qzgraphics::HandleValue(uint32_t, double)
{
    return false;
}

void qzgraphics::SpareHook11()
{
}

void qzgraphics::SpareHook12()
{
}

void qzgraphics::SetUp(const qzstring&)
{
}

void qzgraphics::AfterLoading()
{
}

double qzgraphics::GetDepthOffset(const qzxglgeometry_base*)
{
    return 0.0;
}

void qzgraphics::PrepareView(const qzcamera&)
{
}

void qzgraphics::UpdateTransform()
{
}

bool qzgraphics::BeforeDraw(const qzgraphics_drawrequest&)
{
    return true;
}

void qzgraphics::RegisterGeometryUsers(qzmodel& model)
{
    for (qzxglgeometry_base* geometry : m_Geometries)
    {
        qzmodel_drawentry entry;
        entry.node = this;
        entry.geometry = geometry;
        entry.kind = qzmodel_drawentry::kGeometry;
        model.GetDrawList().PushBack(entry);
    }
}

void qzgraphics::ApplyScale(double, int32_t)
{
}

qzstring qzgraphics::GetText()
{
    return qzstring();
}

void qzgraphics_ScaleGeometryList(const qzlist<qzxglgeometry_base*>& geometries, double s)
{
    qzmatrix4d scale;
    // Only the diagonal is set; the default matrix is the identity, so m[15] stays 1 and no
    // translation is added.
    scale.m[0] = s;
    scale.m[5] = s;
    scale.m[10] = s;
    for (qzxglgeometry_base* geometry : geometries)
    {
        if (geometry == nullptr)
        {
            continue;
        }
        // Scale on the left, so the geometry's own translation is scaled as well.
        qzmatrix4d product;
        qzmatrix4d::Multiply(scale, geometry->matrix, product);
        geometry->Transform(product);
        // The product already contains this placement, so keeping the matrix would apply it twice.
        // With s 0.5 and a translation of 4, a point at 1 is baked to 0.5 * (1 + 4) = 2.5 and must
        // stay there.
        geometry->matrix = qzmatrix4d();
    }
}
