#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_input.h"
#include "core/types/qzmember_list_storage.h"
#include "core/types/qztype.h"

// A growable list of float64 input links ("list_qzgetinput<double>"); the loader appends one element per
// name written in the definition and links each.
template <uint64_t Step = qzlist_kDefaultStep<qzgetinput<double>>>
class qzmember_input_list final : public qzmember_list_storage<qzgetinput<double>, Step>
{
public:
    using typename qzmember_list_storage<qzgetinput<double>, Step>::list_type;
    using qzmember_list_storage<qzgetinput<double>, Step>::qzmember_list_storage;

    qzstring_u8 GetTypeName() const override
    {
        return qzmember_TypeName("list_", qztype::Get<qzgetinput<double>>(), "");
    }

    qztype* GetValueType() const override { return &qztype::Get<qzgetinput<double>>(); }

    // Links element index; an index past the end names no input and fails with the error text.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const override
    {
        qzgetinput<double>* record = static_cast<qzgetinput<double>*>(this->GetElementAddress(object, index));
        if (record == nullptr)
        {
            qzmember_SetLinkError(*this, context, text);
            return false;
        }
        return qzmember_LinkInput(*this, *record, object, text, context);
    }

    bool IsLink() const override { return true; }
};
