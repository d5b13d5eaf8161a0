#pragma once
#include "gui/base/qzguiframe.h"

// The GUI root: one frame covering the whole window, made by qzgui_Init and deleted by qzgui_Shutdown. Its keys go
// to its menu bar (Alt) or to the key target (the simulator's chat window), which qzgui_KeyTarget holds so that
// deleting that item clears it. Render thread only.
class qzguiscreen : public qzguiframe
{
public:
    qzguiscreen(); // shown, active, focused; focus mode 5, hit anywhere inside

    std::string_view GetTypeName() const override { return "qzguiscreen"; }

    // Marks the screen alone: its children keep their positions when the window changes size.
    void InvalidatePosition() override { qzguiitem::InvalidatePosition(); }

    int OnKeyDown(int key, int modifiers, int character) override;

    qzguiitem* GetKeyTarget() const { return qzgui_KeyTarget; }

    void SetKeyTarget(qzguiitem* target) { qzgui_KeyTarget = target; }

private:
    bool m_Routing = false; // a key is on its way to the key target
};
