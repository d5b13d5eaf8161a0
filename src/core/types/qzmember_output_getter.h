#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qztype.h"

#include <initializer_list>

// A published output computed by a callback from its object ("float64()" and so on). It has no address
// and is never saved; connecting an input makes the input call the callback with this object. inputsRead names
// the object's own inputs that the callback reads (see GetInputsRead).
template <typename T> class qzmember_output_getter final : public qzmember
{
public:
    using Getter = T (*)(const void* object);

    qzmember_output_getter(const qzstring_view& name, uint32_t flags, Getter getter,
                           std::initializer_list<qzstring_view> inputsRead = {})
        : qzmember(name, flags, Form::OutputGetter, reinterpret_cast<Callback>(getter), nullptr)
    {
        for (const qzstring_view& input : inputsRead)
        {
            m_InputsRead.PushBack(input.hash.value);
        }
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("", qztype::Get<T>(), "()"); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void ConnectInput(void* object, const qzmemberbase& inputMember, void* inputObject) const override
    {
        if constexpr (qzmember_input_type<T>)
        {
            qzgetinput<T>* record = qzmember_FindInputRecord<T>(inputMember, inputObject);
            if (record != nullptr && GetGetter() != nullptr)
            {
                Bind(object, *record);
            }
        }
    }

    bool ConnectInputIfType(void* object, void* inputRecord, const qztype* wanted) const override
    {
        if constexpr (qzmember_input_type<T>)
        {
            if (inputRecord == nullptr || GetGetter() == nullptr || wanted != &qztype::Get<T>())
            {
                return false;
            }
            Bind(object, *static_cast<qzgetinput<T>*>(inputRecord));
            return true;
        }
        return false;
    }

    bool IsNotSaved() const override { return true; }

    std::span<const uint64_t> GetInputsRead() const override { return {m_InputsRead.data, m_InputsRead.count}; }

private:
    Getter GetGetter() const { return reinterpret_cast<Getter>(GetCallback()); }

    void Bind(void* object, qzgetinput<T>& record) const
    {
        qzmember_BindInput(
            record, [getter = GetGetter(), object]() -> T { return getter(object); }, object);
    }

    qzlist<uint64_t> m_InputsRead; // name hashes
};
