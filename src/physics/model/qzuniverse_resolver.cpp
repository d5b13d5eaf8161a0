/*
 * Looks up components and their members by scanning one component list front to back and comparing
 * characters in place, so the component half of a dotted name needs no substring. FindMember
 * splits the narrowed name at its first dot, and FindVector3 and FindPlugable filter its result by
 * type before they turn it into an address. AddResolvers wraps the four lookups in lambdas that
 * hold a pointer to the list, so each resolution scans the list as it is at that moment. A failed
 * lookup gives an empty result and logs nothing.
 */
#include "physics/model/qzuniverse_resolver.h"

#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/plugable.h"

namespace
{
// Compares a whole name with the bytes first to first + length - 1 of the text. The caller must
// keep that range inside the text, as it is not checked here.
bool SameName(const qzstring& name, const qzstring_u8& text, uint64_t first, uint64_t length)
{
    if (name.GetLength() != length)
    {
        return false;
    }
    const char16_t* units = name.GetData();
    const char* bytes = text.GetData() + first;
    for (uint64_t i = 0; i < length; ++i)
    {
        // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise
        // widen to 0xFFE9 and miss the unit 0x00E9.
        if (units[i] != static_cast<char16_t>(static_cast<unsigned char>(bytes[i])))
        {
            return false;
        }
    }
    return true;
}

// With duplicate names the earliest in the list wins, and null entries are skipped. For
// "Rotor.Speed" and length 5 only "Rotor" is compared; a component "Rotor1" already fails on its
// length.
qzuniverse* FindByLeadingName(const qzlist<qzuniverse*>& components, const qzstring_u8& text, uint64_t length)
{
    for (qzuniverse* component : components)
    {
        if (component != nullptr && SameName(component->GetName(), text, 0, length))
        {
            return component;
        }
    }
    return nullptr;
}

// Index of the first dot, or -1. "A.B.C" gives 1, so FindMember takes component "A" and member
// "B.C"; a component with a dot in its own name is reached only through FindComponent, which does
// not split.
int64_t FindDot(const qzstring_u8& text)
{
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        if (text.GetData()[i] == '.')
        {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}
} // namespace

qzuniverse* qzuniverse_resolver::FindComponent(const qzlist<qzuniverse*>& components, const qzstring& name)
{
    const qzstring_u8 text = qzstring_u8::ConstructFromString(name);
    return FindByLeadingName(components, text, text.GetLength());
}

qzproperty_qualified qzuniverse_resolver::FindMember(const qzlist<qzuniverse*>& components, const qzstring& name)
{
    const qzstring_u8 text = qzstring_u8::ConstructFromString(name);
    const int64_t dot = FindDot(text);
    if (dot < 0)
    {
        return {};
    }
    qzuniverse* component = FindByLeadingName(components, text, static_cast<uint64_t>(dot));
    if (component == nullptr)
    {
        return {};
    }
    // For "Motor.Speed" the dot is at 5, so the member starts at 6 and has 11 - 6 = 5 characters.
    // A trailing dot leaves a length of 0.
    const uint64_t first = static_cast<uint64_t>(dot) + 1;
    const qzmemberbase* member =
        component->GetObjectType().FindProperty(text.GetData() + first, text.GetLength() - first);
    if (member == nullptr)
    {
        return {};
    }
    return {member, component};
}

qzvector3d* qzuniverse_resolver::FindVector3(const qzlist<qzuniverse*>& components, const qzstring& name)
{
    const qzproperty_qualified found = FindMember(components, name);
    // The null test must come first, as the others go through the pointer. Type records are
    // compared by address, so only exactly this vector type passes, which the cast below relies
    // on.
    if (found.member == nullptr || found.member->IsList() || found.member->IsArray() ||
        found.member->GetValueType() != &qztype::Get<qzvector3d>())
    {
        return nullptr;
    }
    return static_cast<qzvector3d*>(found.member->GetAddress(found.object));
}

plugable* qzuniverse_resolver::FindPlugable(const qzlist<qzuniverse*>& components, const qzstring& name)
{
    const qzproperty_qualified found = FindMember(components, name);
    if (found.member == nullptr || found.member->IsList() || found.member->IsArray())
    {
        return nullptr;
    }
    // Unlike FindVector3, this asks for the type held in this particular object and accepts types
    // derived from plugable.
    const qztype* held = found.member->GetDynamicType(found.object);
    if (held == nullptr || !held->IsDerivedFrom(plugable::GetType()))
    {
        return nullptr;
    }
    return static_cast<plugable*>(found.member->GetAddress(found.object));
}

void qzuniverse_resolver::AddResolvers(qzlink_context& context, const qzlist<qzuniverse*>& components,
                                       const void* scope)
{
    // The lambdas copy this pointer, not the list, so components added to the list later are found
    // too.
    const qzlist<qzuniverse*>* list = &components;
    context.AddResolver(&qztype::Get<qztyped_pointer>(), scope,
                        [list](const qzstring& name) -> qzlink_target
                        {
                            qzuniverse* component = FindComponent(*list, name);
                            if (component == nullptr)
                            {
                                return {};
                            }
                            return {&component->GetObjectType(), component};
                        });
    context.AddResolver(&qztype::Get<qzproperty_qualified>(), scope,
                        [list](const qzstring& name) -> qzlink_target
                        {
                            const qzproperty_qualified found = FindMember(*list, name);
                            // No null check is needed: a failed FindMember already holds two null
                            // pointers, which pass on as an empty target.
                            return {found.member, found.object};
                        });
    context.AddResolver(&qzmember_reference<qzvector3d>::GetPointerType(), scope,
                        [list](const qzstring& name) -> qzlink_target
                        {
                            qzvector3d* vector = FindVector3(*list, name);
                            if (vector == nullptr)
                            {
                                return {};
                            }
                            return {&qztype::Get<qzvector3d>(), vector};
                        });
    context.AddResolver(&qzmember_reference<plugable>::GetPointerType(), scope,
                        [list](const qzstring& name) -> qzlink_target
                        {
                            plugable* value = FindPlugable(*list, name);
                            if (value == nullptr)
                            {
                                return {};
                            }
                            // The base type is reported even when the member holds a derived one,
                            // in step with the plugable pointer beside it.
                            return {&plugable::GetType(), value};
                        });
}
