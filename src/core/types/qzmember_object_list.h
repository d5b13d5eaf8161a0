#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztokens.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_list_storage.h"
#include "core/types/qztype.h"

// A growable list of objects of the registered class C, embedded by value, at an offset or a static
// address. The property files fill each element through C's members; the list has no text form of its
// own: its text reader only sizes the list (one default element per token).
template <qztype_registered C, uint64_t Step = qzlist_kDefaultStep<C>>
class qzmember_object_list final : public qzmember_list_storage<C, Step>
{
public:
    using typename qzmember_list_storage<C, Step>::list_type;
    using qzmember_list_storage<C, Step>::qzmember_list_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("list_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    // The binary form stores the elements as child records; a payload of its own only empties the list.
    void FromBinary(const uint8_t*, uint64_t, uint64_t, void* object) const override { this->Clear(object); }

    void FromText(void* object, const qzstring& text) const override
    {
        list_type* list = this->List(object);
        if (list == nullptr)
        {
            return;
        }
        list->Clear();
        qztokens tokens;
        qzstring_SplitTokens(text, tokens);
        for (uint64_t i = 0; i < tokens.GetCount(); ++i)
        {
            list->EmplaceBack();
        }
    }

    bool Link(void*, const qzstring&, qzlink_context&, uint64_t) const override { return true; }

    bool IsComposite() const override { return true; }
};
