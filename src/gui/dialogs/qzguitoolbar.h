#pragma once
#include "gui/base/qzguiframe.h"

#include <cstdint>

class qzguiselectorframe;

// A row (or, vertical, a column) of clickable items, each wrapped in a selector frame that highlights under the
// pointer; the menu bar builds on it. Owns its items through the frame tree; render thread only.
class qzguitoolbar : public qzguiframe
{
public:
    explicit qzguitoolbar(bool vertical = false);

    std::string_view GetTypeName() const override { return "qzguitoolbar"; }

    const qzguiskin& GetSkin() const override;

    // Wraps the item in a selector frame (press selects, hover highlights, never the keyboard focus) with that
    // placement and margins inside it, and appends the frame: from the top when vertical, else from the left.
    // The frame joins no group. The frame.
    virtual qzguiselectorframe* AddItem(qzguiitem* item, int placement, const qzguimargin& margin);

    bool IsVertical() const { return m_Vertical != 0; }

    qzguiselectorframe* GetLastEntry() const { return m_LastEntry; }

private:
    int32_t m_Vertical = 0;
    qzguiselectorframe* m_LastEntry = nullptr; // a child; the frame added last
};
