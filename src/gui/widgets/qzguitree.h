#pragma once
#include "gui/base/qzguiframe.h"

#include <memory>

class qzguinode;
class qzguiselectablegroup;

// Items in nested, collapsible levels (the folder trees of the pickers), filled top-down like an outline: AddNode
// opens a level that takes the later additions until CloseNode ends it. Leaves and top-level nodes stand in a
// column. Owns its nodes and leaves as children and, when asked for one, a selection group for selector-frame
// items, which is not a child. Owned by its frame; render thread only.
class qzguitree : public qzguiframe
{
public:
    // The group has selection mode 1 (single) and navigation style 0.
    explicit qzguitree(bool withGroup);
    ~qzguitree() override;

    std::string_view GetTypeName() const override { return "qzguitree"; }

    // Empties the group (kept), forgets the open node and the last item, and deletes every node and leaf.
    virtual void Clear();
    // A leaf: into the deepest open node, where it takes no margin from the caller; else into the tree at the top
    // left with the margin and 20 more pixels on the left. It becomes the last item. No item does nothing (one
    // log line naming the tree).
    virtual void AddItem(qzguiitem* item, const qzguimargin& margin);
    // A node for the item inside the deepest open node, else a new top-level node that becomes the open node.
    virtual void AddNode(qzguiitem* item);

    // Ends the deepest open level; with none open, nothing.
    void CloseNode();

    qzguiselectablegroup* GetGroup() const { return m_Group.get(); }

    // The top-level node that receives further additions; owners read it after AddNode to keep each entry's node.
    qzguinode* GetOpenNode() const { return m_OpenNode; }

    qzguiitem* GetLastItem() const { return m_LastItem; }

    // For filling a tree with many entries: each addition lays out the whole tree again, so while held they leave
    // it to the last ReleaseLayout, which lays it out once, as the additions one by one would have.
    void HoldLayout() { ++m_LayoutHolds; }
    void ReleaseLayout();
    bool IsLayoutHeld() const { return m_LayoutHolds > 0; }

private:
    void RelayoutTree();

    std::unique_ptr<qzguiselectablegroup> m_Group; // none unless asked for; not a child
    qzguinode* m_OpenNode = nullptr;               // a child; none between top-level entries
    qzguiitem* m_LastItem = nullptr;               // a descendant; none after Clear
    int m_LayoutHolds = 0;
};
