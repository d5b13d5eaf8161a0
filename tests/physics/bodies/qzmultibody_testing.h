#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Shared fixture of the chain tests and benchmark: bodies and joints as a definition gives them (model
// coordinates), joined into one chain the way the loader's builder does it, and stepped headless.
class multibody_rig
{
public:
    rigidbody& AddBody(double mass, const qzvector3d& inertia, const qzvector3d& r0,
                       const qzmatrix3d& b0 = qzmatrix3d{})
    {
        m_Bodies.push_back(std::make_unique<rigidbody>());
        rigidbody& body = *m_Bodies.back();
        body.SetMass(mass);
        body.SetInertia({{inertia.x, 0.0, 0.0, 0.0, inertia.y, 0.0, 0.0, 0.0, inertia.z}});
        body.SetR0(r0);
        body.SetB0(b0);
        return body;
    }

    // Joins body child (placed as chain body child) to body parent at the model point, about or along axis.
    jointmulti& AddJoint(int32_t parent, int32_t child, int32_t type, const qzvector3d& axis, const qzvector3d& point)
    {
        m_Joints.push_back(std::make_unique<jointmulti>());
        jointmulti& joint = *m_Joints.back();
        joint.SetBodies(m_Bodies[static_cast<size_t>(parent)].get(), m_Bodies[static_cast<size_t>(child)].get());
        joint.SetJointType(type);
        joint.SetAxis(axis);
        joint.SetPosition(point);
        m_Parents.push_back(parent);
        return joint;
    }

    // Initialises the bodies, builds the chain (joint k places body k + 1) and prepares the stepper.
    qzmultibody& Build(bool heldRoot = false)
    {
        for (auto& body : m_Bodies)
        {
            body->Initialise();
        }
        m_Bodies.front()->SetHeld(heldRoot);
        m_Chain = std::make_unique<qzmultibody>(m_Bodies.front().get(), static_cast<int32_t>(m_Bodies.size()));
        for (size_t k = 0; k < m_Joints.size(); ++k)
        {
            m_Chain->AttachJoint(static_cast<int32_t>(k + 1), m_Parents[k], m_Joints[k].get());
        }
        m_Chain->StartJoints();
        m_Stepper.Add(m_Chain.get());
        for (qzuniverse* extra : m_Extras)
        {
            m_Stepper.Add(extra);
        }
        m_Stepper.Prepare();
        return *m_Chain;
    }

    void AddComponent(qzuniverse* component) { m_Extras.push_back(component); }

    void Step(double h, int32_t subSteps = 1) { m_Stepper.Step(h, subSteps); }

    // Kinetic plus potential energy of every member (J), z up from 0.
    double GetEnergy() const
    {
        double energy = 0.0;
        for (const auto& body : m_Bodies)
        {
            const qzvector3d v = body->GetVelocity();
            const qzvector3d w = body->WorldToBodyVector(body->GetAngularVelocity());
            const qzvector3d iw = qzbodymath_Multiply(body->GetInertia(), w);
            energy += 0.5 * body->GetMass() * qzbodymath_Dot(v, v) + 0.5 * qzbodymath_Dot(w, iw) +
                      body->GetMass() * rigidbody::kGravity * body->GetPosition().z;
        }
        return energy;
    }

    rigidbody& GetBody(size_t i) { return *m_Bodies[i]; }

    jointmulti& GetJoint(size_t k) { return *m_Joints[k]; }

    qzmultibody& GetChain() { return *m_Chain; }

private:
    std::vector<std::unique_ptr<rigidbody>> m_Bodies;
    std::vector<std::unique_ptr<jointmulti>> m_Joints;
    std::vector<int32_t> m_Parents;
    std::vector<qzuniverse*> m_Extras;
    std::unique_ptr<qzmultibody> m_Chain;
    body_stepper m_Stepper;
};
