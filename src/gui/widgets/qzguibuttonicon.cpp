/*
 * Switches one button between a label and an arrow, both built once as children and then opened or
 * closed in turn. A new button starts with an empty label and its arrow closed.
 */
#include "gui/widgets/qzguibuttonicon.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiarrow.h"

namespace
{
struct arrow_look
{
    int32_t variant;    // the arrow's skin variant: 0 left, 1 right, 2 up, 3 down
    qzguimargin margin; // added to the arrow's skin margin, away from the side it points to
};

// clang-format off
constexpr arrow_look kArrowLooks[] = {
    {2, {0, 0, 0, 8}},
    {3, {0, 0, 8, 0}},
    {0, {0, 8, 0, 0}},
    {1, {8, 0, 0, 0}},
};
// clang-format on
} // namespace

qzguibuttonicon::qzguibuttonicon()
{
    m_Label = new qzguitext(qzstring(), 2, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1);
    AddChild(m_Label, 1, {}, 1);
    ApplySkin();
    SetSizing(0, 0);
    SetFocusMode(1);
    SetPointerShape(7);
    m_Arrow = new qzguiarrow(0);
    m_Arrow->SetSizing(0, 0);
    AddChild(m_Arrow, 1, {}, 1);
    m_Arrow->SetHitMode(1);
    m_Arrow->Close();
}

void qzguibuttonicon::SetText(const qzstring& text)
{
    m_Label->SetText(text);
    m_Label->Open();
    m_Arrow->Close();
}

void qzguibuttonicon::SetArrowDirection(int direction)
{
    m_Label->SetText(qzstring());
    m_Arrow->Open();
    m_Label->Close();
    // The arrow is already open here, so a direction out of range shows it with its former variant
    // and margin.
    if (direction < 0 || direction > 3)
    {
        return;
    }
    // The direction is a table index, not a variant: 0 gives variant 2 (up) with 8 added to the
    // bottom margin.
    const arrow_look& look = kArrowLooks[direction];
    m_Arrow->SetDirection(look.variant);
    // Starting from the base margin, not the current one, keeps repeated calls from adding up.
    m_Arrow->SetLayoutMargin(m_Arrow->GetBaseMargin() + look.margin);
    m_Arrow->InvalidateLayout();
}

const qzguiskin& qzguibuttonicon::GetSkin() const
{
    return qzguiskin_ButtonIcon();
}
