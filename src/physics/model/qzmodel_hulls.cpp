/*
 * Gives the fuselages, wings and wheels of a model a hull component each, built from their own
 * stations or shape. A component is sorted by class, its shape is read through qzmodel_composites,
 * qzmodel_hullmesh turns the shape into a mesh, and the hull made from that mesh joins the
 * component list. A component whose mesh or hull cannot be made is passed over and the rest go on.
 */
#include "core/sys/qzsysdebug.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_hullmesh.h"

void qzmodel::CreateHulls()
{
    const qzmodel_composites* classes = qzmodel_composites::Get();
    // Fixed before the loop, because each hull is appended to the same list and must not be
    // visited as a source.
    const uint64_t sources = m_Components.count;
    qzmodel_hullmesh mesh;
    for (uint64_t c = 0; c < sources; ++c)
    {
        qzuniverse* source = m_Components.data[c];
        const bool fuselage = qzuniverse_As<qzmodel_class::aerofuselage>(source) != nullptr;
        const bool wing = !fuselage && qzuniverse_As<qzmodel_class::aerowing>(source) != nullptr;
        const bool wheel = !fuselage && !wing && qzuniverse_As<qzmodel_class::wheelhull>(source) != nullptr;
        if (!fuselage && !wing && !wheel)
        {
            continue;
        }
        // Tested only once a component needs a hull, so a model without such parts logs nothing.
        if (classes == nullptr)
        {
            qzsysdebug::Debug(true, "qzmodelmanager", "(no hull classes for '%s')\n", source->GetName());
            return;
        }
        qzuniverse* body = nullptr;
        bool built = false;
        bool splash = false;
        if (fuselage)
        {
            qzmodel_fuselagestations stations;
            classes->GetFuselage(source, stations);
            body = stations.body;
            // A fuselage with a swimmer gets no hull: built stays false and the mesh is not even
            // tried.
            built = !stations.hasSwimmer && mesh.BuildFuselage(stations);
        }
        else if (wing)
        {
            qzmodel_wingstations stations;
            classes->GetWing(source, stations);
            body = stations.body;
            splash = !stations.noSplash;
            built = mesh.BuildWing(stations);
        }
        else
        {
            qzmodel_wheelshape shape;
            classes->GetWheel(source, shape);
            body = shape.body;
            built = mesh.BuildWheel(shape);
        }
        if (!built)
        {
            continue;
        }
        qzstring name = source->GetName();
        name.AppendChars(4, "Hull");
        qzuniverse* hull = classes->CreateHull(name, body, mesh);
        if (hull == nullptr)
        {
            qzsysdebug::Debug(true, "qzmodelmanager", "(hull '%s' could not be made)\n", name);
            continue;
        }
        if (wing)
        {
            classes->SetHullSplash(hull, splash);
        }
        // The mark keeps the hull out of a saved definition; it is made again at the next load.
        hull->SetAutoCreated(true);
        hull->Initialise();
        hull->RegisterMessages(*this);
        hull->SetTelemetry(m_Telemetry);
        hull->SetAirData(m_AirData);
        if (m_Components.PushBack(hull) == nullptr)
        {
            delete hull;
        }
    }
}
