#include "gui/widgets/qzguinode.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_log.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguinodebox.h"
#include "gui/widgets/qzguinodeline.h"
#include "gui/widgets/qzguitree.h"

namespace
{
constexpr int kNodeKeyPlus = 43;
constexpr int kNodeKeyMinus = 45;
constexpr int kNodeKeyDown = 257;
constexpr int kNodeKeyRight = 259;

// The indentation of a leaf under its node, on top of what its skin and caller ask for.
constexpr int kNodeLeafIndent = 20;
} // namespace

qzguinode::qzguinode(qzguiitem* item, qzguitree* tree)
    : qzguitable(2, 2, 3, 0, 0)
    , m_Box(new qzguinodebox(this))
    , m_Line(new qzguinodeline)
    , m_Item(item)
    , m_ChildList(new qzguilist(0))
    , m_Tree(tree)
{
    if (m_Item == nullptr)
    {
        qzgui_Log("%s made without an item shows an empty one\n", qzstring("qzguinode"));
        m_Item = new qzguiitem;
        m_Item->SetSizing(0, 0);
    }
    // The cells fill row by row: the box left of the item, the line left of the children.
    qzguitable::AddChild(m_Box, 2, {}, 1);
    qzguitable::AddChild(m_Item, 12, {}, 1);
    qzguitable::AddChild(m_Line, 2, {}, 1);
    qzguitable::AddChild(m_ChildList, 12, {}, 1);
    SetSizing(4, 4);
    m_Line->SetSizing(0, 1);
    // The box and the line overlap their neighbours through negative skin margins, which would leave the first
    // column no width and clip the box away; the column keeps room for the whole box.
    const qzlist<qzguiframe*>& cells = GetCells();
    cells[0]->SetMinSize(m_Box->GetWidth(), m_Box->GetHeight());
    cells[2]->SetMinSize(m_Box->GetWidth(), 0);
}

qzguinode::~qzguinode() = default;

void qzguinode::LayoutAxis(int axis)
{
    const bool pending = GetSizeCount(axis) > 0;
    qzguitable::LayoutAxis(axis);
    if (pending && GetCells().count > 2)
    {
        GetCells()[2]->StretchCrossAxis(1);
    }
}

int qzguinode::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0)
    {
        switch (key)
        {
        case kNodeKeyPlus:
        case kNodeKeyMinus:
        case kNodeKeyRight:
            Expand();
            return 2;
        case kNodeKeyDown:
            FocusNext(1);
            return 2;
        default:
            break;
        }
    }
    return qzguitable::OnKeyDown(key, modifiers, character);
}

void qzguinode::AddItem(qzguiitem* item, int code, const qzguimargin& margin)
{
    if (m_OpenSubNode != nullptr)
    {
        m_OpenSubNode->AddItem(item, code, margin);
        return;
    }
    if (item == nullptr)
    {
        qzgui_Log("%s: no item to add\n", qzstring("qzguinode"));
        return;
    }
    m_ChildList->AddChild(item, 12, margin + qzguimargin(kNodeLeafIndent, 0, 0, 0), 1);
    RelayoutNode();
}

qzguinode* qzguinode::CloseNode()
{
    if (m_OpenSubNode != nullptr && m_OpenSubNode->m_OpenSubNode != nullptr)
    {
        return m_OpenSubNode->CloseNode();
    }
    m_OpenSubNode = nullptr;
    return this;
}

void qzguinode::AddNode(qzguiitem* item)
{
    if (m_OpenSubNode != nullptr)
    {
        m_OpenSubNode->AddNode(item);
        return;
    }
    auto* node = new qzguinode(item, m_Tree);
    m_OpenSubNode = node;
    m_ChildList->AddChild(node, 12, {}, 1);
    RelayoutNode();
}

void qzguinode::Expand()
{
    m_ChildList->Open();
    m_Box->SetBoxState(qzguinodebox::kExpanded);
    RelayoutNode();
}

void qzguinode::RelayoutNode()
{
    InvalidateLayout();
    if (m_Tree == nullptr || !m_Tree->IsLayoutHeld())
    {
        Relayout();
    }
}
