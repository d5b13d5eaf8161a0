/*
 * Supplies test doubles for the class-specific operations that model code reaches through
 * qzmodel_composites. One general component type carries the fields of every role, and the
 * overrides read their answers from it or record their calls in it, so a test prepares parts, runs
 * the code and then inspects the same parts. Installed must be alive while that code runs, since
 * it sets the active implementation and clears it again. Records are shared by name across all
 * parts.
 */
#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qztype.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "physics/model/qzuniverse.h"

#include <cassert>
#include <string>
#include <vector>

// Stand-ins for the joint, body-system, chain, source and swimmer classes that the loader's composite
// builders reach through qzmodel_composites. Their class records are built by hand and never registered
// under the component base, so no class named after a real one reaches creation by name.
namespace qzmodel_testing
{
// Looks the name up among the records made so far and adds one only when it is new, so two parts
// of the same class name share one record address.
inline qztype& Record(const char* name)
{
    // Kept for the whole program, so that the records stay reachable.
    static qztype* records[16] = {};
    // Both statics belong to an inline function, so every source file that includes this header
    // sees the same table.
    static int count = 0;
    const qzstring_view view = qzstring_view::FromCString(name);
    for (int i = 0; i < count; ++i)
    {
        if (records[i]->GetName() == view)
        {
            return *records[i];
        }
    }
    // The limit is 16 different names per program; repeated names take no further slot.
    assert(count < 16);
    records[count] = new qztype(view.hash.value, view);
    return *records[count++];
}

// A component of any class the test names.
class Part : public qzuniverse
{
public:
    explicit Part(const char* className, const char* name = "")
        : m_Record(Record(className))
    {
        SetName(qzstring::ConstructFromChars(1024, name));
    }

    qztype& GetObjectType() const override { return m_Record; }

    void Initialise() override { ++initialised; }

    void RegisterMessages(qzmodel&) override { ++registered; }

    int initialised = 0;
    int registered = 0;
    // Joints
    qzuniverse* body0 = nullptr;
    qzuniverse* body1 = nullptr;
    int32_t rigid = 1;
    qzmodel_multijoint settings;
    // Stays at -1 until SetJointChain stores an index, which lets a test tell an untouched joint
    // from one given index 0.
    int32_t chainIndex = -1;
    qzuniverse* chain = nullptr;
    // Body systems
    std::vector<qzuniverse*> members;
    // Chains
    qzuniverse* root = nullptr;
    int32_t bodyCount = 0;
    std::vector<qzmodel_chainjoint> joints;
    bool finished = false;
    // Sources
    std::vector<double> a, b, c, d, e; // station lists in the order of the station record
    qzuniverse* body = nullptr;
    bool flag = false; // HasSwimmer, NoSplash
    qzmodel_wheelshape wheel;
    // Hulls
    std::vector<float> vertices;
    std::vector<int32_t> triangles;
    int splash = -1; // -1: never set

private:
    qztype& m_Record;
};

inline rigidbody* MakeBody(const char* name, const qzvector3d& position, double mass = 1.0)
{
    rigidbody* body = new rigidbody();
    body->SetName(qzstring::ConstructFromChars(1024, name));
    body->SetR0(position);
    body->SetMass(mass);
    // Comes after the mass and R0 are set, so that initialisation sees the final values.
    body->Initialise();
    return body;
}

// Holds no state of its own. The overrides are const yet still record calls, because they write to
// the Part behind the pointer they are given.
class Composites : public qzmodel_composites
{
public:
    void GetJointBodies(qzuniverse* joint, qzuniverse*& body0, qzuniverse*& body1) const override
    {
        body0 = P(joint)->body0;
        body1 = P(joint)->body1;
    }

    int32_t GetRigid(qzuniverse* joint) const override { return P(joint)->rigid; }

    void GetMultiJoint(qzuniverse* joint, qzmodel_multijoint& settings) const override
    {
        settings = P(joint)->settings;
    }

    void SetJointChain(qzuniverse* joint, int32_t index, qzuniverse* chain) const override
    {
        P(joint)->chainIndex = index;
        P(joint)->chain = chain;
    }

    // Nothing in this class frees the parts it creates; that falls to whoever receives the
    // pointer.
    qzuniverse* CreateBodySystem() const override { return new Part("bodysystem"); }

    // Accepts every body, with no check for duplicates, and keeps the order of the calls.
    bool AddBodySystemMember(qzuniverse* system, qzuniverse* body) const override
    {
        P(system)->members.push_back(body);
        return true;
    }

    // Gives the summed mass and the mass-weighted x of the members. The caller passes position
    // zeroed, and there must be at least one member with mass. Masses 1 and 3 at x 0 and 4 give
    // mass 4 and x = 12 / 4 = 3.
    void GetBodySystemTotals(qzuniverse* system, double& mass, qzvector3d& position, qzmatrix3d& inertia) const override
    {
        mass = 0.0;
        for (qzuniverse* member : P(system)->members)
        {
            // The cast is unchecked, so members must be rigid bodies and not Parts.
            const rigidbody* body = static_cast<rigidbody*>(member);
            mass += body->GetMass();
            position.x += body->GetMass() * body->GetPosition().x;
        }
        position.x /= mass;
        inertia = qzmatrix3d();
        // A single entry set apart from the default matrix, so that a test can recognise this
        // inertia where it arrives.
        inertia.m[1] = 0.25;
    }

    qzuniverse* CreateMultibody(qzuniverse* root, int32_t bodyCount) const override
    {
        Part* chain = new Part("qzmultibody");
        chain->root = root;
        chain->bodyCount = bodyCount;
        return chain;
    }

    void SetMultibodyJoint(qzuniverse* chain, const qzmodel_chainjoint& joint) const override
    {
        P(chain)->joints.push_back(joint);
    }

    void FinishMultibody(qzuniverse* chain) const override { P(chain)->finished = true; }

    void GetFuselage(qzuniverse* fuselage, qzmodel_fuselagestations& stations) const override
    {
        // The record points into the part's own vectors, so it holds only while the part lives and
        // its lists are not resized. The count comes from list a alone; the other lists must be at
        // least as long.
        Part* p = P(fuselage);
        stations = {p->body,     int32_t(p->a.size()), p->a.data(), p->b.data(),
                    p->c.data(), p->d.data(),          p->e.data(), p->flag};
    }

    void GetWing(qzuniverse* wing, qzmodel_wingstations& stations) const override
    {
        Part* p = P(wing);
        // A wing uses four lists, a to d; list e plays no part here.
        stations = {p->body, int32_t(p->a.size()), p->a.data(), p->b.data(), p->c.data(), p->d.data(), p->flag};
    }

    void GetWheel(qzuniverse* wheel, qzmodel_wheelshape& shape) const override
    {
        shape = P(wheel)->wheel;
        // Must follow the whole-record copy above, which would otherwise overwrite the body.
        shape.body = P(wheel)->body;
    }

    qzuniverse* CreateHull(const qzstring& name, qzuniverse* body, const qzmodel_hullmesh& mesh) const override
    {
        Part* hull = new Part("swimmer");
        hull->SetName(name);
        hull->body = body;
        // Vertices and triangles are copied, so a test can examine them after the builder's mesh
        // is gone.
        hull->vertices.assign(mesh.GetVertices().begin(), mesh.GetVertices().end());
        hull->triangles.assign(mesh.GetTriangles().begin(), mesh.GetTriangles().end());
        return hull;
    }

    void SetHullSplash(qzuniverse* hull, bool splash) const override { P(hull)->splash = splash ? 1 : 0; }

    // An unchecked cast: each component handed to an override that uses it must really be a Part.
    static Part* P(qzuniverse* component) { return static_cast<Part*>(component); }
};

// Installs the stand-ins for one test and removes them afterwards.
class Installed
{
public:
    Installed() { qzmodel_composites::Set(&m_Composites); }

    // The destructor body runs before m_Composites is destroyed, so the installed pointer never
    // outlasts its object. As it resets to null and not to a previous value, two of these should
    // not overlap.
    ~Installed() { qzmodel_composites::Set(nullptr); }

private:
    Composites m_Composites;
};

// Joins the names in list order with a space after each, the last included: components A and B
// give "A B ". An empty list gives an empty string. Each unit is narrowed to char, so names should
// be plain ASCII.
inline std::string Names(const qzlist<qzuniverse*>& list)
{
    std::string names;
    for (const qzuniverse* component : list)
    {
        const qzstring& name = component->GetName();
        for (uint64_t i = 0; i < name.GetLength(); ++i)
        {
            names.push_back(char(name.GetData()[i]));
        }
        names.push_back(' ');
    }
    return names;
}
} // namespace qzmodel_testing
