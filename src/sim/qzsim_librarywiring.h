#pragma once
#include "core/threads/qzmodule.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/qzscene_sceneryscene.h"
#include "xgl/geometry/qzxgl_weldvertices.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexture_groundimage.h"

// What main wires between the libraries below the simulator, as the program does, for the life of the object;
// everything is put back at the end. For programs that start the simulator without the application: tools,
// tests and benchmarks.
struct qzsim_librarywiring
{
    qzsim_librarywiring()
    {
        // The application starts the process-wide services (timer, file chunk types, atmosphere) this way.
        qzmodule::InitAll();
        qzmodel_composites::Set(&composites);
        qzmodel_hullmesh::SetWelder(&qzxgl_WeldHullMesh);
        qzground::SetImageLoader(&qztexture_LoadGroundImage);
        qzgraphics_standardshaders::Set(&qzxglgeometry_AssignStandardShaders);
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzscene_modelservices::Set(&loader);
        qzscenery_scene::Set(&sceneryScene);
    }

    ~qzsim_librarywiring()
    {
        qzscenery_scene::Set(nullptr);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
        qzgraphics_standardshaders::Set(nullptr);
        qzground::SetImageLoader(nullptr);
        qzmodel_hullmesh::SetWelder(nullptr);
        qzmodel_composites::Set(nullptr);
        qzmodule::ShutdownAll();
    }

    qzsim_librarywiring(const qzsim_librarywiring&) = delete;
    qzsim_librarywiring& operator=(const qzsim_librarywiring&) = delete;

    qzmodel_bodycomposites composites;
    qzscene_loaderservices services;
    qzscene_modelloader loader;
    qzscene_sceneryscene sceneryScene;
};
