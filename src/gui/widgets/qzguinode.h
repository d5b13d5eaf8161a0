#pragma once
#include "gui/widgets/qzguitable.h"

class qzguilist;
class qzguinodebox;
class qzguinodeline;
class qzguitree;

// One level of a tree: a two-column, two-row table whose first row holds the expand/collapse box and the node's
// item, and whose second row holds the connecting line and the list of the node's children (sub-nodes and
// leaves). Filled like an outline: a new sub-node stays open and takes later additions until it is closed. Owns
// its box, item, line and child list as children, and through the list its sub-nodes and leaves; owned by its
// tree or its parent node's child list. Render thread only.
class qzguinode : public qzguitable
{
public:
    // Takes the item; a node made without one shows an empty item in its place.
    qzguinode(qzguiitem* item, qzguitree* tree);
    ~qzguinode() override;

    std::string_view GetTypeName() const override { return "qzguinode"; }

    // The table's pass, then the line stretched along the children: the pass sizes the cells after their content.
    void LayoutAxis(int axis) override;
    // "+", "-" and Right expand the node (no key collapses it); Down moves the focus on past the node. With a
    // modifier, and for other keys, the frame's keys.
    int OnKeyDown(int key, int modifiers, int character) override;

    // Adding a cell to a node adds a leaf.
    void AddCell(qzguiitem* item, int code, const qzguimargin& margin) override { AddItem(item, code, margin); }

    // A leaf: into the open sub-node, else into the child list at the top left with 20 more pixels of left
    // margin (the code is not used at this level). No item does nothing (one log line).
    virtual void AddItem(qzguiitem* item, int code, const qzguimargin& margin);
    // Ends the deepest open level below this node; the answer is the node whose open sub-node that was.
    virtual qzguinode* CloseNode();
    // A sub-node for the item in the deepest open level below this node; it stays open.
    virtual void AddNode(qzguiitem* item);

    // Shows the child list with the box expanded, and lays the node out again.
    void Expand();
    // Lays the node out again at once; its parents follow at the next update.
    void RelayoutNode();

    qzguinodebox* GetNodeBox() const { return m_Box; }

    qzguinodeline* GetLine() const { return m_Line; }

    qzguiitem* GetItem() const { return m_Item; }

    qzguilist* GetChildList() const { return m_ChildList; }

    qzguinode* GetOpenSubNode() const { return m_OpenSubNode; }

    qzguitree* GetTree() const { return m_Tree; }

private:
    // Box, line, item and child list sit in the cells, which own them.
    qzguinodebox* m_Box = nullptr;
    qzguinodeline* m_Line = nullptr;
    qzguiitem* m_Item = nullptr;
    qzguilist* m_ChildList = nullptr;
    qzguinode* m_OpenSubNode = nullptr; // in the child list; none when additions stay at this level
    qzguitree* m_Tree = nullptr;        // not owned
};
