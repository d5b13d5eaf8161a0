#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcollision_bladebox.h"
#include "physics/model/qzuniverse.h"

class qzcontactlist;
struct qzcontact;
class qzcontactsolver_mesh;
class qzxglgeometry_base;
class rigidbody;

// A triangle mesh of the model's graphics fixed to a rigid body that pushes the body out of the static scenery:
// a spring-damper per touching vertex with kinetic friction, and two static-friction anchors that hold a model
// still on a slope until it slides. It can report a crash on contact and can damp a blade that strikes the
// ground or dips into water. Contacts with another model's sphere are resolved by the sphere.
// Owned by its model; compute thread during the physics step, loading thread before it.
class collisionhull : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(collisionhull, qzuniverse, "collisionhull");

    collisionhull() = default;
    ~collisionhull() override;

    static qztype& GetType() { return qztype::Get<collisionhull>(); }

    static constexpr double kTolerance = 0.2;         // m: vertices deeper than this give no contact
    static constexpr double kAnchorRelease = 0.1;     // m an anchored point may move before it lets go
    static constexpr double kAnchorSpeed = 0.02;      // m/s: slower contacts feed the anchors
    static constexpr double kBladeDamping = 10.0;     // 1/s, per mass and per summed inertia
    static constexpr double kBladeSpeedSquared = 4.0; // m²/s², above this a blade on the ground is damped
    static constexpr double kBladeSpinSquared = 40.0; // rad²/s²

    // The mesh record of a geometry's collision mesh in the body's frame where the body stands now; a geometry
    // without one gets it from its patches first. Null when the mesh stays empty. Shared with collisionblade.
    static qzcontactsolver_mesh* CreateRecord(qzxglgeometry_base& geometry, const rigidbody& body);

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // blade box into the body frame; anchors let go
    void ClearContacts() override;
    bool GetContactRecord(qzcontactsolver** record) override; // false without a record
    void AfterLoading() override;                             // builds the record from Geometry
    void CollideStatic(double timeSpan) override;
    void ShiftBodyOrigin(const qzvector3d& offset, rigidbody* body) override;

    // Properties as a definition sets them, for hulls made outside a definition.
    void SetContactConstants(double k, double d) { m_K = k, m_D = d; }

    void SetFriction(double staticFriction, double kinetic)
    {
        m_StaticFrictionCoefficient = staticFriction, m_KineticFrictionCoefficient = kinetic;
    }

    void SetBlade(bool blade) { m_Blade = blade; }

    void SetCrashOnContact(bool crash) { m_CrashOnContact = crash; }

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetGeometry(qzxglgeometry_base* geometry) { m_Geometry = geometry; }

    qzxglgeometry_base* GetGeometry() const { return m_Geometry; }

    qzcontactsolver_mesh* GetMeshRecord() const { return m_ContactRecord; } // owned; null without Geometry

    const qzcollision_bladebox& GetBladeBox() const { return m_BodyBox; } // body frame

    struct anchor
    {
        qzvector3d body_point;  // m, body frame, from the body's position
        qzvector3d world_point; // m, world
        qzvector3d normal;      // unit, world
        bool active = false;
    };

    const anchor& GetAnchor(int i) const { return m_Anchors[i]; } // i is 0 or 1

private:
    void DampBlade(rigidbody& body) const;
    void ResolveStaticContact(rigidbody& body, const qzcontact& contact);
    void FeedAnchors(const rigidbody& body, const qzvector3d& r, const qzvector3d& n);
    void ApplyAnchor(rigidbody& body, anchor& a) const;

    rigidbody* m_Body = nullptr;                     // not owned
    qzxglgeometry_base* m_Geometry = nullptr;        // not owned
    double m_K = 0.0;                                // N/m per touching vertex
    double m_D = 0.0;                                // N s/m per touching vertex
    double m_StaticFrictionCoefficient = 1.0;        // anchor force limit, in weights
    double m_KineticFrictionCoefficient = 0.4;       // sliding friction per N of spring force
    bool m_Blade = false;                            // damped on striking the ground or dipping into water
    bool m_CrashOnContact = false;                   // any contact crashes the model
    qzcontactsolver_mesh* m_ContactRecord = nullptr; // owned; made by AfterLoading
    anchor m_Anchors[2];
    qzcollision_bladebox m_ModelBox; // model coordinates, from the geometry
    qzcollision_bladebox m_BodyBox;  // body frame
    bool m_HasBox = false;
};
