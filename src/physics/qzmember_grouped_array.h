#pragma once
#include "core/qzlink_context.h"
#include "core/qzmember.h"
#include "core/qzmember_codec.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qztokens.h"
#include "core/qztype.h"
#include "physics/qzmember_grouped_list.h"

#include <cstddef>

// A fixed array of N vectors whose text writes each element in parentheses, "(x y z) "; reading fills at
// most N elements from the parenthesised groups in order and leaves the rest unchanged. Binary: the N
// payloads end to end. An index of N or more names no element. At an offset or a static address.
template <qzmember_codec_type T, size_t N> class qzmember_grouped_array final : public qzmember
{
public:
    qzmember_grouped_array(const qzstring_view& name, uint32_t flags, int32_t offset)
        : qzmember(name, flags, offset)
    {
    }

    qzmember_grouped_array(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<T>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void* GetElementAddress(void* object, uint64_t index) const override
    {
        T* elements = Elements(object);
        return elements != nullptr && index < N ? elements + index : nullptr;
    }

    uint64_t GetCount(const void*) const override { return N; }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override
    {
        if (const T* elements = Elements(object))
        {
            for (size_t i = 0; i < N; ++i)
            {
                qzmember_codec<T>::ToBinary(bytes, elements[i]);
            }
        }
    }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        T* elements = Elements(object);
        if (elements == nullptr || data == nullptr)
        {
            return;
        }
        uint64_t position = 0;
        for (size_t i = 0; i < N && position < size; ++i)
        {
            const uint64_t used = qzmember_codec<T>::FromBinary(elements[i], data + offset + position, size - position);
            if (used == 0)
            {
                break;
            }
            position += used;
        }
    }

    void ToText(qzstring& text, const void* object) const override
    {
        if (const T* elements = Elements(object))
        {
            for (size_t i = 0; i < N; ++i)
            {
                text.AppendChar(u'(');
                qzmember_codec<T>::ToText(text, elements[i]);
                text.AppendChar(u')');
                text.AppendChar(u' ');
            }
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        T* elements = Elements(object);
        if (elements == nullptr)
        {
            return;
        }
        qztokens groups;
        qzstring_SplitTokens(text, groups);
        size_t index = 0;
        for (const qzstring_u8& group : groups)
        {
            if (index >= N)
            {
                break;
            }
            if (qzmember_FromGroup(elements[index], group))
            {
                ++index;
            }
        }
    }

    // Sets element index from the text of one value when it exists; true in any case.
    bool Link(void* object, const qzstring& text, qzlink_context&, uint64_t index) const override
    {
        if (T* element = static_cast<T*>(GetElementAddress(object, index)))
        {
            qzmember_codec<T>::FromText(*element, text);
        }
        return true;
    }

    bool IsArray() const override { return true; }

private:
    T* Elements(const void* object) const { return static_cast<T*>(GetAddress(const_cast<void*>(object))); }
};
