#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"

#include <cstdint>

class qzmodel;
struct qzmatrix3d;
struct qzsim_groundmodel;

// One camera that a model's definition provides, placed for the present frame.
struct qzsim_modelcamera
{
    uint64_t key = 0;          // which camera of the model
    uint64_t tag = 0;          // the definition's second word
    bool close_view = false;   // a cockpit camera
    qzvector3d position;       // m, world: the camera's point
    qzquaterniond orientation; // the camera frame in the world
    qzvector3d offset;         // m, camera frame
    qzvector3d reference_forward{1.0, 0.0, 0.0};
    qzvector3d reference_up{0.0, 0.0, 1.0};
    qzvector3d initial_forward{1.0, 0.0, 0.0};
};

// What a pilot's views need of a model placed in the scene: its motion, size, cameras and visibility. The
// scene's model record implements it; tests put in their own. Render thread only.
class qzsim_followedmodel
{
public:
    virtual ~qzsim_followedmodel() = default;

    virtual qzvector3d GetPosition() const = 0; // m, world
    virtual qzvector3d GetVelocity() const = 0; // m/s
    virtual qzvector3d GetMotion() const = 0;   // m/s: the motion kept after the velocity
    virtual qzquaterniond GetOrientation() const = 0;

    virtual qzvector3d GetAngularRate() const { return qzvector3d{}; } // rad/s, world

    virtual double GetReach() const = 0;        // m from the origin to the farthest corner of its bounds
    virtual double GetMaximumSpeed() const = 0; // m/s, the model's MaximumSpeed
    virtual int32_t GetFlags() const = 0;       // the model information's kind flags
    virtual void CollectCameras(qzlist<qzsim_modelcamera>& cameras) const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual qzmodel* GetModel() = 0; // the simulated model, null when it is only shown

    // Placement by the pilot (start positions, resets, throws). The defaults suit a model that is only shown.
    virtual double GetMinimumSpeed() const { return 0.0; } // m/s, the model's MinimumSpeed

    virtual double GetSize() const { return 0.0; } // m, half the diagonal of its visual bounds

    // What setting it down on the ground needs: name, position, sizes and contact points.
    virtual void GetGroundModel(qzsim_groundmodel&) const {}

    // Current and previous position and orientation; the crash kind and the water-splash flag are cleared.
    virtual void SetPlacement(const qzvector3d&, const qzmatrix3d&) {}

    // Sends the model's state with the scene time and the wall time and marks it reset for this frame.
    virtual void SendResetState() {}

    // Sends the model's state now, unmarked, so that what its components report (its cameras) is there before
    // its first frame.
    virtual void SendState() {}

    virtual void SetVelocities(const qzvector3d& /*linear*/, const qzvector3d& /*angular*/) {}

    // Whether the physics steps it; a model held by a mouse drag stands still.
    virtual void SetPhysicsActive(bool) {}

    virtual int32_t GetCrashState() const { return 0; } // 0: not crashed

    // The model reports touching the ground.
    virtual bool HasGroundContact() const { return false; }

    // Held by the hand launcher, its launch not started yet.
    virtual bool IsWaitingInLauncher() const { return false; }

    // What the flight information shows: the model's name, and its engines' rotational speeds (rad/s) in model
    // order (none without engines).
    virtual qzstring GetDisplayName() const { return qzstring(); }

    virtual void GetEngineSpeeds(qzlist<double>& speeds) const { speeds.Clear(); }
};
