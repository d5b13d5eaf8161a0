#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"

#include <cstdint>

class qzguiprevnextcancelframe;
class qzguiwhitebox;

// The program's one help window: pages loaded from help files (".qzh") for one language, shown one at a time by
// help id. Previous and Next step through the pages of the current id with wrap-around; the Cancel button reads
// "Close". It keeps the window's type name. Made at GUI start-up and stored in qzguitips_Window; owned by the root
// screen; render thread.
class qzguitips : public qzguiwindow
{
public:
    qzguitips(); // not opened
    ~qzguitips() override;

    // Adds to qzguitips_Window one page for each tip of folder + name + ".qzh" with a description in the language
    // (compared exactly), then hides every page. A file that cannot be read logs one line and adds nothing; so
    // does a call while there is no window.
    static void LoadHelpFile(const qzstring& name, const qzstring& folder, const qzstring& language);

    // Hides every page and opens the next page with the filter's id from the page after start in the direction
    // (> 0 forwards, else backwards), wrapping; start itself is looked at last. Nothing matches: none is shown.
    void ShowMatchingPage(int64_t start, int32_t direction);

    void OnNext() override { ShowMatchingPage(m_CurrentPage, +1); }

    void OnPrevious() override { ShowMatchingPage(m_CurrentPage, -1); }

    qzguiprevnextcancelframe* GetButtonFrame() const { return m_Buttons; }

    qzguiwhitebox* GetPagesBox() const { return m_Pages; }

    const qzstring& GetFilter() const { return m_Filter; }

    void SetFilter(const qzstring& helpId) { m_Filter.Assign(helpId); }

    int64_t GetCurrentPage() const { return m_CurrentPage; }

private:
    qzguiprevnextcancelframe* m_Buttons = nullptr; // child
    qzstring m_Filter;                             // the id of the latest qzguitips_ShowHelp
    int64_t m_CurrentPage = 0;                     // index into the pages box's children
    qzguiwhitebox* m_Pages = nullptr;              // child; its children, in the order added, are the pages
};

// The program's help window; null before the GUI start-up made it and after the root screen deleted it.
extern qzguitips* qzguitips_Window;

// Opens qzguitips_Window on the first page with the id and shows Previous and Next only when two or more pages
// carry it. Without a window: one log line, nothing else.
void qzguitips_ShowHelp(const qzstring& helpId);
