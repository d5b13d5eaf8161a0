#pragma once
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"

#include <vector>

// The GUI root for the toolkit's tests: a started GUI on a 1280 × 1024 screen, a clock driving qzgui_Update,
// items that keep the events they got, placed at a screen position, and presses and drags at an item's centre.
// Tests only.
class qztest_guiitem : public qzguiitem
{
public:
    int HandleEvent(int id, void* parameter) override
    {
        events.push_back(id);
        return qzguiitem::HandleEvent(id, parameter);
    }

    // The pointer events alone, without 16 over, 19 moved, 2 move and the focus and activation (57, 59) a
    // press brings: what a test of presses and drags compares.
    std::vector<int> Buttons() const
    {
        std::vector<int> result;
        for (int event : events)
        {
            if (event != 16 && event != 19 && event != 2 && event != 57 && event != 59)
            {
                result.push_back(event);
            }
        }
        return result;
    }

    std::vector<int> events;
};

class qztest_gui
{
public:
    qztest_gui() { qzgui_Init(); }

    ~qztest_gui() { qzgui_Shutdown(); }

    qztest_gui(const qztest_gui&) = delete;
    qztest_gui& operator=(const qztest_gui&) = delete;

    static qzguiframe& Root() { return *static_cast<qzguiframe*>(qzgui_Root); }

    // A shown item of the root, hit anywhere in its rectangle, lower-left corner at (x, y).
    static qztest_guiitem* AddItem(int x, int y, int width, int height, int dragMode = 0)
    {
        auto* item = new qztest_guiitem;
        Root().AddFreeChild(item, 0, {});
        item->SetParent(&Root());
        item->SetHitMode(2);
        item->SetDragMode(dragMode);
        item->SetSize(width, height);
        item->Open();
        item->SetPosition(x, y);
        Root().Relayout();
        item->UpdatePositionIfPending();
        item->SetClipRect(Root().GetClipRect());
        item->events.clear();
        return item;
    }

    static int CentreX(const qzguiitem& item) { return item.GetAbsoluteRect().x + item.GetAbsoluteRect().width / 2; }

    static int CentreY(const qzguiitem& item) { return item.GetAbsoluteRect().y + item.GetAbsoluteRect().height / 2; }

    // Moves the clock on and runs the frame step.
    void Advance(double seconds)
    {
        now += seconds;
        qzgui_Update(&now);
    }

    static int Move(int x, int y) { return qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0); }

    static void Click(const qzguiitem& item)
    {
        qzgui_MouseInput(kGuiMouseMove, CentreX(item), CentreY(item), 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, CentreX(item), CentreY(item), 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, CentreX(item), CentreY(item), 0, 0);
    }

    // Press at the centre, one move by (dx, dy), release there.
    static void Drag(const qzguiitem& item, int dx, int dy)
    {
        qzgui_MouseInput(kGuiMouseMove, CentreX(item), CentreY(item), 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, CentreX(item), CentreY(item), 0, 0);
        qzgui_MouseInput(kGuiMouseMove, CentreX(item) + dx, CentreY(item) + dy, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, CentreX(item) + dx, CentreY(item) + dy, 0, 0);
    }

    double now = 0.0; // s
};
