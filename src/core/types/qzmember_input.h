#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qzproperty_qualified.h"
#include "core/types/qztype.h"

// The constant branch of input linking: the input returns the value read from the text (for a number
// input, what the float64 reader takes from it: 0 for "-(3)", which stops at the parenthesis).
template <qzmember_input_type V> void qzmember_SetConstantInput(qzgetinput<V>& record, const qzstring& text)
{
    V value{};
    qzmember_codec<V>::FromText(value, text);
    qzmember_BindInput(
        record, [value]() -> V { return value; }, nullptr);
}

// Links one input record from its definition text: empty does nothing; a number text makes a
// constant; otherwise the text names a qualified property ("object.member") of the input's value type.
// A name that resolves to nothing, or to a member of another value type, leaves the error text
// (member name, blank, text) in the context and answers false.
template <qzmember_input_type V>
bool qzmember_LinkInput(const qzmemberbase& member, qzgetinput<V>& record, void* object, const qzstring& text,
                        qzlink_context& context)
{
    if (text.IsEmpty())
    {
        return true;
    }
    if (qzmember_IsNumberText(text))
    {
        qzmember_SetConstantInput(record, text);
        return true;
    }
    const qzlink_target target = context.Resolve(&qztype::Get<qzproperty_qualified>(), object, text);
    if (target.descriptor != nullptr)
    {
        const qzmemberbase* source = static_cast<const qzmemberbase*>(target.descriptor);
        if (source->ConnectInputIfType(target.object, &record, &qztype::Get<V>()))
        {
            return true;
        }
    }
    qzmember_SetLinkError(member, context, text);
    return false;
}

// An input link (qzgetinput<V>) at an offset: connected from the definition text or by ConnectInput of
// its source member. Reads through the record; no text or binary form of its own.
template <qzmember_input_type V> class qzmember_input final : public qzmember
{
public:
    qzmember_input(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_input(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName(qztype::Get<qzgetinput<V>>()); }

    qztype* GetValueType() const override { return &qztype::Get<qzgetinput<V>>(); }

    void ToText(qzstring& text, const void*) const override
    {
        text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
    }

    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t) const override
    {
        qzgetinput<V>* record = Record(object);
        if (record == nullptr)
        {
            return false;
        }
        return qzmember_LinkInput(*this, *record, object, text, context);
    }

    // Only the constant branch: a number text binds a constant, anything else changes nothing.
    void FromText(void* object, const qzstring& text) const override
    {
        qzgetinput<V>* record = Record(object);
        if (record != nullptr && !text.IsEmpty() && qzmember_IsNumberText(text))
        {
            qzmember_SetConstantInput(*record, text);
        }
    }

    bool IsLink() const override { return true; }

private:
    qzgetinput<V>* Record(void* object) const { return static_cast<qzgetinput<V>*>(GetAddress(object)); }
};
