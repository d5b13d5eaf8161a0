#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztokens.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember_array_storage.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qzmember_list.h"
#include "core/types/qztype.h"

#include <cstddef>

// A fixed array of N values of type T at an offset or a static address. Text: every element's text form
// followed by one blank; reading takes the first N elements' tokens and leaves elements without tokens
// unchanged. Binary: the N payloads end to end; reading takes complete payloads from the start, at most N.
// With qzmember_text::Grouped the text holds one parenthesised group per element, "(x y z) ", and reading
// fills at most N elements from the complete groups in order.
template <qzmember_codec_type T, size_t N, qzmember_text Text = qzmember_text::Plain>
class qzmember_array final : public qzmember_array_storage<T, N>
{
public:
    using qzmember_array_storage<T, N>::qzmember_array_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("array_", qztype::Get<T>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override
    {
        if (const T* elements = this->Elements(object))
        {
            for (size_t i = 0; i < N; ++i)
            {
                qzmember_codec<T>::ToBinary(bytes, elements[i]);
            }
        }
    }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        T* elements = this->Elements(object);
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
        if (const T* elements = this->Elements(object))
        {
            for (size_t i = 0; i < N; ++i)
            {
                qzmember_ElementToText<Text>(text, elements[i]);
            }
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        T* elements = this->Elements(object);
        if (elements == nullptr)
        {
            return;
        }
        qztokens tokens;
        qzstring_SplitTokens(text, tokens);
        if constexpr (Text == qzmember_text::Grouped)
        {
            size_t index = 0;
            for (const qzstring_u8& group : tokens)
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
        else
        {
            constexpr uint64_t kTokens = qzmember_codec<T>::kTokens;
            for (uint64_t i = 0; i < N && (i + 1) * kTokens <= tokens.GetCount(); ++i)
            {
                qzmember_codec<T>::FromTokens(elements[i], &tokens[i * kTokens]);
            }
        }
    }

    // Sets element index from the text when it exists; true in any case.
    bool Link(void* object, const qzstring& text, qzlink_context&, uint64_t index) const override
    {
        if (T* element = static_cast<T*>(this->GetElementAddress(object, index)))
        {
            qzmember_codec<T>::FromText(*element, text);
        }
        return true;
    }
};
