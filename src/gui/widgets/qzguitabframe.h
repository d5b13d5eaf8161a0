#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiframe.h"

class qzguitab;

// A row of tabs over a panel of pages of which the selected tab's is shown (mode 1), or a row of tabs alone whose
// owner reacts to the frame's event 36 (other modes). Selecting raises 36 on the frame with the tab as parameter;
// LEFT and RIGHT on a tab step through the shown, enabled tabs. The panel is sized for the largest page, so
// switching never changes the frame's size. Reports the type name of its base. Owned by its parent; render thread.
class qzguitabframe : public qzguiframe
{
public:
    explicit qzguitabframe(int mode);
    ~qzguitabframe() override;

    // A tab with a title text for the page (which may be none).
    void AddTab(const qzstring& title, qzguiitem* page, const qzguimargin& margins);
    // An existing tab and its page (none: a tab without page, as the tab bar has them). Both become children.
    void RegisterPage(qzguitab* tab, qzguiitem* page, const qzguimargin& margins);

    // Event 36: selects the sender when it is one of the tabs; other senders change nothing.
    void OnChildEvent(qzguiobject* sender) override;

    // Events 48 and 49; nothing before a tab has been selected.
    void OnPrevious() override { Step(-1); }

    void OnNext() override { Step(1); }

    void SelectPrevious() { Step(-1); }

    void SelectNext() { Step(1); }

    // In mode 1 the page area grows to hold each page in turn, then keeps its size while the frame fits around it.
    void LayoutAxis(int axis) override;
    // Passed to every page, shown or hidden, before the frame's own.
    void PlaceAxis(int axis) override;

    int32_t GetMode() const { return m_Mode; }

    qzguiframe* GetTabRow() const { return m_TabRow; }

    qzguiframe* GetPageArea() const { return m_PageArea; }

    const qzlist<qzguiitem*>& GetPages() const { return m_Pages; }

    const qzlist<qzguitab*>& GetTabs() const { return m_Tabs; }

    qzguiitem* GetCurrentPage() const { return m_CurrentPage; }

    qzguitab* GetCurrentTab() const { return m_CurrentTab; }

    int32_t GetCurrentIndex() const { return m_CurrentIndex; }

private:
    void Select(uint64_t index);
    void Step(int direction);
    void MeasurePageArea(int axis);
    // Sized by the parent on that axis (modes 1 and 2), which the page area then follows.
    bool IsStretched(int axis) const;

    int32_t m_Mode = 1;
    qzguiframe* m_TabRow = nullptr;   // a child of the page area (mode 1) or of the frame
    qzguiframe* m_PageArea = nullptr; // a child in mode 1; owned by the frame alone otherwise
    qzlist<qzguiitem*> m_Pages;       // children of the page area, in the order registered
    qzlist<qzguitab*> m_Tabs;         // children of the tab row, in the order registered
    qzguiitem* m_CurrentPage = nullptr;
    int32_t m_PageLeast[2] = {0, 0}; // stretched axes: the largest page's extent, below which the area stays
    qzguitab* m_CurrentTab = nullptr;
    int32_t m_CurrentIndex = -1;
};
