/*
 * Links an output record to the setter its text names: the context resolves the text to a
 * descriptor and object, and that descriptor binds the record to call its setter on the object.
 */
#include "core/types/qzmember_output.h"

#include "core/types/qzsetoutput.h"

qzmember_output::qzmember_output(const qzstring_view& name, uint32_t flags, int32_t offset)
    : qzmember(name, flags, offset)
{
}

qzmember_output::qzmember_output(const qzstring_view& name, uint32_t flags, void* address)
    : qzmember(name, flags, address)
{
}

qzstring_u8 qzmember_output::GetTypeName() const
{
    return qzmember_TypeName(qztype::Get<qzsetoutput<double>>());
}

qztype* qzmember_output::GetValueType() const
{
    return &qztype::Get<qzsetoutput<double>>();
}

void qzmember_output::ToText(qzstring& text, const void*) const
{
    text.AppendChars(sizeof(qzmember_kNoConversion) - 1, qzmember_kNoConversion);
}

bool qzmember_output::Link(void* object, const qzstring& text, qzlink_context& context, uint64_t) const
{
    void* record = GetAddress(object);
    // A null record address counts as success here, whereas qzmember_input::Link answers false for
    // it.
    if (record == nullptr || qzmember_IsNumberText(text))
    {
        return true;
    }
    const qzlink_target target = context.Resolve(&qztype::Get<qzproperty_qualified>(), object, text);
    if (target.descriptor != nullptr)
    {
        const qzmemberbase* setter = static_cast<const qzmemberbase*>(target.descriptor);
        // The record is passed as void*, so the float64 type beside it is what justifies the
        // target's cast to qzsetoutput<double>.
        if (setter->ConnectOutputIfType(target.object, record, &qztype::Get<double>()))
        {
            return true;
        }
    }
    qzmember_SetLinkError(*this, context, text);
    return false;
}
