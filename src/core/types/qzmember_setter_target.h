#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qztype.h"

// An input that is pushed to ("void(float64)"): a callback taking a new value for its object. Another
// object's output setter is bound to call it.
template <typename T> class qzmember_setter_target final : public qzmember
{
public:
    using Setter = void (*)(void* object, T value);

    qzmember_setter_target(const qzstring_view& name, uint32_t flags, Setter setter)
        : qzmember(name, flags, Form::SetterTarget, reinterpret_cast<Callback>(setter), nullptr)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("void(", qztype::Get<T>(), ")"); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    // Binds the output setter of outputMember in outputObject to call this setter on object.
    void ConnectInput(void* object, const qzmemberbase& outputMember, void* outputObject) const override
    {
        qzsetoutput<T>* record = qzmember_FindOutputRecord<T>(outputMember, outputObject);
        if (record != nullptr && GetSetterFunction() != nullptr)
        {
            Bind(object, *record);
        }
    }

    bool ConnectOutputIfType(void* object, void* outputRecord, const qztype* wanted) const override
    {
        if (outputRecord == nullptr || GetSetterFunction() == nullptr || wanted != &qztype::Get<T>())
        {
            return false;
        }
        Bind(object, *static_cast<qzsetoutput<T>*>(outputRecord));
        return true;
    }

private:
    Setter GetSetterFunction() const { return reinterpret_cast<Setter>(GetCallback()); }

    void Bind(void* object, qzsetoutput<T>& record) const
    {
        qzmember_BindOutput(record, [setter = GetSetterFunction(), object](T value) { setter(object, value); });
    }
};
