#pragma once
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qztype.h"

#include <cstdint>

// What the text writer of a reference gives: most references have no text form; the airfoil references
// write the referenced component's Name ("0" when null), so that edited definitions keep them.
enum class qzmember_reference_text : uint8_t
{
    None,
    Name,
};

// The "pointer" record of the references to Target, whatever their text form.
template <typename Target> qztype& qzmember_reference_GetPointerType()
{
    static qztype type(qzstring_view("pointer").hash.value, "pointer");
    return type;
}

// A reference of a component to another object by name: a component of class Target or derived from it
// (pointer<airfoil>, pointer<rotorhead>, ...), a geometry of the model's mesh file (pointer<qzxglgeometry_base>)
// or a 3-vector member of another component (Target = qzvector3d, written "Name.Member"). Each reference
// kind has its own "pointer" type record, told apart from the others by identity: resolvers registered for
// that record answer the kind's own lookup. No binary form. Descriptor owned by the declaring qztype.
template <typename Target, qzmember_reference_text Text = qzmember_reference_text::None>
class qzmember_reference final : public qzmember
{
public:
    qzmember_reference(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    // The record of this reference kind: named "pointer", no bases, members or instances.
    static qztype& GetPointerType() { return qzmember_reference_GetPointerType<Target>(); }

    // The kind's own lookup: the resolver of this kind's record for the scope, else the unscoped one.
    static Target* ResolvePointer(const qzlink_context& context, const qzstring& name, const void* scope)
    {
        return static_cast<Target*>(context.Resolve(&GetPointerType(), scope, name).object);
    }

    qzstring_u8 GetTypeName() const override { return qzstring_u8("pointer"); }

    qztype* GetValueType() const override { return &GetPointerType(); }

    void ToText(qzstring& text, const void* object) const override
    {
        if constexpr (Text == qzmember_reference_text::Name)
        {
            Target* const* slot = static_cast<Target* const*>(GetAddress(const_cast<void*>(object)));
            if (slot != nullptr && *slot != nullptr)
            {
                text.Append((*slot)->GetName());
            }
            else
            {
                text.AppendChars(1, "0");
            }
        }
        else
        {
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
        }
    }

    // No object: true. The name is narrowed to 8-bit text ("?" for units above 255) and asked of the kind's
    // own lookup, then of the typed-reference resolver: an object of Target's class or one derived from it
    // is stored (true); another class leaves "<member> <text>" in the context and fails; no object leaves
    // the same text, the reference unchanged, and succeeds so that reading goes on.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t) const override
    {
        Target** slot = static_cast<Target**>(GetAddress(object));
        if (slot == nullptr)
        {
            return true;
        }
        const qzstring name = qzstring::ConstructFromBytes(qzstring_u8::ConstructFromString(text));
        if (Target* own = ResolvePointer(context, name, object))
        {
            *slot = own;
            return true;
        }
        const qzlink_target typed = context.ResolveTypedPointer(object, name);
        if (typed.object == nullptr)
        {
            qzmember_SetLinkError(*this, context, text);
            return true;
        }
        if (typed.GetType() == nullptr || !typed.GetType()->IsDerivedFrom(qztype::Get<Target>()))
        {
            qzmember_SetLinkError(*this, context, text);
            return false;
        }
        *slot = static_cast<Target*>(typed.object);
        return true;
    }

    bool IsLink() const override { return true; }

    const qztype* GetReferenceTarget() const override { return &qztype::Get<Target>(); }
};

// Declares a reference member held at its offset in class C:
//     type.AddMember(qzmember_DeclareReference("Body", &wing::m_Body, 0x10000 | 0x800000));
//     type.AddMember(qzmember_DeclareReference<qzmember_reference_text::Name>("Airfoil", &propeller::m_Airfoil));
template <qzmember_reference_text Text = qzmember_reference_text::None, typename C, typename Target>
qzmemberbase* qzmember_DeclareReference(const qzstring_view& name, Target* C::*field,
                                        uint32_t flags = qzmemberbase::kFlagComponentReference)
{
    return qzmemory_Create<qzmember_reference<Target, Text>>(name, flags, qzmember_OffsetOf(field));
}
