/*
 * Builds a frame whose header strip is moved up onto the top border, and opens a gap in that
 * border for it. A horizontal layout measures the strip, turns its height and the skin's corner
 * widths into margins and then lays out the box; placement later reads where the strip landed and
 * sets the gap from that. Both constructors go through BuildFrame, so the strip exists even
 * without a header.
 */
#include "gui/widgets/qzguiframebox.h"

#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitexturematrix.h"

qzguiframebox::qzguiframebox(const qzstring& header)
{
    BuildFrame(new qzguitext(header, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0));
}

qzguiframebox::qzguiframebox(qzguiitem* header)
{
    BuildFrame(header);
}

void qzguiframebox::BuildFrame(qzguiitem* header)
{
    m_Strip = new qzguiframe;
    m_Header = header;
    ApplySkin();
    SetSizing(2, 4);
    SetHitMode(2);
    m_Strip->SetSizing(4, 4);
    m_Strip->SetMinSize(16, 16);
    m_Strip->SetMaxSize(10000000, 10000000);
    m_Strip->SetSize(m_Strip->GetWidth(), m_Strip->GetHeight());
    AddChild(m_Strip, 7, {}, 1);
    if (m_Header != nullptr)
    {
        m_Strip->AddChild(m_Header, 4, {}, 1);
    }
    m_Strip->SetClipMode(1);
}

void qzguiframebox::LayoutAxis(int axis)
{
    if (axis != 0)
    {
        qzguiframe::LayoutAxis(1);
        m_Strip->LayoutAxis(1);
        return;
    }
    // The strip's height is needed already in the horizontal pass, as it goes into the margins
    // that the box's own layout then works with.
    m_Strip->LayoutAxis(0);
    m_Strip->LayoutAxis(1);
    FitStripMargins();
    qzguiframe::LayoutAxis(0);
}

void qzguiframebox::FitStripMargins()
{
    // Subtracting the padding cancels the box's inset: an own left margin of 0, a padding of 6 and
    // a gap offset of 3 give 0 - 6 + 3 + 4 = 1.
    const qzguimargin& own = m_Strip->GetBaseMargin();
    const qzguimargin& padding = GetPadding();
    const int32_t height = m_Strip->GetHeight();
    // The header starts one gap end into the gap and keeps one gap end and the right corner free after it; its
    // middle lies on the top edge, half of it above the box (the skin's outer margin leaves room for that).
    const qzguimargin margin{own.left - padding.left + GapOffset() + kGapEnd,
                             own.right - padding.right + kGapEnd + RightCornerWidth(),
                             own.top - padding.top - height / 2, own.bottom + padding.top};
    // Without this test each horizontal layout would invalidate the placement again.
    if (!(margin == m_Strip->GetLayoutMargin()))
    {
        m_Strip->SetLayoutMargin(margin);
        InvalidatePlacement();
    }
}

void qzguiframebox::PlaceLayoutChildren()
{
    qzguiframe::PlaceLayoutChildren();
    if (qzguiblockstructure* block = GetBlockStructure())
    {
        // Read after the base call, which places the strip. A strip at x 20 that is 50 wide gives
        // a gap from 16 that is 58 wide.
        const qzguiarea& strip = m_Strip->GetRect();
        block->SetTopGap(strip.x - kGapEnd, strip.width + 2 * kGapEnd);
    }
}

int32_t qzguiframebox::GapOffset() const
{
    const qzguiblockstructure* block = GetBlockStructure();
    const qzguitexturematrix* matrix = block != nullptr ? block->GetMatrix() : nullptr;
    if (matrix == nullptr || matrix->GetRegion(0, 0).valid == 0)
    {
        return 0;
    }
    const int32_t width = matrix->GetRegion(0, 0).width[0] - matrix->GetBorderLeft();
    return width > 0 ? width : 0;
}

int32_t qzguiframebox::RightCornerWidth() const
{
    const qzguiblockstructure* block = GetBlockStructure();
    const qzguitexturematrix* matrix = block != nullptr ? block->GetMatrix() : nullptr;
    // With a single column the last one is also the left one, which GapOffset already counts.
    if (matrix == nullptr || matrix->GetRegion(0, 0).valid == 0 || matrix->GetColumnCount() < 2)
    {
        return 0;
    }
    const int32_t width = matrix->GetRegion(0, 0).width[matrix->GetColumnCount() - 1] - matrix->GetBorderRight();
    return width > 0 ? width : 0;
}

const qzguiskin& qzguiframebox::GetSkin() const
{
    return qzguiskin_FrameBox();
}
