#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qzstring;
class qzuniverse;
class qzmodel_hullmesh;

// The settings of one multibody joint that the chain builder reads.
struct qzmodel_multijoint
{
    qzvector3d axis;     // model frame
    qzvector3d position; // m, the joint point, model frame
    int32_t type = 0;
    double kp = 0.0;
    double kd = 0.0;
    double zeroPosition = 0.0;
    double initialVelocity = 0.0;
};

// One joint of a chain as the chain builder hands it over: the joint's place in the chain, the body it
// places, its frames and settings, and the rotation of the parent's frame relative to the child's.
struct qzmodel_chainjoint
{
    qzuniverse* joint = nullptr;
    qzuniverse* body = nullptr; // chain body number child
    int32_t type = 0;
    int32_t parent = 0; // chain body numbers
    int32_t child = 0;
    qzvector3d axis;        // child frame
    qzvector3d parentPoint; // m, parent frame
    qzvector3d childPoint;  // m, child frame
    double zeroPosition = 0.0;
    double initialVelocity = 0.0;
    double kp = 0.0;
    double kd = 0.0;
    qzmatrix3d relativeRotation; // parent to child frame at the load pose: inverse of the child's × parent's
};

// Station lists of a fuselage, one value per station; not owned.
struct qzmodel_fuselagestations
{
    qzuniverse* body = nullptr;
    int32_t count = 0;
    const double* x = nullptr; // m
    const double* y = nullptr;
    const double* z = nullptr;
    const double* width = nullptr;
    const double* height = nullptr;
    bool hasSwimmer = false;
};

// Station lists of a wing, one value per station; not owned.
struct qzmodel_wingstations
{
    qzuniverse* body = nullptr;
    int32_t count = 0;
    const double* y = nullptr;  // m
    const double* le = nullptr; // m, leading edge along x
    const double* te = nullptr; // m, trailing edge along x
    const double* z = nullptr;  // m
    bool noSplash = false;
};

// Shape of a wheel.
struct qzmodel_wheelshape
{
    qzuniverse* body = nullptr;
    double radius = 0.5; // m
    qzvector3d r0;       // m, wheel centre
};

// What the loader's composite builders (body systems, multibody chains, automatic hulls) need of the
// joint, body-system, chain, fuselage, wing, wheel and swimmer classes, which live with the body and
// aerodynamics code. The program installs one implementation before models are completed; without one the
// builders log an error line and build nothing. The builders pick the components by their class names;
// these operations only read and make them. Loading thread only.
class qzmodel_composites
{
public:
    virtual ~qzmodel_composites() = default;

    // The installed implementation, or null; not owned. Installing replaces the previous one.
    static const qzmodel_composites* Get();
    static void Set(const qzmodel_composites* composites);

    // Body0 and Body1 of a linear or multibody joint (null when unset).
    virtual void GetJointBodies(qzuniverse* joint, qzuniverse*& body0, qzuniverse*& body1) const = 0;
    // The Rigid setting of a linear joint; non-zero merges its bodies.
    virtual int32_t GetRigid(qzuniverse* joint) const = 0;
    virtual void GetMultiJoint(qzuniverse* joint, qzmodel_multijoint& settings) const = 0;
    // Writes the joint's index in its chain (0: not placed) and its chain.
    virtual void SetJointChain(qzuniverse* joint, int32_t index, qzuniverse* chain) const = 0;

    // A new, empty body system owned by the caller; null when memory ran out.
    virtual qzuniverse* CreateBodySystem() const = 0;
    // False when the system is full.
    virtual bool AddBodySystemMember(qzuniverse* system, qzuniverse* body) const = 0;
    // After Initialise: total mass (kg), centre (m) and inertia (kg m²).
    virtual void GetBodySystemTotals(qzuniverse* system, double& mass, qzvector3d& position,
                                     qzmatrix3d& inertia) const = 0;

    // A new chain rooted at the body, for that many bodies, owned by the caller; null when memory ran out.
    virtual qzuniverse* CreateMultibody(qzuniverse* root, int32_t bodyCount) const = 0;
    // Makes joint.body chain body joint.child, sets up its joint and stores the joint and the relative rotation.
    virtual void SetMultibodyJoint(qzuniverse* chain, const qzmodel_chainjoint& joint) const = 0;
    // After the last joint: joint states from the stored values, then one kinematics pass.
    virtual void FinishMultibody(qzuniverse* chain) const = 0;

    virtual void GetFuselage(qzuniverse* fuselage, qzmodel_fuselagestations& stations) const = 0;
    virtual void GetWing(qzuniverse* wing, qzmodel_wingstations& stations) const = 0;
    virtual void GetWheel(qzuniverse* wheel, qzmodel_wheelshape& shape) const = 0;
    // A new swimmer with its own defaults, then the name, the body and the hull welded from the mesh (equal
    // vertices merged); owned by the caller; null when memory ran out.
    virtual qzuniverse* CreateHull(const qzstring& name, qzuniverse* body, const qzmodel_hullmesh& mesh) const = 0;
    // Whether the hull reports splashes to the telemetry; wing hulls only, others keep the swimmer's default.
    virtual void SetHullSplash(qzuniverse* hull, bool splash) const = 0;
};
