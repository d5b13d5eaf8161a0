#pragma once
#include "gui/base/qzguiframe.h"

class qzguitext;

// An icon with a caption, taken by the mouse as one unit: the caption below the icon (layout mode 4) or to its
// right (any other mode). Its click goes on to the icon, and its pointer state lights icon and caption together.
// Owned by its frame; render thread.
class qzguiiconframe : public qzguiframe
{
public:
    // The icon (may be none) becomes a child.
    qzguiiconframe(qzguiitem* icon, const qzstring& caption, int layoutMode);

    std::string_view GetTypeName() const override { return "qzguiiconframe"; }

    const qzstring& GetText() const override;
    void SetText(const qzstring& text) override;
    // The frame's own state as items keep it, and the same state to icon and caption.
    void SetState(int state) override;
    qzguiitem* FindTextItem() override;

    qzguiitem* GetIcon() const { return m_Icon; }

    qzguitext* GetCaption() const { return m_Caption; }

    int32_t GetLayoutMode() const { return m_LayoutMode; }

private:
    qzguiitem* m_Icon = nullptr; // a child, or none
    qzguitext* m_Caption = nullptr;
    int32_t m_LayoutMode = 0;
};
