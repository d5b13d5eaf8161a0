#pragma once
#include "core/qzmodule.h"
#include "graphics/qzgraphics_standardshaders.h"
#include "physics/collision/qzground.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "scene/qzscene_loaderservices.h"
#include "scene/qzscene_modelloader.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_standardshaders.h"
#include "xgl/qztexture_groundimage.h"
#include "xgl/qzxgl_weldvertices.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// What main wires between the libraries below the simulator, with a data folder (the committed one unless named)
// as the working folder, for one test; everything is put back at the end. Tests only.
struct qztest_programwiring
{
    explicit qztest_programwiring(const std::string& dataFolder = QZ_SOURCE_DIR "/data")
    {
        char start[4096];
        cwd = getcwd(start, sizeof(start)) != nullptr ? start : ".";
        entered = chdir(dataFolder.c_str()) == 0;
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

    ~qztest_programwiring()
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
        if (chdir(cwd.c_str()) != 0)
        {
            ADD_FAILURE() << "cannot return to " << cwd;
        }
    }

    qztest_programwiring(const qztest_programwiring&) = delete;
    qztest_programwiring& operator=(const qztest_programwiring&) = delete;

    std::string cwd;
    bool entered = false;
    qzmodel_bodycomposites composites;
    qzscene_loaderservices services;
    qzscene_modelloader loader;
    qzscene_sceneryscene sceneryScene;
};
