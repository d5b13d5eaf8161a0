#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qztype.h"

// A single value of type T held at an offset inside its object, or at a static address (settings
// records that exist once). Text and binary forms come from qzmember_codec<T>. Held at an offset, it
// can feed an input link of its own value type.
template <qzmember_codec_type T> class qzmember_value final : public qzmember
{
public:
    qzmember_value(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_value(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName(qztype::Get<T>()); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override
    {
        if (const T* value = Value(object))
        {
            qzmember_codec<T>::ToBinary(bytes, *value);
        }
    }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        T* value = Value(object);
        if (value != nullptr && data != nullptr)
        {
            qzmember_codec<T>::FromBinary(*value, data + offset, size);
        }
    }

    void ToText(qzstring& text, const void* object) const override
    {
        if (const T* value = Value(object))
        {
            qzmember_codec<T>::ToText(text, *value);
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        if (T* value = Value(object))
        {
            qzmember_codec<T>::FromText(*value, text);
        }
    }

    void ConnectInput(void* object, const qzmemberbase& inputMember, void* inputObject) const override
    {
        if constexpr (qzmember_input_type<T>)
        {
            if (GetForm() != Form::Offset || object == nullptr)
            {
                return;
            }
            if (qzgetinput<T>* record = qzmember_FindInputRecord<T>(inputMember, inputObject))
            {
                Bind(object, *record);
            }
        }
    }

    bool ConnectInputIfType(void* object, void* inputRecord, const qztype* wanted) const override
    {
        if constexpr (qzmember_bindable_type<T>)
        {
            if (GetForm() != Form::Offset || object == nullptr || inputRecord == nullptr || wanted != &qztype::Get<T>())
            {
                return false;
            }
            Bind(object, *static_cast<qzgetinput<T>*>(inputRecord));
            return true;
        }
        return false;
    }

private:
    T* Value(const void* object) const { return static_cast<T*>(GetAddress(const_cast<void*>(object))); }

    // The input reads this member of object at each call (a copy for strings and records).
    void Bind(void* object, qzgetinput<T>& record) const
    {
        qzmember_BindInput(
            record, [member = this, object]() -> T { return *member->Value(object); }, object);
    }
};
