#pragma once
#include "core/qzlink_context.h"
#include "core/qzlist.h"
#include "core/qzmember.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztokens.h"
#include "core/qztype.h"

#include <utility>

// A growable list of objects of the registered class C, embedded by value, at an offset or a static
// address. The property files fill each element through C's members; the list has no text form of its
// own: its text reader only sizes the list (one default element per token).
template <qztype_registered C, uint64_t Step = qzlist_kDefaultStep<C>>
class qzmember_object_list final : public qzmember
{
public:
    using list_type = qzlist<C, Step>;

    qzmember_object_list(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_object_list(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("list_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    void* GetElementAddress(void* object, uint64_t index) const override
    {
        list_type* list = List(object);
        return list != nullptr && index < list->count ? list->data + index : nullptr;
    }

    uint64_t GetCount(const void* object) const override { return GetListCount(object); }

    uint64_t GetListCount(const void* object) const override
    {
        const list_type* list = List(object);
        return list != nullptr ? list->count : 0;
    }

    // The binary form stores the elements as child records; a payload of its own only empties the list.
    void FromBinary(const uint8_t*, uint64_t, uint64_t, void* object) const override { Clear(object); }

    void ToText(qzstring& text, const void* object) const override
    {
        for (uint64_t i = 0; i < GetListCount(object); ++i)
        {
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
            text.AppendChar(u' ');
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        list_type* list = List(object);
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

    void* AppendNew(void* object) const override
    {
        list_type* list = List(object);
        return list != nullptr ? list->EmplaceBack() : nullptr;
    }

    void Clear(void* object) const override
    {
        if (list_type* list = List(object))
        {
            list->Clear();
        }
    }

    void Reserve(void* object, uint64_t count) const override
    {
        list_type* list = List(object);
        if (list != nullptr && count > list->capacity)
        {
            list->Reserve(count);
        }
    }

    bool IsComposite() const override { return true; }

    bool IsList() const override { return true; }

private:
    list_type* List(const void* object) const { return static_cast<list_type*>(GetAddress(const_cast<void*>(object))); }
};
