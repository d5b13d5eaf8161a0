#pragma once
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// What the suites of the groups, selector frames, selector lists and radio buttons share: event counters bound to
// an object, shown lists of entries on the test root, clicks with the Shift and Ctrl flags, and radio groups whose
// buttons the pointer hits. Tests only.

// Counts one event of an object through a binding the object owns; read it while the object lives.
inline std::shared_ptr<int> qzgui_CountEvent(qzguiobject* object, int event)
{
    auto count = std::make_shared<int>(0);
    auto* binding = new qzguiaction(event, nullptr, 0, nullptr);
    binding->SetCallbackD([count](void*) { ++*count; });
    object->AddAction(binding);
    return count;
}

// Every parameter an object's event carried, in order.
inline std::shared_ptr<std::vector<void*>> qzgui_RecordEvent(qzguiobject* object, int event)
{
    auto seen = std::make_shared<std::vector<void*>>();
    auto* binding = new qzguiaction(event, nullptr, 0, nullptr);
    binding->SetCallbackC([seen](qzguiaction*, void* parameter) { seen->push_back(parameter); });
    object->AddAction(binding);
    return seen;
}

inline qzguitext* qzgui_TestText(const std::string& text)
{
    return new qzguitext(qzstring::ConstructFromChars(text.size(), text.c_str()), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                         0);
}

// An item of fixed size that the pointer hits anywhere.
inline qzguiitem* qzgui_TestBox(int width, int height)
{
    auto* box = new qzguiitem;
    box->SetSizing(0, 0);
    box->SetHitMode(2);
    box->SetNaturalSize(width, height);
    box->SetSize(width, height);
    return box;
}

// A shown column list on the root, lower-left corner at (100, 100), of count entries 80 × 20 each.
inline qzguiselectorlist* qzgui_TestList(int selectionMode, int entryMode, int count)
{
    auto* list = new qzguiselectorlist(0, selectionMode, entryMode);
    for (int i = 0; i < count; ++i)
    {
        list->AddChild(qzgui_TestBox(80, 20), 12, {}, 1);
    }
    qzguiframe& root = qztest_gui::Root();
    root.AddFreeChild(list, 0, {});
    list->Open();
    list->SetPosition(100, 100);
    root.Relayout();
    list->Relayout();
    return list;
}

inline qzguiselectorframe* qzgui_Entry(const qzguiselectorlist& list, int index)
{
    return list.GetGroup()->GetMembers()[static_cast<std::uint64_t>(index)];
}

// Move, press and release at the item's centre with the key flags (0x200 Shift, 0x400 Ctrl).
inline void qzgui_ClickWith(const qzguiitem& item, int flags)
{
    const int x = qztest_gui::CentreX(item);
    const int y = qztest_gui::CentreY(item);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, flags);
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, flags);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, flags);
}

// The members' positions of the selection, in its order.
inline std::vector<int> qzgui_SelectionIndexes(const qzguiselectablegroup& group)
{
    std::vector<int> indexes;
    for (const qzguiselectorframe* entry : group.GetSelection())
    {
        indexes.push_back(static_cast<int>(group.GetMembers().IndexOf(const_cast<qzguiselectorframe*>(entry))));
    }
    return indexes;
}

// The members' selected flags, in member order.
inline std::vector<bool> qzgui_SelectedFlags(const qzguiselectablegroup& group)
{
    std::vector<bool> flags;
    for (const qzguiselectorframe* entry : group.GetMembers())
    {
        flags.push_back(entry->IsSelected());
    }
    return flags;
}

// A started GUI with opaque 16 × 16 looks for the radio buttons, so that pointer input hits them, and a radio group
// whose buttons stand in a column in a window on the root, between two focusable items when asked.
class qzgui_testradio : public ::testing::Test
{
protected:
    qzgui_testradio()
        : atlas(32, 16,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{200, 200, 200, 255};
                })
    {
        std::vector<qzguitextureinfo> rows;
        atlas.AddGrid(rows, "radiobutton", 1, 1, 0, 0, 16, 16);
        atlas.AddGrid(rows, "radiobutton_checked", 1, 1, 16, 0, 16, 16);
        EXPECT_TRUE(atlas.Load(rows));
    }

    qzguiradiogroup* MakeGroup(int count, int clickMode, bool neighbours = false)
    {
        group = std::make_unique<qzguiradiogroup>(count, clickMode);
        window = new qzguiframe;
        window->SetFocusMode(4);
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(window, 0, {});
        window->SetClipRect(root.GetClipRect());
        window->Open();
        window->SetPosition(100, 100);
        if (neighbours)
        {
            before = Neighbour();
        }
        for (int i = 0; i < count; ++i)
        {
            window->InsertLayoutChild(group->GetButton(i), 12, {}, 1);
        }
        if (neighbours)
        {
            after = Neighbour();
        }
        for (int pass = 0; pass < 2; ++pass)
        {
            root.Relayout();
            window->InvalidatePosition();
            window->Relayout();
        }
        changes = qzgui_CountEvent(group.get(), 36);
        return group.get();
    }

    qzguiradiobutton* Button(int index) const { return group->GetButton(index); }

    // The buttons' checked flags, in order.
    std::vector<bool> Checked() const
    {
        std::vector<bool> flags;
        for (int i = 0; i < group->GetButtonCount(); ++i)
        {
            flags.push_back(Button(i)->IsChecked());
        }
        return flags;
    }

    qztest_gui gui;
    qzgui_testatlas atlas;
    std::unique_ptr<qzguiradiogroup> group; // deleted before the root, which deletes the buttons
    qzguiframe* window = nullptr;
    qzguiitem* before = nullptr;
    qzguiitem* after = nullptr;
    std::shared_ptr<int> changes;

private:
    qzguiitem* Neighbour()
    {
        qzguiitem* item = qzgui_TestBox(20, 10);
        item->SetFocusMode(1);
        window->InsertLayoutChild(item, 12, {}, 1);
        return item;
    }
};
