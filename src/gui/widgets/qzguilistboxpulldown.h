#pragma once
#include "gui/base/qzguiframe.h"

class qzguilistbox;
class qzguiselectorlist;

// The panel a list box drops down: a popup (a press elsewhere closes it) holding a single-selection list of text
// entries that the pointer selects on press. Opens below its list box, else above it, else left of it, always on
// the screen. Owned by its list box through the frame tree; render thread only.
class qzguilistboxpulldown : public qzguiframe
{
public:
    // The owner hears the list's changes as its own 36, with this pull-down as parameter; none: nobody does.
    explicit qzguilistboxpulldown(qzguilistbox* owner);
    ~qzguilistboxpulldown() override;

    std::string_view GetTypeName() const override { return "qzguilistboxpulldown"; }

    // Presses reach the entries; the panel itself does nothing with them.
    void OnLeftDown() override {}

    void Open() override;
    const qzguiskin& GetSkin() const override;
    // A shown pull-down stays on the screen when its list box lays it out again (a new choice, a new text).
    void Place(int code, const qzguiarea& rect) override;
    // Escape and Return close the pull-down; every other key is the list box's.
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguiselectorlist* GetList() const { return m_List; }

    qzguilistbox* GetOwner() const { return m_Owner; }

private:
    // Places the pull-down by the code beside its list box; how many edges the screen then had to move.
    int PlaceBeside(int code);

    qzguiselectorlist* m_List = nullptr; // child
    qzguilistbox* m_Owner = nullptr;     // the parent; not owned
    bool m_Trying = false;               // Open is trying the places beside the box and checks each itself
};
