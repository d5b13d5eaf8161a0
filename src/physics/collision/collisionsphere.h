#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzcontactlist;
class qzcontactsolver_sphere;
class rigidbody;

// A sphere fixed to a rigid body that touches the static scenery and the spheres and mesh hulls of other models.
// Each contact is a spring-damper along its normal with sliding, rolling and spin friction that grow with the
// spring force; the contacts of one list share the load by equal weights. The force of a contact with another
// model goes to this body and, opposite, to the partner's, so a pair is resolved by the sphere alone. A sphere
// pressed deeper than MaxIntersection breaks and stays inert until the model is placed again.
// Owned by its model; compute thread during the physics step.
class collisionsphere : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(collisionsphere, qzuniverse, "collisionsphere");

    collisionsphere();
    ~collisionsphere() override;

    static qztype& GetType() { return qztype::Get<collisionsphere>(); }

    static constexpr double kBreakTestOff = 100000.0; // MaxIntersection from here on never breaks the sphere

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body: one error line, then inert
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // mends a broken sphere
    void ClearContacts() override;
    // Always true; refreshes the record's placement, K and D. A broken or inert sphere hands out no record, so
    // the pairing leaves it out.
    bool GetContactRecord(qzcontactsolver** record) override;
    void CollideStatic(double timeSpan) override; // gathers the scenery near the sphere's path

    // Properties as a definition sets them, for spheres made outside a definition.
    void SetShape(double k, double d, const qzvector3d& r0, double radius);
    void SetFriction(double dynamic, double rolling, double rotating);

    void SetMaxIntersection(double limit) { m_MaxIntersection = limit; }

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    qzcontactsolver_sphere* GetSphereRecord() const { return m_ContactRecord; } // owned

    const qzvector3d& GetCentre() const { return m_Centre; }

    bool IsBroken() const { return m_Broken; }

    // Set while the record holds a contact of the last evaluation (the scenery's or another model's).
    bool GetContactFlag() const { return m_ContactFlag != 0; }

private:
    // The forces of one list's contacts; false when the sphere broke.
    bool ResolveList(const qzcontactlist& list);

    double m_K = 0.0;                                  // N/m
    double m_D = 0.0;                                  // N s/m
    rigidbody* m_Body = nullptr;                       // not owned
    qzvector3d m_R0;                                   // m, centre, model coordinates
    double m_Radius = 0.0;                             // m
    double m_DynamicFriction = 0.5;                    // sliding, per N of spring force (fast sliding: a tenth)
    double m_RollingFriction = 0.01;                   // N per N of spring force and m/s of tangential speed
    double m_RotatingFriction = 0.1;                   // spin, per N m of spring force times Radius
    double m_MaxIntersection = 1000000.0;              // m of penetration that breaks the sphere
    qzcontactsolver_sphere* m_ContactRecord = nullptr; // owned
    qzvector3d m_Centre;                               // m, body frame
    bool m_Broken = false;                             // set by the break test, cleared by Place
    bool m_Inert = false;                              // no Body: no contacts, no forces
    uint8_t m_ContactFlag = 0;                         // a byte, as the detectors that read it keep it
};
