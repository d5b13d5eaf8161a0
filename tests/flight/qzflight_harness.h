#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstringhash.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/visual/qzxglscene_base.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A scripted transmitter: each named function holds the value last set (0 until then). A handful of functions, asked
// for every sub-step: a short flat table is cheaper than a tree, and the benchmark times it with the physics.
class qzflight_controller : public qzcontrollerinterface
{
public:
    void Set(const char* name, float value)
    {
        const uint64_t hash = qzstringhash::FromBytes(name, std::strlen(name)).value;
        for (function_value& entry : m_Values)
        {
            if (entry.hash == hash)
            {
                entry.value = value;
                return;
            }
        }
        m_Values.push_back({hash, value});
    }

    float GetFunctionValue(uint64_t functionHash) const override
    {
        for (const function_value& entry : m_Values)
        {
            if (entry.hash == functionHash)
            {
                return entry.value;
            }
        }
        return 0.0f;
    }

private:
    struct function_value
    {
        uint64_t hash;
        float value;
    };

    std::vector<function_value> m_Values;
};

// The model loader's services without renderer or sound: mesh files are read with their collision meshes and
// drawn patches but no textures, so that components taking a Geometry get their meshes; nothing is merged or shared.
class qzflight_services : public qzmodel_services
{
public:
    int32_t LoadGeometry(const qzstring& path, const void*, qzxglscene_base& scene) const override
    {
        auto* full = dynamic_cast<qzxglscene*>(&scene);
        if (full == nullptr)
        {
            return -2;
        }
        const uint64_t before = full->geometries.count;
        const int32_t status =
            qzxgl_LoadGeometry(qzstring_path::ConstructFromString(path), nullptr, false, nullptr, *full);
        return status == 1 ? int32_t(full->geometries.count - before) : status;
    }

    uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const override
    {
        uint64_t patches = 0;
        for (const qzxglgeometry_base* base : geometries)
        {
            if (const auto* geometry = dynamic_cast<const qzxglgeometry*>(base))
            {
                patches += geometry->patch_list.count;
            }
        }
        return patches;
    }

    bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>&, qzxglscene_base&) const override { return false; }

    void ShareMeshData(const qzlist<qzxglgeometry_base*>&) const override {}

    qzsoundinstance* LoadSound(const qzstring&, const qzstring&, const qzstring&, bool) const override
    {
        return nullptr;
    }

    void DeleteSound(qzsoundinstance*) const override {}
};

// One model flown without window, renderer or sound: loaded with its mesh and completed by the model loader, placed
// over a flat static ground (z = 0), under water when asked, in the standard atmosphere without wind, driven by a
// scripted controller and stepped with the simulator's rule: a frame of span d runs c = 1 + floor(d / 0.0007) base
// steps (at most 57) of four integrator sub-steps each. Further models (a launcher, a tow plane) join the same
// integration, as the scene's physics group steps its models together, and are linked to the first across models as the
// simulator's launch aids link them.
class qzflight_harness
{
public:
    static constexpr double kMaxBaseStep = 0.0007; // s
    static constexpr int32_t kSubStepsPerBase = 4;
    static constexpr int32_t kMaxBaseSteps = 57;

    // The flat ground at groundHeight (m); a lake's bottom lies below its water.
    explicit qzflight_harness(double groundHeight = 0.0)
    {
        qzatmosphere::FillTables();
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&m_Services);
        // As the program does: the loader merges rigid joints and chains with these classes.
        qzmodel_composites::Set(&m_Composites);
        m_Ground.Add(Plane(groundHeight));
    }

    qzflight_harness(const qzflight_harness&) = delete;
    qzflight_harness& operator=(const qzflight_harness&) = delete;

    ~qzflight_harness()
    {
        // The joined models hold references into the first one: they go first.
        for (std::unique_ptr<qzmodel>& other : m_Others)
        {
            other->Clear();
        }
        model.Clear();
        qzmodel_composites::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
        qzsimenvironment::SetSceneryWater(false, 0.0);
    }

    // Water over the flat ground at the level (m) until the harness goes.
    static void SetWater(double level) { qzsimenvironment::SetSceneryWater(true, level); }

    // Loads folder/name.{qzb,qzd,qzc} through the model loader, its mesh without textures, and completes it; false
    // when the loader refused the files.
    bool Load(const std::string& folder, const std::string& name)
    {
        const std::string base = folder + "/" + name;
        return LoadFiles(base + ".qzb", base + ".qzd");
    }

    // The same for a geometry and a definition in different folders, as the aircraft picker loads a modified
    // configuration over its model's geometry.
    bool LoadFiles(const std::string& geometryPath, const std::string& definitionPath)
    {
        const qzstring geometry = Text(geometryPath);
        const qzstring definition = Text(definitionPath);
        if (!qzmodelmanager::LoadModel(model, 0, geometry, definition, nullptr, 1.0, 1.0, 1.0, false, false, qzstring(),
                                       false) ||
            model.GetComponents().GetCount() == 0)
        {
            return false;
        }
        model.FinishLoading(false);
        Join(model);
        return qzmodel_AssignController(model, &controller, 0);
    }

    // Loads another model (model number 1, 2, ...) into the same integration; null when the loader refused it. It
    // stays where its definition puts it until the caller places it (qzmodel::Reset).
    qzmodel* AddModel(const std::string& folder, const std::string& name) { return AddModel(folder, name, name); }

    // The same for a configuration (folder/configuration.qzd) of a shared geometry (folder/geometry.qzb), such as
    // a contest object without a receiver.
    qzmodel* AddModel(const std::string& folder, const std::string& geometry, const std::string& configuration)
    {
        auto other = std::make_unique<qzmodel>();
        const std::string base = folder + "/" + configuration;
        if (!qzmodelmanager::LoadModel(*other, int32_t(m_Others.size() + 1), Text(folder + "/" + geometry + ".qzb"),
                                       Text(base + ".qzd"), nullptr, 1.0, 1.0, 1.0, false, false, qzstring(), false) ||
            other->GetComponents().GetCount() == 0)
        {
            return nullptr;
        }
        other->FinishLoading(false);
        Join(*other);
        m_Others.push_back(std::move(other));
        return m_Others.back().get();
    }

    // Joins a loose component (a test's observer) to the integration after every model's components, so that its
    // Compute sees their forces of the same evaluation. Not owned.
    void AddObserver(qzuniverse& observer)
    {
        m_Observers.PushBack(&observer);
        Rejoin();
    }

    // Puts the model at position, nose along +x pitched up by pitch (rad), moving at speed along a path climbing
    // at pathAngle (rad; negative descends).
    void Place(const qzvector3d& position, double pitch, double speed, double pathAngle = 0.0)
    {
        const qzmatrix3d rotation = qzmatrix3d::FromAxisAngle(-pitch, {0.0, 1.0, 0.0});
        model.Reset(position, rotation);
        const qzvector3d forward = {std::cos(pathAngle) * speed, 0.0, std::sin(pathAngle) * speed};
        model.SetVelocity(forward, {});
        m_Time = 0.0;
    }

    // One frame of span d. As in the program, a long frame runs at most kMaxBaseSteps base steps of kMaxBaseStep:
    // the simulation slows down rather than take longer steps.
    void Frame(double d)
    {
        int32_t c = 1 + int32_t(std::floor(d / kMaxBaseStep));
        if (c > kMaxBaseSteps)
        {
            c = kMaxBaseSteps;
            d = c * kMaxBaseStep;
        }
        const int32_t count = c * kSubStepsPerBase;
        const double h = d / count;
        for (qzuniverse* component : m_Components)
        {
            component->CollideStatic(d);
        }
        qzuniverse_GetStates(m_Components, m_Y.data());
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, m_Time, h, count,
                                  int32_t(m_Y.size()), m_Y.data(), nullptr, nullptr, &m_Components, nullptr,
                                  m_Work.data(), nullptr, m_Kinds.data(), 15);
        m_Time += d;
        for (qzuniverse* component : m_Components)
        {
            component->EndStep();
        }
    }

    // Frames of span d for the given simulated time.
    void Fly(double seconds, double d = 1.0 / 60.0)
    {
        const int frames = int(std::lround(seconds / d));
        for (int i = 0; i < frames; ++i)
        {
            Frame(d);
        }
    }

    template <typename C> C* Find(const char* name) const
    {
        return qzuniverse_As<C>(model.FindComponent(qzstring::ConstructFromChars(1024, name)));
    }

    rigidbody& Body() const { return *Find<rigidbody>("Fuselage"); }

    // Angular velocity in the body frame: x roll (right wing down positive about the forward axis), y pitch, z yaw.
    qzvector3d BodyRates() const
    {
        return qzbodymath_MultiplyTransposed(Body().GetAxes(), Body().GetAngularVelocity());
    }

    // Every continuous state, for comparing runs.
    std::vector<double> States()
    {
        qzuniverse_GetStates(m_Components, m_Y.data());
        return m_Y;
    }

    double GetTime() const { return m_Time; }

    static qzstring Text(const std::string& text) { return qzstring::ConstructFromChars(text.size(), text.c_str()); }

    static qzstring_path Path(const std::string& path)
    {
        return qzstring_path::ConstructFromChars(path.size(), path.c_str());
    }

    qzmodel model;
    qzflight_controller controller;

private:
    // Appends the model's components to the integration (before the observers) and sizes its buffers anew.
    void Join(qzmodel& joined)
    {
        for (qzuniverse* component : joined.GetComponents())
        {
            m_Models.PushBack(component);
        }
        Rejoin();
    }

    void Rejoin()
    {
        m_Components.Clear();
        for (qzuniverse* component : m_Models)
        {
            m_Components.PushBack(component);
        }
        for (qzuniverse* component : m_Observers)
        {
            m_Components.PushBack(component);
        }
        const int32_t n = qzuniverse_AssignStateOffsets(m_Components);
        m_Kinds.assign(size_t(n), 0);
        m_Y.assign(size_t(n), 0.0);
        m_Work.assign(size_t(n) * 4 + 16, 0.0);
        qzuniverse_DescribeStates(m_Components, m_Kinds.data());
    }

    static std::vector<qzcollision_worldtriangle> Plane(double z)
    {
        const double half = 2000.0;
        const qzvector3d a = {-half, -half, z};
        const qzvector3d b = {half, -half, z};
        const qzvector3d c = {half, half, z};
        const qzvector3d d = {-half, half, z};
        return {{a, b, c, 32}, {a, c, d, 32}};
    }

    qzflight_services m_Services;
    qzmodel_bodycomposites m_Composites;
    contact_world m_Ground;
    std::vector<std::unique_ptr<qzmodel>> m_Others;
    qzlist<qzuniverse*> m_Models;    // every model's components, in the order joined
    qzlist<qzuniverse*> m_Observers; // not owned
    qzlist<qzuniverse*> m_Components;
    std::vector<int32_t> m_Kinds;
    std::vector<double> m_Y;
    std::vector<double> m_Work;
    double m_Time = 0.0;
};
