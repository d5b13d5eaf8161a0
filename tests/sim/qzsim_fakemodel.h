/*
 * Provides a model with settable state, and a scene of such models, for tests of code that works
 * on models through the simulator's interface. Getters read public fields while setters write them
 * or count calls, so a test can prepare a state, run the code and read the outcome from the same
 * object. The scene makes its models reachable by id through the global lookup for as long as it
 * lives.
 */
#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "physics/model/qzmodel.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_players.h"

#include <map>
#include <vector>

// A model in the scene as the pilot sees it, with fields the tests set; and a scene of such models by id,
// installed as the simulator's lookup for the fixture's lifetime.
class qzsim_fakemodel : public qzsim_followedmodel
{
public:
    qzvector3d GetPosition() const override { return position; }

    qzvector3d GetVelocity() const override { return velocity; }

    // Does not follow velocity: the result is a default vector however the fields are set.
    qzvector3d GetMotion() const override { return {}; }

    qzquaterniond GetOrientation() const override { return orientation; }

    qzvector3d GetAngularRate() const override { return angularVelocity; }

    double GetReach() const override { return reach; }

    double GetMaximumSpeed() const override { return maximumSpeed; }

    int32_t GetFlags() const override { return flags; }

    void CollectCameras(qzlist<qzsim_modelcamera>& out) const override
    {
        // Appends without clearing, so entries already in the list stay, whereas GetEngineSpeeds
        // clears its list first.
        for (const qzsim_modelcamera& camera : cameras)
        {
            out.PushBack(camera);
        }
    }

    void SetVisible(bool isVisible) override { visible = isVisible; }

    qzmodel* GetModel() override { return &model; }

    double GetMinimumSpeed() const override { return minimumSpeed; }

    double GetSize() const override { return size; }

    void GetGroundModel(qzsim_groundmodel& out) const override
    {
        out.position = position;
        // Size and reach feed the ground model too, so setting them for GetSize or GetReach also
        // changes these values.
        out.half_diagonal = size;
        out.radius = reach;
        out.contact_points = contactPoints;
    }

    void SetPlacement(const qzvector3d& placedPosition, const qzmatrix3d& rotation) override
    {
        position = placedPosition;
        // Stored as a quaternion, so GetOrientation reports the placed rotation. The counter below
        // tells repeated placements from a single one.
        orientation = qzquaterniond::FromMatrix3d(rotation);
        ++placements;
    }

    // Counts the request and leaves position and velocities as they are.
    void SendResetState() override { ++resetStates; }

    void SetPhysicsActive(bool active) override { physicsActive = active; }

    int32_t GetCrashState() const override { return crashState; }

    bool IsWaitingInLauncher() const override { return waitingInLauncher; }

    bool HasGroundContact() const override { return groundContact; }

    void SetVelocities(const qzvector3d& linear, const qzvector3d& angular) override
    {
        velocity = linear;
        angularVelocity = angular;
    }

    qzstring GetDisplayName() const override { return displayName; }

    void GetEngineSpeeds(qzlist<double>& speeds) const override
    {
        speeds.Clear();
        for (const double speed : engineSpeeds)
        {
            speeds.PushBack(speed);
        }
    }

    qzvector3d position{0.0, 0.0, 50.0};
    qzvector3d velocity;
    qzquaterniond orientation;
    double reach = 1.0;
    double maximumSpeed = 0.0;
    double minimumSpeed = 0.0;
    double size = 0.0;
    qzvector3d angularVelocity;
    int32_t crashState = 0;
    bool groundContact = false;
    bool waitingInLauncher = false;
    bool physicsActive = true;
    qzlist<qzvector4d, 4> contactPoints;
    int placements = 0;
    int resetStates = 0;
    int32_t flags = 1;
    qzlist<qzsim_modelcamera> cameras;
    bool visible = true;
    qzmodel model;
    qzstring displayName;
    std::vector<double> engineSpeeds; // rad/s
};

class qzsim_fakescene
{
public:
    qzsim_fakescene()
    {
        // The lookup captures the address of this object, so a scene must stay in place and not be
        // copied while it is installed.
        qzsim::SetSceneModelLookup(
            [this](int32_t id) -> qzsim_followedmodel*
            {
                // Uses find because operator[] would create a model for an unknown id; such an id
                // gives null.
                const auto found = models.find(id);
                return found != models.end() ? &found->second : nullptr;
            });
    }

    // The body runs before the map is destroyed, so the lookup cannot reach models that are gone.
    ~qzsim_fakescene() { qzsim::SetSceneModelLookup(nullptr); }

    // Map nodes keep their address when others are added, so a pointer from the lookup holds until
    // its own model is erased.
    std::map<int32_t, qzsim_fakemodel> models;
};
