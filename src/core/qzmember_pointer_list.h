/*
 * Describes a list of owned objects to the property system, which creates, fills and deletes them
 * through this interface. Text and binary readers both start by emptying the list; text then
 * appends one default object per token. AppendNew and Clear are the pair that carries ownership:
 * one creates an object and stores its pointer, the other destroys the objects and then drops the
 * pointers.
 */
#pragma once
#include "core/qzlink_context.h"
#include "core/qzlist.h"
#include "core/qzmember.h"
#include "core/qzmemory.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztokens.h"
#include "core/qztype.h"

// A growable list of owned pointers to objects of the registered class C ("pointer_list_" + class name),
// at an offset or a static address. Elements are created through C's descriptor and deleted by Clear;
// the owning object deletes what is left when it dies. Element addresses are the objects themselves.
template <qztype_registered C, uint64_t Step = qzlist_kDefaultStep<C*>>
class qzmember_pointer_list final : public qzmember
{
public:
    using list_type = qzlist<C*, Step>;

    qzmember_pointer_list(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_pointer_list(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("pointer_list_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    // Returns the stored pointer itself, one level less than the address of its slot, so a caller
    // can fill the object but not replace it.
    void* GetElementAddress(void* object, uint64_t index) const override
    {
        list_type* list = List(object);
        return list != nullptr && index < list->count ? list->data[index] : nullptr;
    }

    uint64_t GetCount(const void* object) const override { return GetListCount(object); }

    uint64_t GetListCount(const void* object) const override
    {
        const list_type* list = List(object);
        return list != nullptr ? list->count : 0;
    }

    // The payload is ignored; existing elements are destroyed.
    void FromBinary(const uint8_t*, uint64_t, uint64_t, void* object) const override { Clear(object); }

    void ToText(qzstring& text, const void* object) const override
    {
        for (uint64_t i = 0; i < GetListCount(object); ++i)
        {
            text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
            text.AppendChar(u' ');
        }
    }

    // Only the number of tokens matters: "a b c" gives three default objects. A null list needs no
    // check here because Clear and AppendNew both handle it. If a creation fails, the list ends up
    // shorter than the token count.
    void FromText(void* object, const qzstring& text) const override
    {
        Clear(object);
        qztokens tokens;
        qzstring_SplitTokens(text, tokens);
        for (uint64_t i = 0; i < tokens.GetCount(); ++i)
        {
            AppendNew(object);
        }
    }

    bool Link(void*, const qzstring&, qzlink_context&, uint64_t) const override { return true; }

    // A failed allocation appends nothing and answers null.
    void* AppendNew(void* object) const override
    {
        list_type* list = List(object);
        if (list == nullptr)
        {
            return nullptr;
        }
        C* element = static_cast<C*>(qztype::Get<C>().CreateInstance());
        // Null is never stored, so the elements added here can be used without a check.
        if (element != nullptr)
        {
            list->PushBack(element);
        }
        return element;
    }

    // Deletes the objects, so element addresses handed out earlier dangle afterwards.
    void Clear(void* object) const override
    {
        list_type* list = List(object);
        if (list == nullptr)
        {
            return;
        }
        // The objects must go before the pointers: clearing the list first would lose the only
        // references and leak them.
        for (C* element : *list)
        {
            qzmemory_Destroy(element);
        }
        list->Clear();
    }

    void Reserve(void* object, uint64_t count) const override
    {
        list_type* list = List(object);
        // Grows only; a count within the present capacity changes nothing.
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
