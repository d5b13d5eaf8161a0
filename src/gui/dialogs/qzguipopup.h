#pragma once
#include "gui/dialogs/qzguipulldown.h"

// A context menu: a pull-down that opens at the pointer, below it or, when the screen's bottom pushes it up over
// the pointer, above it. Its position is in screen coordinates wherever it hangs in the tree. Opening a pop-up
// closes the other open pop-up of its owner bar (the bar's open pull-down) and the parent's other open sub-pop-up;
// closing it closes its open sub-pop-ups. Created once by its owner and reused; render thread only.
class qzguipopup : public qzguipulldown
{
public:
    explicit qzguipopup(int kind = 0);

    std::string_view GetTypeName() const override { return "qzguipopup"; }

    void Open() override;
    void Close() override;
    // Relative to the root screen rather than the parent.
    void UpdateOrigin() override;

    // The item under the pointer when the pop-up opened; none while closed.
    qzguiitem* GetHoverAtOpening() const { return m_HoverAtOpening; }

private:
    qzguiitem* m_HoverAtOpening = nullptr; // not owned
};
