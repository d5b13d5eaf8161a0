#pragma once
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztokens.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_list_storage.h"
#include "core/types/qztype.h"

// A growable list of owned pointers to objects of the registered class C ("pointer_list_" + class name),
// at an offset or a static address. Elements are created through C's descriptor and deleted by Clear;
// the owning object deletes what is left when it dies. Element addresses are the objects themselves.
template <qztype_registered C, uint64_t Step = qzlist_kDefaultStep<C*>>
class qzmember_pointer_list final : public qzmember_list_storage<C*, Step>
{
public:
    using typename qzmember_list_storage<C*, Step>::list_type;
    using qzmember_list_storage<C*, Step>::qzmember_list_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("pointer_list_", qztype::Get<C>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<C>(); }

    void* GetElementAddress(void* object, uint64_t index) const override
    {
        list_type* list = this->List(object);
        return list != nullptr && index < list->count ? list->data[index] : nullptr;
    }

    void FromBinary(const uint8_t*, uint64_t, uint64_t, void* object) const override { Clear(object); }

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
        list_type* list = this->List(object);
        if (list == nullptr)
        {
            return nullptr;
        }
        C* element = static_cast<C*>(qztype::Get<C>().CreateInstance());
        if (element != nullptr)
        {
            list->PushBack(element);
        }
        return element;
    }

    void Clear(void* object) const override
    {
        list_type* list = this->List(object);
        if (list == nullptr)
        {
            return;
        }
        for (C* element : *list)
        {
            qzmemory_Destroy(element);
        }
        list->Clear();
    }

    bool IsComposite() const override { return true; }
};
