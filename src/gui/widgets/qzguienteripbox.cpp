#include "gui/widgets/qzguienteripbox.h"

#include "core/strings/qztextform.h"
#include "system/qzsyskeycodes.h"

#include <algorithm>
#include <limits>

namespace
{
// A byte field: an int value in 0..maximum (or maximum..0), its steps a hundredth and a tenth of the range (at
// least 1), edited by typing, showing 0. It shows no decimals, so that a typed "." is left to the box.
qzguivalue<int32_t>* MakeByteField(int32_t maximum)
{
    auto* field = new qzguivalue<int32_t>(0, 14);
    field->SetPointerShape(5);
    field->SetDragMode(2);
    field->SetHitMode(2);
    field->SetFocusMode(1);
    field->SetLimits(std::min(0, maximum), std::max(0, maximum));
    field->SetSteps(std::max(1, field->GetRange() / 100), std::max(1, field->GetRange() / 10));
    field->SetDecimals(0);
    field->SetValue(field->GetValue());
    field->SetValue(0);
    field->RefreshText();
    return field;
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

qzguienteripbox::qzguienteripbox()
{
    SetFocusMode(2);
    SetHitMode(0);
    SetPointerShape(5);
    SetSizing(4, 4);
    // Beyond the skin's padding, which the current padding already holds once.
    SetExtraPadding(GetPadding() + qzguimargin(3, 4, 0, 0));

    for (int i = 0; i < kFields; ++i)
    {
        // The first byte stops at 223: above it lie the multicast and reserved ranges.
        m_Fields[i] = MakeByteField(i == 0 ? 223 : 255);
        qzguiobject_Connect(m_Fields[i], 36, this, 36);
        // Room for three digits, so that the box keeps its width while typing.
        auto* holder = new qzguiframe;
        holder->SetNaturalSize(3 * m_Fields[i]->CharAdvance(u'2'), m_Fields[i]->FontHeight());
        holder->SetSizing(0, 4);
        holder->AddChild(m_Fields[i], 2, {}, 1);
        if (i > 0)
        {
            AddChild(new qzguitext(qzstring("."), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, {}, 1);
        }
        AddChild(holder, 4, {}, 1);
    }
}

void qzguienteripbox::SetAddress(const qzstring& text)
{
    qzstring rest = text;
    for (qzguivalue<int32_t>* field : m_Fields)
    {
        uint64_t position = 0;
        field->SetValue(ClampToInt32(qzstring_ParseInt64(rest, position, 64)));
        const int64_t dot = rest.Find(qzstring("."));
        if (dot >= 0)
        {
            rest = rest.SubstringFrom(static_cast<uint64_t>(dot) + 1);
        }
    }
}

int qzguienteripbox::AdvancingField(bool needsFull) const
{
    for (int i = 0; i + 1 < kFields; ++i)
    {
        const qzguivalue<int32_t>* field = m_Fields[i];
        const uint64_t length = field->GetText().GetLength();
        if (field->HasFocus() != 0 && (needsFull ? length == 3 : length > 0))
        {
            return i;
        }
    }
    return -1;
}

void qzguienteripbox::Advance(int from)
{
    m_Advancing = true;
    m_Fields[from]->SendEvent(58, nullptr);
    m_Fields[from + 1]->SendEvent(57, nullptr);
    m_Advancing = false;
}

void qzguienteripbox::OnChildEvent(qzguiobject* /*sender*/)
{
    if (m_Advancing)
    {
        return;
    }
    const int from = AdvancingField(true);
    if (from >= 0)
    {
        Advance(from);
    }
}

int qzguienteripbox::OnKeyDown(int key, int modifiers, int character)
{
    if (key == kKeyRight || (character == '.' && modifiers == 0))
    {
        const int from = AdvancingField(false);
        if (from >= 0)
        {
            Advance(from);
        }
        return 1;
    }
    return qzguiwhitebox::OnKeyDown(key, modifiers, character);
}
