#pragma once
#include "gui/base/qzguiitem.h"

#include <cstdint>

class qzguinode;

// The expand/collapse box in front of a tree node's item. Its box state is 0 expanded (children shown) or 1
// collapsed, and the skin variant always equals it. A click shows or hides the node's child list. Owned by its
// node; render thread only.
class qzguinodebox : public qzguiitem
{
public:
    static constexpr int32_t kExpanded = 0;
    static constexpr int32_t kCollapsed = 1;

    // A box without a node ignores clicks.
    explicit qzguinodebox(qzguinode* node = nullptr);
    ~qzguinodebox() override;

    std::string_view GetTypeName() const override { return "qzguinodebox"; }

    const qzguiskin& GetSkin() const override;

    // Collapsed: opens the node's child list; expanded: closes it. Then the new state and the node relaid out.
    void OnClick() override;

    // Box state and skin variant together.
    void SetBoxState(int32_t state);

    int32_t GetBoxState() const { return m_BoxState; }

    qzguinode* GetNode() const { return m_Node; }

private:
    qzguinode* m_Node = nullptr; // not owned: the node owns the box
    int32_t m_BoxState = kExpanded;
};
