/*
 * Shows one choice as the text of an edit box and lets keys or a pop-up list change it. The
 * selection itself lives in the list's group: the key handler and OnSelectNone send it events, and
 * a change comes back from the pull-down to OnChildEvent, which copies the chosen entry's text
 * into the box. The constructor creates the pull-down and the arrow button, and the other methods
 * use both without a null check. WidthToShow and GetTextRoom measure in opposite directions around
 * the same margins, padding and arrow width.
 */
#include "gui/widgets/qzguilistbox.h"

#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"
#include "gui/widgets/qzguilistboxpulldown.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"

#include <algorithm>

namespace
{
constexpr int kListBoxKeyUp = 256;
constexpr int kListBoxKeyDown = 257;
constexpr int kListBoxKeyEscape = 260;
constexpr int kListBoxKeyReturn = 269;
constexpr int kListBoxKeySpace = 303;

// A shown entry's text is one line; the choices of a dialog stay far below these.
constexpr int64_t kListBoxLineLimit = 1000;
constexpr int64_t kListBoxCharacterLimit = 1000000000;

constexpr int kArrowButtonSide = 20; // pixels
constexpr int kDownArrowDirection = 3;

// The arrow button's width once laid out; before, the side it asks for.
int32_t ArrowWidth(const qzguibox& arrow)
{
    // A button laid out 24 wide with side margins of 0 and 1 counts as 25; one still at width 0
    // counts as 21, so measuring works before the first layout.
    const qzguimargin& margin = arrow.GetLayoutMargin();
    return std::max(arrow.GetWidth(), kArrowButtonSide) + margin.left + margin.right;
}
} // namespace

qzguilistbox::qzguilistbox()
    : qzguieditbox(0, false, kListBoxLineLimit, kListBoxCharacterLimit)
{
    SetFocusMode(1);
    SetPointerShape(0);
    SetHitMode(3);
    SetSizing(0, 4);

    m_PullDown = new qzguilistboxpulldown(this);
    AddChild(m_PullDown, 27, {}, 1);
    // A press on the box reaches the pull-down as its event 32, which opens it; event 33 is the
    // closing counterpart.
    qzguiobject_Connect(this, 3, m_PullDown, 32);

    m_ArrowButton = new qzguibox;
    m_ArrowButton->SetSizing(0, 0);
    m_ArrowButton->SetNaturalSize(kArrowButtonSide, kArrowButtonSide);
    m_ArrowButton->SetSize(kArrowButtonSide, kArrowButtonSide);
    // The width follows the height the box gives it, square as the preferred size.
    m_ArrowButton->SetSizing(5, 1);
    m_ArrowButton->SetHitMode(3);
    m_ArrowButton->SetClipMode(1);
    // Into this frame's own flow, so that no nested frame opens for the other direction.
    InsertLayoutChild(m_ArrowButton, 5, {0, 0, 1, 0}, 1);
    m_ArrowButton->BringToFront();

    m_Arrow = new qzguiarrow(kDownArrowDirection);
    m_Arrow->SetSizing(0, 0);
    m_ArrowButton->AddChild(m_Arrow, 2, {}, 1);

    // The pull-down gets opened once while the box is being built, so it is closed here to start
    // hidden.
    m_PullDown->Close();
    qzguiobject_Connect(this, 58, m_PullDown, 33);
}

qzguilistbox::~qzguilistbox() = default;

qzguiselectorlist* qzguilistbox::GetList() const
{
    return m_PullDown->GetList();
}

void qzguilistbox::OnChildEvent(qzguiobject* sender)
{
    if (sender != m_PullDown)
    {
        return;
    }
    // The anchor is the chosen entry. Without one, or when the entry holds no text item, the box
    // keeps the text it had.
    qzguiselectorframe* anchor = GetList()->GetGroup()->GetAnchor();
    qzguiitem* text = anchor != nullptr ? anchor->FindTextItem() : nullptr;
    if (text != nullptr)
    {
        SetText(text->GetText());
    }
}

void qzguilistbox::OnSelectNone()
{
    GetList()->GetGroup()->SendEvent(56, nullptr);
}

void qzguilistbox::ApplyAlternateStyle()
{
    SetColour({0.0f, 0.0f, 0.0f, 0.3f});
    // The text item comes back as a general item, so only a real qzguitext gets the white colour
    // and the style.
    if (auto* text = dynamic_cast<qzguitext*>(FindTextItem()))
    {
        text->SetColour({1.0f, 1.0f, 1.0f, 1.0f});
        text->SetStyle(4);
    }
    m_PullDown->SetAlpha(0.5f);
    m_ArrowButton->SetAlpha(0.5f);
}

int qzguilistbox::OnKeyDown(int key, int modifiers, int character)
{
    // With a modifier held none of these keys is special and the edit box gets the key.
    if (modifiers == 0)
    {
        switch (key)
        {
        case kListBoxKeyUp:
            GetList()->GetGroup()->SendEvent(48, nullptr);
            return 1;
        case kListBoxKeyDown:
            GetList()->GetGroup()->SendEvent(49, nullptr);
            SendEvent(57, nullptr);
            return 1;
        case kListBoxKeyEscape:
        case kListBoxKeyReturn:
        case kListBoxKeySpace:
            // While the pull-down is hidden these three keys fall through to the edit box; while
            // shown they are used up by closing it.
            if (m_PullDown->IsShown())
            {
                m_PullDown->SendEvent(33, nullptr);
                return 1;
            }
            break;
        default:
            break;
        }
    }
    return qzguieditbox::OnKeyDown(key, modifiers, character);
}

void qzguilistbox::AddItem(const qzstring& text)
{
    GetList()->AddChild(new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, {}, 1);
    const auto& members = GetList()->GetGroup()->GetMembers();
    if (members.IsEmpty())
    {
        return;
    }
    // The list has just appended the text, so the last member of its group is the frame made for
    // it.
    qzguiselectorframe* entry = members.Back();
    // The focus stays with the list box, which steps the choice by keys.
    entry->SetFocusMode(0);
    // The press selected the entry; the release ends the choice.
    qzguiobject_Connect(entry, 4, m_PullDown, 33);
}

int32_t qzguilistbox::WidthToShow(const qzstring& text) const
{
    const qzguitext* shown = GetTextItem();
    // Summed in 64 bits and capped at the end, so a very long text gives INT32_MAX instead of
    // wrapping to a negative width.
    int64_t advance = 0;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        advance += shown->CharAdvance(text.GetData()[i]);
    }
    const qzguimargin& textMargin = shown->GetLayoutMargin();
    const qzguimargin& padding = GetPadding();
    const int64_t width =
        advance + textMargin.left + textMargin.right + padding.left + padding.right + ArrowWidth(*m_ArrowButton);
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

int32_t qzguilistbox::GetTextRoom() const
{
    const qzguimargin& textMargin = GetTextItem()->GetLayoutMargin();
    const qzguimargin& padding = GetPadding();
    // Undoes the sum in WidthToShow: with margins of 2 and 2, padding of 3 and 3 and an arrow of
    // 21, an advance of 50 needs a width of 81, and a width of 81 leaves 50. A box narrower than
    // its fixed parts gives a negative room.
    return GetWidth() - padding.left - padding.right - textMargin.left - textMargin.right - ArrowWidth(*m_ArrowButton);
}
