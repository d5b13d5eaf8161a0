#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Shared fixtures of the instrument tests: a wind service, input and output access by key, the member table
// check, a body moved by hand and a small model read from definition text.

// One wind query as the service received it.
struct instrument_query
{
    double time = 0.0;
    qzvector3d position;
    uint32_t flags = 0;
    int32_t objectID = 0;
    double tolerance = 0.0;
};

// A uniform wind that is the current service for its lifetime and records every query.
class instrument_wind : public qzwindinterface
{
public:
    explicit instrument_wind(const qzvector3d& wind = {})
        : m_Wind(wind)
    {
        SetCurrent(this);
    }

    void GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override
    {
        out = m_Wind;
        m_Queries.push_back({time, position, flags, objectID, timeTolerance});
    }

    qzvector3d m_Wind;
    std::vector<instrument_query> m_Queries;
};

// Binds input key of component to a test-owned value, read anew at every use.
inline void instrument_BindInput(qzuniverse& component, const char* key, const double* value)
{
    qzmemberbase* member = component.GetObjectType().FindProperty(key, std::strlen(key));
    ASSERT_NE(member, nullptr) << key;
    auto* record = static_cast<qzgetinput<double>*>(member->GetAddress(&component));
    ASSERT_NE(record, nullptr) << key;
    qzmember_BindInput(
        *record, [value]() { return *value; }, nullptr);
}

// The output key of component read the way a bound input reads it; NaN when the key is no float64 output.
inline double instrument_Read(qzuniverse& component, const char* key)
{
    qzmemberbase* member = component.GetObjectType().FindProperty(key, std::strlen(key));
    qzgetinput<double> input;
    if (member == nullptr || !member->ConnectInputIfType(&component, &input, &qztype::Get<double>()))
    {
        ADD_FAILURE() << key << " is no float64 output";
        return std::numeric_limits<double>::quiet_NaN();
    }
    return input.Get();
}

// One row of a class's own member table: key, descriptor flags and kind text.
struct instrument_member
{
    const char* key;
    uint32_t flags;
    const char* kind;
};

// The class's own members (the base's Name left out) are exactly these, in this order.
inline void instrument_ExpectMembers(const qztype& type, const std::vector<instrument_member>& expected)
{
    const qzlist<qzmemberbase*>& members = type.GetMembers();
    ASSERT_EQ(members.GetCount(), expected.size());
    uint64_t i = 0;
    for (const instrument_member& row : expected)
    {
        SCOPED_TRACE(row.key);
        const qzmemberbase& member = *members[i++];
        EXPECT_EQ(std::string(member.GetName().GetText(), member.GetName().GetLength()), row.key);
        EXPECT_EQ(member.GetFlags(), row.flags);
        const qzstring_u8 kind = member.GetTypeName();
        EXPECT_EQ(std::string(kind.GetData(), kind.GetLength()), row.kind);
    }
}

// A 1 kg body whose reference point lies at r0 of the model frame, turned by b0 (columns: the body axes in model
// coordinates), initialised; the atmosphere tables are filled first.
inline void instrument_PrepareBody(rigidbody& body, const qzvector3d& r0 = {}, const qzmatrix3d& b0 = qzmatrix3d())
{
    qzatmosphere::FillTables();
    body.SetMass(1.0);
    body.SetR0(r0);
    body.SetB0(b0);
    body.Initialise();
}

// The standard atmosphere's temperature lapse: 288.15 K at sea level, 6.5 K less per 1000 m.
inline double instrument_IsaTemperature(double height)
{
    return 288.15 - 0.0065 * height;
}

// One component entry of a definition: type, Name and key lines such as
// "<[input][StaticPressure][Pitot.StaticPressure]>".
inline std::string instrument_Component(const std::string& type, const std::string& name,
                                        const std::vector<std::string>& lines = {})
{
    std::string text = "<[" + type + "][][" + type + "]\n<[string8][Name][" + name + "]>\n";
    for (const std::string& line : lines)
    {
        text += line + "\n";
    }
    return text + ">\n";
}

// A model read from definition text and completed as the loader completes one: the 1 kg body "Fuselage" with its
// reference point at the model origin, then components.
struct instrument_model
{
    explicit instrument_model(const std::string& components)
        : run(Text(components), true)
    {
    }

    static std::string Text(const std::string& components)
    {
        qzatmosphere::FillTables();
        return "<[file][][]\n<[section][dynamics][]\n" +
               instrument_Component("rigidbody", "Fuselage", {"<[float64][Mass][1]>"}) + components + ">\n>\n";
    }

    rigidbody& GetBody() const { return *run.Find<rigidbody>("Fuselage"); }

    qzmodel_testrun run;
};

// Steps the model, snapshots its components, steps on and restores the snapshot: the one state of component is
// back exactly, after it had changed.
inline void instrument_ExpectSnapshotRoundTrip(instrument_model& m, qzuniverse& component)
{
    qzlist<qzuniverse*>& components = m.run.model.GetComponents();
    m.run.Step(0.001, 300);
    qzuniverse_state snapshot(components);
    ASSERT_TRUE(snapshot.Capture(0.3, components));
    double captured = 0.0;
    component.GetStates(&captured);
    m.run.Step(0.001, 300);
    double moved = 0.0;
    component.GetStates(&moved);
    EXPECT_NE(moved, captured);
    ASSERT_TRUE(snapshot.Restore(components));
    double restored = 0.0;
    component.GetStates(&restored);
    EXPECT_EQ(restored, captured);
}

// Loaded from a definition that binds it to Body "Fuselage", the instrument of that type and name makes its own small
// body once, named name + part, of that mass and starting at start; the body is left out when the definition is
// written back and is back at its start after qzmodel::Reset.
template <typename Dependent>
void instrument_ExpectDependentLifecycle(const std::string& type, const std::string& name, const std::string& part,
                                         double mass, const qzvector3d& start)
{
    instrument_model m(
        instrument_Component(type, name, {"<[string8][Body][Fuselage]>", "<[vector3][R0][0.3 0.1 0.2]>"}));
    ASSERT_TRUE(m.run.IsRead());
    int found = 0;
    for (const qzuniverse* component : m.run.model.GetComponents())
    {
        found += component->GetName() == qzstring::ConstructFromChars(name.size() + part.size(), (name + part).c_str());
    }
    EXPECT_EQ(found, 1);
    Dependent* body = m.run.Find<Dependent>((name + part).c_str());
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsAutoCreated());
    EXPECT_EQ(body->GetMass(), mass);
    EXPECT_NEAR(body->GetPosition().x, start.x, 1e-12);
    EXPECT_NEAR(body->GetPosition().y, start.y, 1e-12);
    EXPECT_NEAR(body->GetPosition().z, start.z, 1e-12);

    qztest_tempfolder folder("instruments");
    const std::string path = folder.File("written.qzd");
    ASSERT_TRUE(m.run.model.SaveDefinition(qzstring_path::ConstructFromChars(path.size(), path.c_str())));
    std::stringstream written;
    written << std::ifstream(path).rdbuf();
    EXPECT_NE(written.str().find(name), std::string::npos) << written.str();
    EXPECT_EQ(written.str().find(name + part), std::string::npos) << written.str();

    // The model falls for a while; the reset brings the small body back with it.
    m.run.Step(0.0002, 1000);
    EXPECT_LT(body->GetPosition().z, start.z - 0.1);
    m.run.model.Reset({}, qzmatrix3d());
    EXPECT_NEAR(body->GetPosition().x, start.x, 1e-12);
    EXPECT_NEAR(body->GetPosition().y, start.y, 1e-12);
    EXPECT_NEAR(body->GetPosition().z, start.z, 1e-12);
    EXPECT_EQ(body->GetVelocity().z, 0.0);
}
