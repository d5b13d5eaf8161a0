#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmember.h"

#include <cstdint>

// Appends the placeholder text of count elements that have no text form of their own: "no conversion
// defined" and one blank for each.
inline void qzmember_NoConversionText(qzstring& text, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
        text.AppendChar(u' ');
    }
}

// The storage the list-backed kinds share: a growable list (qzlist) of elements E at an offset or a static
// address, its element addresses, counts and the operations that grow and empty it. Each kind adds its type
// names, its text and binary forms and its links; by default the text is one placeholder per element.
template <typename E, uint64_t Step> class qzmember_list_storage : public qzmember
{
public:
    using list_type = qzlist<E, Step>;

    qzmember_list_storage(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_list_storage(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    // Indices are the caller's duty (below GetCount); one past the end still answers null.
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

    void ToText(qzstring& text, const void* object) const override
    {
        qzmember_NoConversionText(text, GetListCount(object));
    }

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

    bool IsList() const override { return true; }

protected:
    list_type* List(const void* object) const { return static_cast<list_type*>(GetAddress(const_cast<void*>(object))); }
};
