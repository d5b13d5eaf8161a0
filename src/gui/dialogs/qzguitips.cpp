/*
 * Fills one window with pages read from help files and shows one whose help id matches the current
 * filter. Loading appends pages to a shared box and leaves them closed; showing help sets the
 * filter, searches the box for a match and opens it, then counts the matches to decide on the step
 * buttons. Next and Previous reuse the same search from the current page. The global window
 * pointer must be set first, or loading and showing do nothing but log.
 */
#include "gui/dialogs/qzguitips.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "file/qz2file.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/dialogs/qzguitipspage.h"
#include "gui/dialogs/qztips.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiwhitebox.h"

qzguitips* qzguitips_Window = nullptr;

namespace
{
constexpr int kEventClose = 33;
constexpr int kEventCancel = 47;
constexpr int kEventPrevious = 48;
constexpr int kEventNext = 49;

// Only pages go into the pages box; anything else never matches.
const qzguitipspage* PageAt(const qzguiwhitebox& pages, uint64_t index)
{
    // The cast gives null for a child that is no page, so callers test the result; index must be
    // below the child count.
    return dynamic_cast<const qzguitipspage*>(pages.GetAllChildren()[index]);
}

void CloseAllPages(const qzguiwhitebox& pages)
{
    for (qzguiitem* page : pages.GetAllChildren())
    {
        page->Close();
    }
}

// The first description of the tip in exactly that language, or null.
const qztip_description_localized* FindDescription(const qztip& tip, const qzstring& language)
{
    for (const qztip_description_localized& description : tip.tips_localized)
    {
        if (description.language == language)
        {
            return &description;
        }
    }
    return nullptr;
}
} // namespace

qzguitips::qzguitips()
    : qzguiwindow(0)
{
    m_Pages = new qzguiwhitebox;
    m_Pages->SetHitMode(0);
    m_Pages->SetSizing(2, 2);

    SetSizing(4, 4);
    SetTitle(qzguitips_HelpText.GetText());

    m_Buttons = new qzguiprevnextcancelframe;
    m_Buttons->GetCancelButton()->SetText(qzguitips_CloseText.GetText());
    AddChild(m_Buttons, 6, {}, 1);

    // The row's Cancel (47) reaches the window as its close event (33), while Next and Previous
    // keep their numbers.
    qzguiobject_Connect(m_Buttons, kEventCancel, this, kEventClose);
    qzguiobject_Connect(m_Buttons, kEventNext, this, kEventNext);
    qzguiobject_Connect(m_Buttons, kEventPrevious, this, kEventPrevious);

    AddChild(m_Pages, 7, {}, 1);
    m_Pages->SetSizing(4, 4);
}

qzguitips::~qzguitips()
{
    // The root screen deletes the window with its children at shutdown; the global must not outlive it.
    if (qzguitips_Window == this)
    {
        qzguitips_Window = nullptr;
    }
}

void qzguitips::LoadHelpFile(const qzstring& name, const qzstring& folder, const qzstring& language)
{
    qzstring path(folder);
    path.Append(name);
    path.AppendChars(4, ".qzh");
    // The path is built before this test so that the log line can name the file.
    if (qzguitips_Window == nullptr)
    {
        qzsysdebug::Debug(false, "qzguitips", "WARNING: no help window to load help file '%s' into\n", path);
        return;
    }

    qztips tips;
    qz2file file;
    // A failed load returns before the pages box is touched, so the pages already there, even one
    // on display, stay as they are.
    if (!file.LoadFile(qzstring_path::ConstructFromString(path), {&qztips::GetType(), &tips}))
    {
        qzsysdebug::Debug(false, "qzguitips", "ERROR opening help file '%s'\n", path);
        return;
    }

    qzguiwhitebox& pages = *qzguitips_Window->m_Pages;
    for (const qztip& tip : tips.tips)
    {
        const qztip_description_localized* description = FindDescription(tip, language);
        if (description != nullptr)
        {
            pages.AddChild(new qzguitipspage(description->topic, tip.picture, description->text, tip.help_id, folder),
                           4, {}, 1);
        }
    }
    // The box is shared by all loads, so this also closes pages of earlier files, including one on
    // display.
    CloseAllPages(pages);
}

void qzguitips::ShowMatchingPage(int64_t start, int32_t direction)
{
    CloseAllPages(*m_Pages);
    const int64_t count = static_cast<int64_t>(m_Pages->GetAllChildren().GetCount());
    if (count == 0)
    {
        return;
    }
    int64_t index = start;
    // With 3 pages and start 2, forwards looks at 0, 1, 2 and backwards at 1, 0, 2, each ending at
    // start. The count of examined pages ends the loop when start is no valid index: start 7
    // forwards looks at 0, 1, 2 and stops after the third.
    for (int64_t examined = 1;; ++examined)
    {
        if (direction > 0)
        {
            index = index + 1 >= count ? 0 : index + 1;
        }
        else
        {
            index = index <= 0 ? count - 1 : index - 1;
        }
        const qzguitipspage* page = PageAt(*m_Pages, static_cast<uint64_t>(index));
        if (page != nullptr && page->GetHelpId() == m_Filter)
        {
            // Set only on a match, so a search without one leaves the position for Next and
            // Previous unchanged.
            m_CurrentPage = index;
            m_Pages->GetAllChildren()[static_cast<uint64_t>(index)]->Open();
            return;
        }
        if (index == start || examined >= count)
        {
            return;
        }
    }
}

void qzguitips_ShowHelp(const qzstring& helpId)
{
    qzguitips* window = qzguitips_Window;
    if (window == nullptr)
    {
        qzsysdebug::Debug(false, "qzguitips", "WARNING: no help window to show help '%s' in\n", helpId);
        return;
    }
    window->Open();
    // Must come before the search, which compares pages with the stored filter and not with an
    // argument.
    window->SetFilter(helpId);
    window->ShowMatchingPage(0, +1);

    uint64_t matches = 0;
    const qzguiwhitebox& pages = *window->GetPagesBox();
    for (uint64_t i = 0; i < pages.GetAllChildren().GetCount(); ++i)
    {
        const qzguitipspage* page = PageAt(pages, i);
        if (page != nullptr && page->GetHelpId() == helpId)
        {
            ++matches;
        }
    }
    qzguiprevnextcancelframe& buttons = *window->GetButtonFrame();
    // With a single match, stepping would wrap round to the same page, so both buttons are hidden.
    if (matches >= 2)
    {
        buttons.GetNextButton()->Open();
        buttons.GetPreviousButton()->Open();
    }
    else
    {
        buttons.GetNextButton()->Close();
        buttons.GetPreviousButton()->Close();
    }
}
