#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class qzcontactsolver_capsule;
class rigidbody;

// A capsule (the segment R0 to R1 swept by Radius) fixed to a rigid body that touches the static scenery: a
// spring-damper along each contact's normal and, across it, a viscous drag of a tenth of the damping; no Coulomb
// friction. It takes no part in the contacts between models. Owned by its model; compute thread during the
// physics step.
class collisioncapsule : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(collisioncapsule, qzuniverse, "collisioncapsule");

    collisioncapsule();
    ~collisioncapsule() override;

    static qztype& GetType() { return qztype::Get<collisioncapsule>(); }

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body: one error line, then inert
    void ClearContacts() override;
    bool GetContactRecord(qzcontactsolver** record) override; // always true; refreshes placement, K and D
    void CollideStatic(double timeSpan) override;             // gathers the scenery near the capsule's path

    // Properties as a definition sets them, for capsules made outside a definition.
    void SetShape(double k, double d, const qzvector3d& r0, const qzvector3d& r1, double radius);

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    qzcontactsolver_capsule* GetCapsuleRecord() const { return m_ContactRecord; } // owned

    const qzvector3d& GetEndA() const { return m_EndA; }

    const qzvector3d& GetEndB() const { return m_EndB; }

private:
    void SyncContactConstants();

    double m_K = 0.0;                                   // N/m
    double m_D = 0.0;                                   // N s/m
    rigidbody* m_Body = nullptr;                        // not owned
    qzvector3d m_R0;                                    // m, first end, model coordinates
    qzvector3d m_R1;                                    // m, second end, model coordinates
    double m_Radius = 0.0;                              // m
    qzcontactsolver_capsule* m_ContactRecord = nullptr; // owned
    qzvector3d m_EndA;                                  // m, body frame
    qzvector3d m_EndB;                                  // m, body frame
    bool m_Inert = false;                               // no Body: no contacts, no forces
};
