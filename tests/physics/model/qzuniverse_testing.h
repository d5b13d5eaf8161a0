#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_resolver.h"

#include <memory>
#include <string>
#include <vector>

// Shared fixtures of the property-kind, reference and resolver tests: a small family of components that
// declares one property of every kind the components add, and a model-like list that links them by name.
// The classes stand in for the real airfoil and wing classes, which are not built yet; their type names are
// their own so that they never answer for the real ones.

inline qzstring Text(const std::u16string& units)
{
    return qzstring::ConstructFromUtf16(units.size(), units.data());
}

inline std::u16string Units(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

// The target class of the class references ("airfoil" in the model) and a class derived from it.
class qztest_foil : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_foil, qzuniverse, "qztest_foil");
};

inline void qztest_foil::DeclareMembers(qztype&)
{
}

class qztest_thinfoil : public qztest_foil
{
public:
    QZ_DECLARE_COMPONENT(qztest_thinfoil, qztest_foil, "qztest_thinfoil");
};

inline void qztest_thinfoil::DeclareMembers(qztype&)
{
}

// A component of one property per kind.
class qztest_wing : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_wing, qzuniverse, "qztest_wing");

    static void Damage(void* object, double value) { static_cast<qztest_wing*>(object)->damage.push_back(value); }

    double m_Pair[2] = {7.0, 8.0};
    double m_Triple[3] = {7.0, 8.0, 9.0};
    double m_Guard = 42.0; // must survive every array read
    double m_Six[6] = {};
    qzlist<uint32_t> m_Indices;
    qzlist<double> m_Values;
    qztest_foil* m_Airfoil = nullptr; // reference writing its target's Name
    qztest_foil* m_Plain = nullptr;   // reference without a text form
    qzvector3d* m_DownWash = nullptr; // reference to a 3-vector member of another component
    qzvector3d m_Velocity;            // m/s, a vector others may reference
    double m_Span = 1.0;              // m, a member that is not a vector
    qzsetoutput<double> m_DamageOnCrash;
    std::vector<double> damage; // values received through the published Damage function
};

inline void qztest_wing::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Pair", &qztest_wing::m_Pair));
    type.AddMember(qzmember_Declare("Triple", &qztest_wing::m_Triple));
    type.AddMember(qzmember_Declare("Six", &qztest_wing::m_Six));
    type.AddMember(qzmember_Declare("Indices", &qztest_wing::m_Indices));
    type.AddMember(qzmember_Declare("Values", &qztest_wing::m_Values));
    type.AddMember(qzmember_DeclareReference<qzmember_reference_text::Name>("Airfoil", &qztest_wing::m_Airfoil));
    type.AddMember(qzmember_DeclareReference("Plain", &qztest_wing::m_Plain));
    type.AddMember(qzmember_DeclareReference("DownWashInput", &qztest_wing::m_DownWash));
    type.AddMember(qzmember_Declare("Velocity", &qztest_wing::m_Velocity));
    type.AddMember(qzmember_Declare("Span", &qztest_wing::m_Span));
    type.AddMember(qzmember_Declare("DamageOnCrash", &qztest_wing::m_DamageOnCrash, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareSetterTarget<double>("Damage", &qztest_wing::Damage, qzmemberbase::kFlagOutput));
}

inline const qzmemberbase& WingMember(const char* name)
{
    const qzmemberbase* member = qztype::Get<qztest_wing>().FindProperty(qzstring_u8::ConstructFromCString(name));
    return *member;
}

// Named components in one list with the resolvers of a link pass over it.
struct qztest_model
{
    template <typename C> C* Add(const char16_t* name)
    {
        auto component = std::make_unique<C>();
        component->SetName(Text(name));
        C* raw = component.get();
        owned.push_back(std::move(component));
        list.PushBack(raw);
        return raw;
    }

    void Link() { qzuniverse_resolver::AddResolvers(context, list); }

    std::vector<std::unique_ptr<qzuniverse>> owned;
    qzlist<qzuniverse*> list;
    qzlink_context context;
};
