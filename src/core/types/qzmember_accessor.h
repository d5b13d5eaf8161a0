#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qztype.h"

// A single value of type T that has no address: reads call the getter with the object, writes call the
// setter (members that are computed, or whose setting has side effects). Text and binary forms as for a
// stored value; a write starts from the current value, so a partial text changes only what it holds.
template <qzmember_codec_type T> class qzmember_accessor final : public qzmember
{
public:
    using Getter = T (*)(const void* object);
    using Setter = void (*)(void* object, const T& value);

    qzmember_accessor(const qzstring_view& name, uint32_t flags, Getter getter, Setter setter)
        : qzmember(name, flags, Form::Accessor, reinterpret_cast<Callback>(getter), reinterpret_cast<Callback>(setter))
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName(qztype::Get<T>()); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override
    {
        if (object != nullptr && GetGetter() != nullptr)
        {
            qzmember_codec<T>::ToBinary(bytes, GetGetter()(object));
        }
    }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        if (object == nullptr || data == nullptr || GetSetterFunction() == nullptr)
        {
            return;
        }
        T value = Current(object);
        if (qzmember_codec<T>::FromBinary(value, data + offset, size) > 0)
        {
            GetSetterFunction()(object, value);
        }
    }

    void ToText(qzstring& text, const void* object) const override
    {
        if (object != nullptr && GetGetter() != nullptr)
        {
            qzmember_codec<T>::ToText(text, GetGetter()(object));
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        if (object == nullptr || GetSetterFunction() == nullptr)
        {
            return;
        }
        T value = Current(object);
        qzmember_codec<T>::FromText(value, text);
        GetSetterFunction()(object, value);
    }

private:
    Getter GetGetter() const { return reinterpret_cast<Getter>(GetCallback()); }

    Setter GetSetterFunction() const { return reinterpret_cast<Setter>(GetSetter()); }

    T Current(const void* object) const { return GetGetter() != nullptr ? GetGetter()(object) : T(); }
};
