/*
 * Describes a list of input links to the property system, so that a loader can size, fill and link
 * it without knowing its type. Each operation first resolves the list inside the given object
 * through List and treats a null result as an empty list. A loader appends an element with
 * AppendNew and then passes its index to Link, which finds the record through GetElementAddress.
 */
#pragma once
#include "core/qzlink_context.h"
#include "core/qzlist.h"
#include "core/qzmember.h"
#include "core/qzmember_input.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztype.h"

// A growable list of float64 input links ("list_qzgetinput<double>"); the loader appends one element per
// name written in the definition and links each.
template <uint64_t Step = qzlist_kDefaultStep<qzgetinput<double>>> class qzmember_input_list final : public qzmember
{
public:
    using list_type = qzlist<qzgetinput<double>, Step>;

    qzmember_input_list(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_input_list(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override
    {
        return qzmember_TypeName("list_", qztype::Get<qzgetinput<double>>(), "");
    }

    qztype* GetValueType() const override { return &qztype::Get<qzgetinput<double>>(); }

    // The address points into the list's own storage, so it holds only while that storage stays in
    // place.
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

    // Links have no text form: each element yields the placeholder and a space, and a null list
    // yields nothing.
    void ToText(qzstring& text, const void* object) const override
    {
        for (uint64_t i = 0; i < GetListCount(object); ++i)
        {
            // The −1 leaves out the terminating zero that sizeof counts.
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
            text.AppendChar(u' ');
        }
    }

    // Links element index; an index past the end names no input and fails with the error text.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const override
    {
        qzgetinput<double>* record = static_cast<qzgetinput<double>*>(GetElementAddress(object, index));
        // Null covers both a missing list and an index past the end.
        if (record == nullptr)
        {
            qzmember_SetLinkError(*this, context, text);
            return false;
        }
        return qzmember_LinkInput(*this, *record, object, text, context);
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
        // Acts only when more room is needed, so a smaller count never reaches the list.
        if (list != nullptr && count > list->capacity)
        {
            list->Reserve(count);
        }
    }

    bool IsList() const override { return true; }

    bool IsLink() const override { return true; }

private:
    // The const_cast lets the const readers share this lookup with the operations that change the
    // list.
    list_type* List(const void* object) const { return static_cast<list_type*>(GetAddress(const_cast<void*>(object))); }
};
