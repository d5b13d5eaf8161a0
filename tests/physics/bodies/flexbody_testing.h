#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Shared fixtures of the drogue, ribbon and cloth tests: a steady wind installed as the current wind service for
// the fixture's lifetime, property text as a definition file gives it, and the records a pump holds.

// A wind that is the same everywhere; it remembers how it was last asked.
class flexbody_wind : public qzwindinterface
{
public:
    explicit flexbody_wind(const qzvector3d& wind)
        : m_Wind(wind)
    {
        SetCurrent(this);
    }

    void GetWind(qzvector3d& out, double, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override
    {
        out = m_Wind;
        m_Position = position;
        m_Flags = flags;
        m_ObjectID = objectID;
        m_TimeTolerance = timeTolerance;
        ++m_Calls;
    }

    qzvector3d m_Wind;
    qzvector3d m_Position;
    uint32_t m_Flags = 0;
    int32_t m_ObjectID = -2;
    double m_TimeTolerance = 0.0;
    int m_Calls = 0;
};

// Sets a property from its definition text, through the component's type record.
inline void flexbody_SetText(qzuniverse& component, const char* key, const char* text)
{
    qzmemberbase* member = component.GetObjectType().FindProperty(key, std::strlen(key));
    ASSERT_NE(member, nullptr) << key;
    member->FromText(&component, qzstring::ConstructFromChars(std::strlen(text), text));
}

// The names, in order, and the type names of a component type's own properties.
inline std::vector<std::string> flexbody_Keys(const qztype& type)
{
    std::vector<std::string> keys;
    for (const qzmemberbase* member : type.GetMembers())
    {
        keys.emplace_back(member->GetName().text, member->GetName().length);
    }
    return keys;
}

inline std::string flexbody_TypeName(const qztype& type, const char* key)
{
    const qzmemberbase* member = type.FindProperty(key, std::strlen(key));
    if (member == nullptr)
    {
        return std::string();
    }
    const qzstring_u8 name = member->GetTypeName();
    return std::string(name.GetData(), name.GetLength());
}

inline double flexbody_Length(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline qzvector3d flexbody_Subtract(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline void flexbody_ExpectNear(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// One record of a pump as the tests read it.
struct flexbody_record
{
    uint32_t id = 0;
    uint32_t type = 0;
    bool interpolated = false;
    std::vector<uint8_t> payload;
};

inline std::vector<flexbody_record> flexbody_Records(const qzmessagepump& pump)
{
    std::vector<flexbody_record> records;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            const uint8_t* payload = pump.GetData() + record.GetPayloadOffset();
            records.push_back({record.GetID(), record.GetType(), record.IsInterpolated(),
                               std::vector<uint8_t>(payload, payload + record.size)});
        });
    return records;
}
