#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qztype.h"

// A pointer to an object of the registered class C (or of a class derived from it), at an offset or a
// static address, given in files by the object's name and resolved through the link context. The
// object scope of the resolvers is the object that owns the member. A key type, when given, names the
// member's type and picks the resolvers in place of C (node pointers are keyed by the "pointer" record).
template <qztype_registered C> class qzmember_pointer final : public qzmember
{
public:
    qzmember_pointer(const qzstring_view& name, uint32_t flags, int32_t offset, qztype* keyType = nullptr)
        : qzmember(name, flags, offset)
        , m_KeyType(keyType)
    {
    }

    qzmember_pointer(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName(*GetValueType()); }

    qztype* GetValueType() const override { return m_KeyType != nullptr ? m_KeyType : &qztype::Get<void*>(); }

    void ToText(qzstring& text, const void*) const override
    {
        text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
    }

    // No object: true. A resolver for C answers: stored, true. Otherwise a typed pointer: stored when its
    // class is C or derives from it (true); another class: error text, false; no object of that name:
    // error text, true, the pointer unchanged, so that reading goes on.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t) const override
    {
        C** slot = static_cast<C**>(GetAddress(object));
        if (slot == nullptr)
        {
            return true;
        }
        const qzlink_target own = context.Resolve(m_KeyType != nullptr ? m_KeyType : &qztype::Get<C>(), object, text);
        if (own.object != nullptr)
        {
            *slot = static_cast<C*>(own.object);
            return true;
        }
        const qzlink_target typed = context.ResolveTypedPointer(object, text);
        if (typed.object == nullptr)
        {
            qzmember_SetLinkError(*this, context, text);
            return true;
        }
        if (typed.GetType() == nullptr || !typed.GetType()->IsDerivedFrom(qztype::Get<C>()))
        {
            qzmember_SetLinkError(*this, context, text);
            return false;
        }
        *slot = static_cast<C*>(typed.object);
        return true;
    }

    bool IsLink() const override { return true; }

    const qztype* GetReferenceTarget() const override { return &qztype::Get<C>(); }

private:
    qztype* m_KeyType = nullptr; // null: C
};
