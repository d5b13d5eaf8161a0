/*
 * Tests the help window against help files that the tests write into a temporary folder, plus the
 * help files under data/help. A test builds tips in memory, saves them as a .qzh file, loads that
 * into the window held by the global qzguitips_Window, and then asks for a topic by help id.
 * Loading appends hidden pages to the pages box; showing a topic reveals one matching page, and
 * stepping moves round the pages with the same id. The checks therefore work mostly on page
 * indices, which follow load order. Load before Place, since that is the order the window has at
 * start-up.
 */
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/dialogs/qzguitipspage.h"
#include "gui/dialogs/qztips.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// One localized description of a tip. A tip may hold several, even two in the same language, and
// their order matters because the first match is the one loaded.
struct description_line
{
    const char* language;
    const char* topic;
    const char* text;
};

// One tip as written to a help file. An empty picture name means the page gets no picture item at
// all, which differs from a name whose file is missing: that one gives an empty picture item.
struct tip_page
{
    const char* helpId;
    std::vector<description_line> descriptions;
    const char* picture = "";
};

// Copies by pointer and length rather than up to a terminator, so the result has exactly
// GetLength() characters.
std::string TipAscii(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

// The help window of the calling order: made, stored in the global, then loaded, then put on the root. The test bed
// gives it fonts and skins; the root deletes it, and with it clears the global, at the GUI's shutdown.
class qzguitips_window : public qzgui_testwidgets
{
protected:
    // The window starts without a parent, so until Place runs the fixture still owns it.
    qzguitips_window() { qzguitips_Window = new qzguitips; }

    // A window the test never placed is its own to delete; a placed one goes with the root.
    ~qzguitips_window() override
    {
        // The global is null when a test deleted the window itself, so it must be checked before
        // GetParent is called. A window with a parent belongs to the root, and deleting it here as
        // well would free it twice.
        if (qzguitips_Window != nullptr && qzguitips_Window->GetParent() == nullptr)
        {
            delete qzguitips_Window;
        }
    }

    // Needs a live window: after a test has deleted it, neither this nor the helpers built on it
    // may be called.
    static qzguitips& Window() { return *qzguitips_Window; }

    // Adds the window to the root; loading comes before, as at start-up.
    static void Place() { qztest_gui::Root().AddFreeChild(qzguitips_Window, 1, {}); }

    // Writes folder/name.qzh from the pages through the property writer, as the help generator does.
    void WriteHelpFile(const std::string& name, const std::vector<tip_page>& pages)
    {
        qztips tips;
        for (const tip_page& page : pages)
        {
            // The pointer is used only until the next tip is appended, so growth of the list
            // cannot leave it dangling here.
            qztip* tip = tips.tips.EmplaceBack();
            tip->help_id = Text(page.helpId);
            tip->picture = Text(page.picture);
            for (const description_line& d : page.descriptions)
            {
                qztip_description_localized* description = tip->tips_localized.EmplaceBack();
                description->language = Text(d.language);
                description->topic = Text(d.topic);
                description->text = Text(d.text);
            }
        }
        qz2file file;
        const std::string path = folder.File(name + ".qzh");
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // and fail at its load or page count.
        ASSERT_TRUE(
            file.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), {&qztips::GetType(), &tips}));
    }

    // Pages with one English description each, titled after their index in the file.
    void WritePages(const std::string& name, std::initializer_list<const char*> ids)
    {
        std::vector<tip_page> pages;
        for (const char* id : ids)
        {
            // These pages differ only in their help id, and ids may repeat, so tests tell them
            // apart by index.
            pages.push_back({id, {{"en", "", "body"}}});
        }
        WriteHelpFile(name, pages);
    }

    void Load(const std::string& name, const char* language = "en")
    {
        // The loader is static and finds its window through the global, so this also runs when
        // there is no window. The name goes in without its .qzh ending.
        qzguitips::LoadHelpFile(Text(name), Folder(), Text(language));
    }

    // The slash at the end is part of the argument: the path logged for a failed load has just
    // this one between folder and name.
    qzstring Folder() const { return Text(folder.GetPath().string() + "/"); }

    static const qzguiitemlist& Pages() { return Window().GetPagesBox()->GetAllChildren(); }

    // The index must be below the page count. The cast gives null for a child of another type, and
    // the helpers below use the result unchecked.
    static qzguitipspage* Page(uint64_t index) { return dynamic_cast<qzguitipspage*>(Pages()[index]); }

    // The indices of the shown pages.
    static std::vector<uint64_t> ShownPages()
    {
        std::vector<uint64_t> shown;
        for (uint64_t i = 0; i < Pages().GetCount(); ++i)
        {
            // Reads the page's own state, not whether it can be seen: a page still counts here
            // after the window around it has closed.
            if (Pages()[i]->IsShown())
            {
                shown.push_back(i);
            }
        }
        return shown;
    }

    // The title is the first child of a page, with or without a picture.
    static std::string Title(uint64_t index) { return TipAscii(Page(index)->GetAllChildren()[0]->GetText()); }

    static std::string Body(uint64_t index)
    {
        const qzguiitemlist& children = Page(index)->GetAllChildren();
        // The body is the last child: index 1 on a page without a picture, index 2 on a page with
        // one. Counting from the end covers both.
        return TipAscii(children[children.GetCount() - 1]->GetText());
    }

    static qzguibutton* Next() { return Window().GetButtonFrame()->GetNextButton(); }

    static qzguibutton* Previous() { return Window().GetButtonFrame()->GetPreviousButton(); }

    qztest_tempfolder folder{"qzguitips"};
};
} // namespace

// Looks at the window before any file is loaded: adding it to the root must not open it, and the
// button row and the pages box must share the content frame.
TEST_F(qzguitips_window, BuildsAClosedHelpWindowWithItsCloseButtonAndAnEmptyPagesBox)
{
    Place();
    EXPECT_EQ(Window().GetTypeName(), "qzguiwindow");
    EXPECT_FALSE(Window().IsShown());
    EXPECT_EQ(Window().GetTitleItem()->GetText(), Text("Help"));
    EXPECT_EQ(Window().GetSizing(0), 4);
    EXPECT_EQ(Window().GetSizing(1), 4);
    EXPECT_EQ(Window().GetButtonFrame()->GetParent(), Window().GetContentFrame());
    EXPECT_EQ(Window().GetButtonFrame()->GetPlacementCode(), 6);
    EXPECT_EQ(Window().GetButtonFrame()->GetCancelButton()->GetLabel()->GetText(), Text("Close"));
    EXPECT_EQ(Window().GetPagesBox()->GetParent(), Window().GetContentFrame());
    EXPECT_EQ(Window().GetPagesBox()->GetPlacementCode(), 7);
    EXPECT_EQ(Window().GetPagesBox()->GetSizing(0), 4);
    EXPECT_EQ(Pages().GetCount(), 0u);
    EXPECT_TRUE(Window().GetFilter().IsEmpty());
    EXPECT_EQ(Window().GetCurrentPage(), 0);
}

TEST_F(qzguitips_window, LoadsOnePageATipFromTheFirstDescriptionInExactlyThatLanguage)
{
    WriteHelpFile("general_help",
                  {
                      {"x", {{"en", "first", "one"}, {"de", "zweite", "zwei"}, {"en", "third", "three"}}},
                      {"y", {{"de", "nur", "deutsch"}}},
                      {"z", {}},
                  });

    // For "en", x gives "first" and its later English entry is ignored, while y and z add no page.
    // For "de", x and y give one page each. "EN" matches nothing because the comparison respects
    // case, and an empty language is no wildcard.
    struct
    {
        const char* language;
        std::vector<std::string> titles;
    } const cases[] = {{"en", {"first"}}, {"EN", {}}, {"de", {"zweite", "nur"}}, {"", {}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Loading appends, so each case needs a new window. Otherwise the "de" case would count
        // the page left from "en" and find three instead of two.
        delete qzguitips_Window;
        qzguitips_Window = new qzguitips;
        Load("general_help", c.language);
        // Stops before the loop below could index pages that do not exist.
        ASSERT_EQ(Pages().GetCount(), c.titles.size());
        for (uint64_t i = 0; i < c.titles.size(); ++i)
        {
            EXPECT_EQ(Title(i), c.titles[i]);
        }
        EXPECT_TRUE(ShownPages().empty()) << "every page waits hidden after loading";
    }
}

TEST_F(qzguitips_window, SecondFileAppendsItsPagesAndShowHelpSearchesBoth)
{
    WritePages("general_help", {"airrace", "limbo"});
    WritePages("tipsoftheday", {"tip", "limbo"});
    Load("general_help");
    Load("tipsoftheday");
    Place();
    ASSERT_EQ(Pages().GetCount(), 4u);
    // The first file fills indices 0 and 1, the second 2 and 3. The repeated id stays as two
    // separate pages.
    const char* ids[] = {"airrace", "limbo", "tip", "limbo"};
    for (uint64_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(TipAscii(Page(i)->GetHelpId()), ids[i]);
    }
    qzguitips_ShowHelp(Text("tip"));
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});
    // The current page is now 2, yet the result is 1 and not 3: a new topic is searched from just
    // after page 0, not from just after the current page.
    qzguitips_ShowHelp(Text("limbo"));
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{1});
    // Stepping does go on from the current page: from 1 it passes "tip" at 2 and reaches the
    // second file's "limbo" at 3.
    Window().OnNext();
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{3});
}

TEST_F(qzguitips_window, ShowHelpStartsAfterPageZeroAndNextAndPreviousWrapOverTheTopic)
{
    WritePages("general_help", {"a", "b", "a", "c"});
    Load("general_help");
    Place();
    // The search order is 1, 2, 3, 0, so the "a" at index 2 is found before the one at index 0.
    qzguitips_ShowHelp(Text("a"));
    EXPECT_TRUE(Window().IsShown());
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2}) << "page 0 is looked at last";
    EXPECT_EQ(Window().GetCurrentPage(), 2);
    EXPECT_TRUE(Next()->IsShown());
    EXPECT_TRUE(Previous()->IsShown());

    // The row's events reach the window through its bindings, as the buttons' clicks do.
    Window().GetButtonFrame()->SendEvent(49, nullptr);
    // Event 49 steps forward: from 2 it passes "c" at 3 and wraps to 0. The next one passes "b" at
    // 1 and returns to 2.
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{0});
    Window().GetButtonFrame()->SendEvent(49, nullptr);
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});
    // Event 48 steps backward: from 2 past 1 to 0, then from 0 it wraps to 3, which is "c", and
    // stops at 2.
    Window().GetButtonFrame()->SendEvent(48, nullptr);
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{0});
    Window().GetButtonFrame()->SendEvent(48, nullptr);
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});

    // Close hides the window; the page keeps its state.
    Window().GetButtonFrame()->SendEvent(47, nullptr);
    EXPECT_FALSE(Window().IsShown());
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});
}

// Covers the same steps as the event test, but through pointer clicks, so the buttons must also be
// laid out where the pointer can hit them.
TEST_F(qzguitips_window, ClickingNextPreviousAndCloseStepsTheTopicAndClosesTheWindow)
{
    WritePages("general_help", {"a", "b", "a"});
    Load("general_help");
    Place();
    qzguitips_ShowHelp(Text("a"));
    // Laid out and clipped as the frame step leaves it, then pressed and released at the button's centre.
    const auto click = [](const qzguiitem& button)
    {
        // Has to run before each click, because the click goes to the button's position and that
        // is only current after layout and update.
        Relayout(&Window());
        qztest_gui::Root().Update();
        qztest_gui::Click(button);
    };
    // Showing "a" opened page 2, the last one, so Next wraps to 0 and Previous wraps back to 2.
    click(*Next());
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{0});
    click(*Previous());
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});
    click(*Window().GetButtonFrame()->GetCancelButton());
    EXPECT_FALSE(Window().IsShown());
}

TEST_F(qzguitips_window, ButtonsShowOnlyForATopicOfTwoOrMorePagesAndAnUnknownTopicOpensEmpty)
{
    WritePages("general_help", {"a", "b", "a", "c"});
    Load("general_help");
    Place();

    // The order of the cases matters because they share one window. "a" between "c" and "b" makes
    // the buttons appear and then vanish again, and "nothing" after "b" proves that the old page
    // is hidden even when no new one replaces it.
    struct
    {
        const char* id;
        std::vector<uint64_t> shown;
        bool buttons;
    } const cases[] = {{"c", {3}, false}, {"a", {2}, true}, {"b", {1}, false}, {"nothing", {}, false}, {"", {}, false}};

    // One after the other on the open window: each call shows its own topic.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        qzguitips_ShowHelp(Text(c.id));
        EXPECT_TRUE(Window().IsShown());
        EXPECT_EQ(ShownPages(), c.shown);
        EXPECT_EQ(Next()->IsShown(), c.buttons);
        EXPECT_EQ(Previous()->IsShown(), c.buttons);
        EXPECT_EQ(TipAscii(Window().GetFilter()), c.id);
    }
    // The 1 comes from "b"; the two searches after it matched nothing and left it alone.
    EXPECT_EQ(Window().GetCurrentPage(), 1) << "a search without a match keeps the current page";

    // The only match is shown again by Next.
    qzguitips_ShowHelp(Text("c"));
    // With a single match the step goes all the way round, 0, 1, 2, and ends on page 3 where it
    // began.
    Window().OnNext();
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{3});
}

TEST_F(qzguitips_window, PageStacksTitlePictureAndBodyWithHashesAsLineBreaks)
{
    // The tip names the picture without folder or ending; the file has to lie beside the help file
    // as glider.bmp.
    const std::string picture = folder.File("glider.bmp");
    qztest_tempfolder::Write(picture, qztexture_testing::MakeBmp(8, 4, 32,
                                                                 [](int32_t, int32_t) {
                                                                     return std::array<uint8_t, 4>{10, 20, 30, 255};
                                                                 }));
    WriteHelpFile("general_help", {
                                      {"a", {{"en", "Plain", "first#second"}}, ""},
                                      {"b", {{"en", "Pictured", "text"}}, "glider"},
                                      {"c", {{"en", "Missing", "text"}}, "nosuchpicture"},
                                  });
    Load("general_help");
    ASSERT_EQ(Pages().GetCount(), 3u);

    const qzguiitemlist& plain = Page(0)->GetAllChildren();
    // Must hold before the fixed indices below are used: 0 is the title and 1 the body only when
    // there is no picture between them.
    ASSERT_EQ(plain.GetCount(), 2u) << "no picture item without a picture name";
    EXPECT_EQ(Title(0), "Plain");
    EXPECT_EQ(Body(0), "first\nsecond");
    EXPECT_EQ(plain[0]->GetPlacementCode(), 12);
    EXPECT_EQ(plain[0]->GetLayoutMargin(), qzguimargin(8));
    EXPECT_EQ(plain[1]->GetPlacementCode(), 12);
    EXPECT_EQ(plain[1]->GetLayoutMargin(), qzguimargin(8));
    EXPECT_EQ(static_cast<qzguitext*>(plain[1])->GetLayoutMode(), 2) << "the body wraps";
    EXPECT_EQ(Page(0)->GetSizing(0), 4);
    EXPECT_EQ(Page(0)->GetTypeName(), "qzguiframe");

    // Page 1 has a picture file and page 2 only a name. Both get the same three children, so a
    // missing file changes the texture but not the layout.
    for (uint64_t index : {1u, 2u})
    {
        SCOPED_TRACE(Title(index));
        const qzguiitemlist& children = Page(index)->GetAllChildren();
        ASSERT_EQ(children.GetCount(), 3u);
        auto* image = dynamic_cast<qzguipicture*>(children[1]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetPlacementCode(), 12);
        EXPECT_EQ(image->GetLayoutMargin(), qzguimargin());
        EXPECT_EQ(static_cast<bool>(image->GetTexture()), index == 1) << "a missing picture stays empty";
    }
}

TEST_F(qzguitips_window, PictureNamesThatLeaveTheHelpFolderAreRefusedAndLogged)
{
    // A picture beside the help folder that a climbing name would reach.
    qztest_tempfolder::Write(std::filesystem::path(folder.GetPath()).parent_path().string() + "/qzguitips_outside.bmp",
                             qztexture_testing::MakeBmp(4, 4, 32,
                                                        [](int32_t, int32_t) {
                                                            return std::array<uint8_t, 4>{1, 2, 3, 255};
                                                        }));
    // Covers climbing, both kinds of slash, a bare "..", and "a..b", which climbs nowhere but is
    // expected to be refused too.
    const char* names[] = {"../qzguitips_outside", "sub/name", "sub\\name", "..", "a..b"};
    std::vector<tip_page> pages;
    for (const char* name : names)
    {
        pages.push_back({"a", {{"en", name, "text"}}, name});
    }
    WriteHelpFile("general_help", pages);
    qztest_logcapture log;
    Load("general_help");
    // Refusing a picture must not cost the page: title and body still load, and the picture item
    // stays without a texture.
    ASSERT_EQ(Pages().GetCount(), std::size(names));
    for (uint64_t i = 0; i < std::size(names); ++i)
    {
        SCOPED_TRACE(names[i]);
        auto* image = dynamic_cast<qzguipicture*>(Page(i)->GetAllChildren()[1]);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->GetTexture());
        // The closing quote is part of the search, so ".." does not also count the line for
        // "../qzguitips_outside".
        EXPECT_EQ(log.Count("help picture name '" + std::string(names[i]) + "'"), 1);
    }
}

TEST_F(qzguitips_window, UnreadableHelpFilesLogOneLineWithTheFullPathAndAddNothing)
{
    WritePages("general_help", {"a"});
    qztest_tempfolder::Write(folder.File("empty.qzh"), {});
    qztest_tempfolder::Write(folder.File("short.qzh"), {0x00, 0xFF, 0x13});
    for (const char* name : {"missing", "empty", "short"})
    {
        SCOPED_TRACE(name);
        // Loaded again on each round, so the count before the bad file is 1, then 2, then 3. That
        // shows earlier pages survive each kind of failure.
        Load("general_help");
        const uint64_t before = Pages().GetCount();
        // Created after the good load, so the counts concern the unreadable file alone.
        qztest_logcapture log;
        Load(name);
        const std::string path = folder.GetPath().string() + "/" + name + ".qzh";
        EXPECT_EQ(log.Count("ERROR opening help file"), 1);
        // The first count allows only one error line; this one also fixes its path and that the
        // line ends right after it.
        EXPECT_EQ(log.Count("ERROR opening help file '" + path + "'\n"), 1);
        EXPECT_EQ(Pages().GetCount(), before) << "the pages loaded before stay";
    }
}

TEST_F(qzguitips_window, DamagedOrEmptyHelpFilesAddNoPagesAndNeverCrash)
{
    std::vector<uint8_t> binary(4096);
    for (size_t i = 0; i < binary.size(); ++i)
    {
        // Fills the file with the same irregular bytes on each run, so a failure can be repeated.
        // Index 0 gives 7; index 8 gives 1055 ^ 1 = 1054, which the cast cuts to 30.
        binary[i] = static_cast<uint8_t>((i * 131u + 7u) ^ (i >> 3));
    }
    qztest_tempfolder::Write(folder.File("binary.qzh"), binary);
    // These two are well-formed files: one has no tips, the other has tips without descriptions,
    // and neither may yield a page.
    WriteHelpFile("nolist", {});
    WriteHelpFile("nodescriptions", {{"a", {}}, {"b", {}}});
    // Opens the file, the tip list and its first element, then ends without closing any of them.
    const std::string text = "<[file][][]\n<[qztips][][]\n<[list_qztip][tips][]\n<[qztip][element][0]\n";
    qztest_tempfolder::Write(folder.File("cut.qzh"), std::vector<uint8_t>(text.begin(), text.end()));
    for (const char* name : {"binary", "nolist", "nodescriptions", "cut"})
    {
        SCOPED_TRACE(name);
        Load(name);
        // The window is shared by the four files, so zero here also means that none of the earlier
        // ones left a page behind.
        EXPECT_EQ(Pages().GetCount(), 0u);
    }
    Place();
    // A search over an empty pages box must still end, and it opens the window with nothing in it.
    qzguitips_ShowHelp(Text("a"));
    EXPECT_TRUE(Window().IsShown());
    EXPECT_TRUE(ShownPages().empty());
}

TEST_F(qzguitips_window, WithoutAWindowLoadAndShowLogOneLineAndDoNothing)
{
    // The file is valid, so the missing window is the only thing that can stop the load.
    WritePages("general_help", {"a"});
    delete qzguitips_Window;
    EXPECT_EQ(qzguitips_Window, nullptr) << "a deleted window clears the global";
    qztest_logcapture log;
    Load("general_help");
    qzguitips_ShowHelp(Text("a"));
    // One line for the load and one for the show; together with the next check, nothing else may
    // be logged.
    EXPECT_EQ(log.Count("\n"), 2);
    EXPECT_EQ(log.Count("no help window"), 2);
    EXPECT_EQ(log.Count("ERROR opening help file"), 0);
}

TEST_F(qzguitips_window, TenThousandPagesLoadAndStepWithWrapAround)
{
    constexpr uint64_t kPages = 10000;
    qztips tips;
    for (uint64_t i = 0; i < kPages; ++i)
    {
        qztip* tip = tips.tips.EmplaceBack();
        // Ids alternate, so each step has to skip one page: "even" owns 0, 2, 4 up to 9998.
        tip->help_id = Text(i % 2 == 0 ? "even" : "odd");
        qztip_description_localized* description = tip->tips_localized.EmplaceBack();
        description->language = Text("en");
        description->topic = Text("page " + std::to_string(i));
    }
    qz2file file;
    const std::string path = folder.File("many.qzh");
    ASSERT_TRUE(
        file.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), {&qztips::GetType(), &tips}));
    Load("many");
    Place();
    ASSERT_EQ(Pages().GetCount(), kPages);
    qzguitips_ShowHelp(Text("even"));
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{2});
    // From 2 back to 0. The second call wraps to 9999, which is "odd", and stops at 9998, or
    // kPages - 2.
    Window().OnPrevious();
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{0});
    Window().OnPrevious();
    EXPECT_EQ(ShownPages(), std::vector<uint64_t>{kPages - 2});
    EXPECT_EQ(Title(kPages - 2), "page 9998");
}

TEST_F(qzguitips_window, ShippedHelpFilesHaveAnEnglishPageForEveryHelpId)
{
    // Reads the source tree rather than the temporary folder, so an edit to the help data can
    // break this test.
    const std::string help = std::string(QZ_SOURCE_DIR) + "/data/help/";
    qztest_logcapture log;
    qzguitips::LoadHelpFile(Text("general_help"), Text(help), Text("en"));
    qzguitips::LoadHelpFile(Text("tipsoftheday"), Text(help), Text("en"));
    Place();
    EXPECT_EQ(log.Count("ERROR opening help file"), 0);
    // Eleven ids are checked below, so more than eleven pages means that at least one page exists
    // beyond them.
    EXPECT_GT(Pages().GetCount(), 11u) << "the pages and some tips of the day";
    for (const char* id :
         {"airrace", "balloonpop", "heli_precision", "limbo", "pylonrace", "torque_trainer", "hover_trainer",
          "spot_landing", "spot_landing_onesided", "spot_landing_circular", "spot_landing_autorot"})
    {
        SCOPED_TRACE(id);
        qzguitips_ShowHelp(Text(id));
        const std::vector<uint64_t> shown = ShownPages();
        ASSERT_EQ(shown.size(), 1u);
        // Some ids begin with another one, such as "spot_landing" and "spot_landing_onesided", so
        // this makes sure that the whole id was matched.
        EXPECT_EQ(TipAscii(Page(shown[0])->GetHelpId()), id);
        EXPECT_FALSE(Title(shown[0]).empty());
        EXPECT_FALSE(Body(shown[0]).empty());
    }
}
