#pragma once
#include "core/types/qzsetoutput.h"
#include "physics/collision/qzcollision_bladebox.h"
#include "physics/model/qzuniverse.h"

class qzcontactsolver_mesh;
class qzxglgeometry_base;
class rigidbody;

// A blade's mesh that only watches: striking the scenery or dipping into water sets the telemetry's blade-strike
// flag and pushes 0 into DamageOnCrash (a propeller's or engine's Damage). It applies no force, and its record
// carries no stiffness, so another model's sphere meeting it feels nothing either.
// Owned by its model; compute thread during the physics step, loading thread before it.
class collisionblade : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(collisionblade, qzuniverse, "collisionblade");

    collisionblade() = default;
    ~collisionblade() override;

    static qztype& GetType() { return qztype::Get<collisionblade>(); }

    static constexpr double kTolerance = 0.1; // m: vertices deeper than this are not a strike

    void Compute(double t) override;
    void Initialise() override; // the blade box from the geometry, in the body frame
    void ClearContacts() override;
    bool GetContactRecord(qzcontactsolver** record) override; // false without a record
    void AfterLoading() override;                             // builds the record; one error line without Geometry
    void CollideStatic(double timeSpan) override;
    void ShiftBodyOrigin(const qzvector3d& offset, rigidbody* body) override;

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetGeometry(qzxglgeometry_base* geometry) { m_Geometry = geometry; }

    qzxglgeometry_base* GetGeometry() const { return m_Geometry; }

    qzsetoutput<double>& GetDamageOnCrash() { return m_DamageOnCrash; }

    qzcontactsolver_mesh* GetMeshRecord() const { return m_ContactRecord; } // owned; null without Geometry

    const qzcollision_bladebox& GetBladeBox() const { return m_BodyBox; } // body frame

private:
    void Strike();

    rigidbody* m_Body = nullptr;                     // not owned
    qzxglgeometry_base* m_Geometry = nullptr;        // not owned
    qzsetoutput<double> m_DamageOnCrash;             // not connected: nothing to damage
    qzcontactsolver_mesh* m_ContactRecord = nullptr; // owned; made by AfterLoading
    qzcollision_bladebox m_BodyBox;                  // body frame
    bool m_HasBox = false;
};
