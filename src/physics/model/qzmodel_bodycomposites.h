#pragma once
#include "physics/model/qzmodel_composites.h"

// The loader's composite builders over the real classes: linear and multibody joints, body systems, chains,
// fuselages, wings, wheels and swimmer hulls. Stateless, so one instance serves every model; the program
// installs it with qzmodel_composites::Set before models are loaded. Loading thread only.
class qzmodel_bodycomposites final : public qzmodel_composites
{
public:
    void GetJointBodies(qzuniverse* joint, qzuniverse*& body0, qzuniverse*& body1) const override;
    int32_t GetRigid(qzuniverse* joint) const override;
    void GetMultiJoint(qzuniverse* joint, qzmodel_multijoint& settings) const override;
    void SetJointChain(qzuniverse* joint, int32_t index, qzuniverse* chain) const override;

    qzuniverse* CreateBodySystem() const override;
    // False also for a body that is not a rigid body, which a body system cannot carry.
    bool AddBodySystemMember(qzuniverse* system, qzuniverse* body) const override;
    void GetBodySystemTotals(qzuniverse* system, double& mass, qzvector3d& position,
                             qzmatrix3d& inertia) const override;

    qzuniverse* CreateMultibody(qzuniverse* root, int32_t bodyCount) const override;
    void SetMultibodyJoint(qzuniverse* chain, const qzmodel_chainjoint& joint) const override;
    void FinishMultibody(qzuniverse* chain) const override;

    void GetFuselage(qzuniverse* fuselage, qzmodel_fuselagestations& stations) const override;
    void GetWing(qzuniverse* wing, qzmodel_wingstations& stations) const override;
    void GetWheel(qzuniverse* wheel, qzmodel_wheelshape& shape) const override;
    qzuniverse* CreateHull(const qzstring& name, qzuniverse* body, const qzmodel_hullmesh& mesh) const override;
    void SetHullSplash(qzuniverse* hull, bool splash) const override;
};
