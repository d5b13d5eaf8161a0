#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qztokens.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qzmember_list_storage.h"
#include "core/types/qztype.h"

#include <utility>

// How a list or array member writes its elements as text: Plain as "x y z " (kTokens blank-separated
// tokens per element), Grouped as "(x y z) " with one parenthesised group per element, the form of a
// model's contact points.
enum class qzmember_text
{
    Plain,
    Grouped
};

// Sets value from one parenthesised group's text ("1 2 3 4"); false, value unchanged, when the group holds
// fewer numbers than the value has components.
template <qzmember_codec_type T> bool qzmember_FromGroup(T& value, const qzstring_u8& group)
{
    qzstring text;
    for (char c : group)
    {
        text.AppendChar8(c);
    }
    qztokens numbers;
    qzstring_SplitTokens(text, numbers);
    if (numbers.GetCount() < qzmember_codec<T>::kTokens)
    {
        return false;
    }
    qzmember_codec<T>::FromTokens(value, &numbers[0]);
    return true;
}

// Appends one element's text form in the given style, followed by one blank.
template <qzmember_text Text, qzmember_codec_type T> void qzmember_ElementToText(qzstring& text, const T& value)
{
    if constexpr (Text == qzmember_text::Grouped)
    {
        text.AppendChar(u'(');
        qzmember_codec<T>::ToText(text, value);
        text.AppendChar(u')');
    }
    else
    {
        qzmember_codec<T>::ToText(text, value);
    }
    text.AppendChar(u' ');
}

// A growable list (qzlist) of values of type T at an offset or a static address. Text: every element's
// text form followed by one blank; read back from blank-separated tokens (kTokens per element, an
// incomplete last group dropped). Binary: the element payloads end to end; reading empties the list and
// takes every complete payload. With qzmember_text::Grouped the text holds one parenthesised group per
// element instead, and incomplete groups are dropped.
template <qzmember_codec_type T, uint64_t Step = qzlist_kDefaultStep<T>, qzmember_text Text = qzmember_text::Plain>
class qzmember_list final : public qzmember_list_storage<T, Step>
{
public:
    using typename qzmember_list_storage<T, Step>::list_type;
    using qzmember_list_storage<T, Step>::qzmember_list_storage;

    qzstring_u8 GetTypeName() const override { return qzmember_TypeName("list_", qztype::Get<T>(), ""); }

    qztype* GetValueType() const override { return &qztype::Get<T>(); }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override
    {
        if (const list_type* list = this->List(object))
        {
            for (const T& element : *list)
            {
                qzmember_codec<T>::ToBinary(bytes, element);
            }
        }
    }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        list_type* list = this->List(object);
        if (list == nullptr)
        {
            return;
        }
        list->Clear();
        if (data == nullptr)
        {
            return;
        }
        const uint8_t* payload = data + offset;
        uint64_t position = 0;
        while (position < size)
        {
            T element{};
            const uint64_t used = qzmember_codec<T>::FromBinary(element, payload + position, size - position);
            if (used == 0)
            {
                break;
            }
            list->PushBack(std::move(element));
            position += used;
        }
    }

    void ToText(qzstring& text, const void* object) const override
    {
        if (const list_type* list = this->List(object))
        {
            for (const T& element : *list)
            {
                qzmember_ElementToText<Text>(text, element);
            }
        }
    }

    void FromText(void* object, const qzstring& text) const override
    {
        list_type* list = this->List(object);
        if (list == nullptr)
        {
            return;
        }
        list->Clear();
        qztokens tokens;
        qzstring_SplitTokens(text, tokens);
        if constexpr (Text == qzmember_text::Grouped)
        {
            for (const qzstring_u8& group : tokens)
            {
                T element{};
                if (qzmember_FromGroup(element, group))
                {
                    list->PushBack(std::move(element));
                }
            }
        }
        else
        {
            constexpr uint64_t kTokens = qzmember_codec<T>::kTokens;
            for (uint64_t i = 0; i + kTokens <= tokens.GetCount(); i += kTokens)
            {
                T element{};
                qzmember_codec<T>::FromTokens(element, &tokens[i]);
                list->PushBack(std::move(element));
            }
        }
    }

    // Sets element index from the text of one value; true whether or not the element exists. A plain static
    // list has no link.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const override
    {
        if (Text == qzmember_text::Plain && this->GetForm() == qzmember::Form::Static)
        {
            return qzmember::Link(object, text, context, index);
        }
        if (T* element = static_cast<T*>(this->GetElementAddress(object, index)))
        {
            qzmember_codec<T>::FromText(*element, text);
        }
        return true;
    }
};
