/*
 * Checks the support screen: which page each icon opens, how the language and the guide affect it,
 * where boxes and icons sit, and what the credits and notices say. A target is either a web
 * address or the guide file, and the fixture's recorder writes it down as text instead of opening
 * it. The language is set before a screen is built, and a log capture is started before it too,
 * since some lines are expected as soon as the screen exists. The tests without the fixture check
 * plain functions and the list of localized texts.
 */
#include "core/qzversion.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_painter.h"
#include "menu/menu_support.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_iconbutton.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_application.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float kSupportWideH = 0.5625f; // 800 x 450
const qzstring_u8 kSupportInfo("https://www.example.org/info");
const qzstring_u8 kSupportPage("https://www.example.org/support");

// Copies by length, so an empty text gives an empty std::string.
std::string SupportBytes(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

std::string SupportText(const qzstring& text)
{
    return SupportBytes(qzstring_u8::ConstructFromString(text));
}

// "web:" and the address, or "file:" and the guide's path.
std::string SupportTarget(const menu_support::page& target)
{
    if (!target.address.IsEmpty())
    {
        return "web:" + SupportBytes(target.address);
    }
    return "file:" + SupportText(target.file.ToString());
}

// The shell's painter is the fixture's while a test runs; the settings live in a temporary folder; the pages go
// to a recorder instead of a browser.
class menu_support_Fixture : public paint_drawfixture
{
protected:
    // Set after the base class has built the painter, so screens made in a test body find it.
    menu_support_Fixture() { menu_painter = painter.get(); }

    // Takes the pointer back before the base class destroys the painter.
    ~menu_support_Fixture() override { menu_painter = nullptr; }

    void SetLanguage(const qzstring_u8& language)
    {
        settings.Write([&language](qzsettings_sim& values) { values.language = language; });
    }

    // The function keeps a pointer to the fixture, so a screen that holds it must not outlive the
    // test. Returning true reports the page as opened.
    menu_support::page_opener Recorder()
    {
        return [this](const menu_support::page& target)
        {
            opened.push_back(SupportTarget(target));
            return true;
        };
    }

    // A guide that exists, in the temporary folder.
    qzstring_path Guide()
    {
        qztest_tempfolder::Write(configFolder.File("README.md"), {'#'});
        return qzstring_path::ConstructFromChars(4096, configFolder.File("README.md").c_str());
    }

    qztest_application application;
    // Declared before the settings, which build their path from it.
    qztest_tempfolder configFolder{"menu_support_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
    std::vector<std::string> opened;
};
} // namespace

TEST_F(menu_support_Fixture, EnglishOpensBothPagesWithTheLanguageSuffix)
{
    SetLanguage("en");
    // The empty guide path plays no part here, because both addresses are set.
    menu_support screen(kSupportWideH, &settings, kSupportInfo, kSupportPage, qzstring_path(), Recorder());
    ASSERT_NE(screen.GetWebIcon(), nullptr);
    ASSERT_NE(screen.GetHelpIcon(), nullptr);
    EXPECT_TRUE(screen.GetWebIcon()->Raise(paint_event::Tap));
    EXPECT_TRUE(screen.GetHelpIcon()->Raise(paint_event::Tap));
    const std::vector<std::string> expected = {"web:https://www.example.org/info?lang=en",
                                               "web:https://www.example.org/support?lang=en"};
    // The whole list is compared, so an extra opening or a changed order would fail as well.
    EXPECT_EQ(opened, expected);
}

TEST_F(menu_support_Fixture, OnlyATwoLetterLanguageAddsTheSuffix)
{
    struct language_case
    {
        std::string language;
        const char* suffix;
    };

    // The suffix needs exactly two characters and both must be letters: one or three are refused,
    // and so are a digit and a question mark, which would otherwise end up in the address.
    const language_case cases[] = {
        {"de", "?lang=de"}, {"", ""}, {"eng", ""}, {"e", ""}, {"e1", ""}, {"d?", ""},
    };
    for (const language_case& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Built from a size and a pointer, so the empty language works like the others.
        SetLanguage(qzstring_u8::ConstructFromChars(c.language.size(), c.language.data()));
        menu_support screen(kSupportWideH, &settings, kSupportInfo, kSupportPage, qzstring_path(), Recorder());
        // The targets are read from the screen, so nothing has to be opened in this test.
        EXPECT_EQ(SupportBytes(screen.GetInfoPage().address), SupportBytes(kSupportInfo) + c.suffix);
        EXPECT_EQ(SupportBytes(screen.GetSupportPage().address), SupportBytes(kSupportPage) + c.suffix);
    }
}

TEST_F(menu_support_Fixture, TheWebIconHasTheFocusAndReturnOpensTheInformationPage)
{
    SetLanguage("en");
    menu_support screen(kSupportWideH, &settings, kSupportInfo, kSupportPage, qzstring_path(), Recorder());
    EXPECT_EQ(screen.GetTree().GetFocus(), screen.GetWebIcon());
    // Return goes to the control with the focus, so this one call has to open the same page as a
    // tap on the web icon.
    screen.OnEnter();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "web:https://www.example.org/info?lang=en");
}

TEST_F(menu_support_Fixture, AnIconOpensItsSetAddressElseTheGuide)
{
    struct page_case
    {
        const char* name;
        qzstring_u8 info;
        qzstring_u8 support;
        // The language is "de" in each case, so web targets carry its suffix while guide targets
        // have none.
        std::vector<std::string> opened; // the guide's path stands in for "file:"
        // First the information text, then the support text: true where it has to speak of the
        // guide instead of a web page.
        bool guideTexts[2];
        // An empty text asks for no particular line.
        const char* logged;
    };

    const page_case cases[] = {
        {"both set",
         kSupportInfo,
         kSupportPage,
         {"web:https://www.example.org/info?lang=de", "web:https://www.example.org/support?lang=de"},
         {false, false},
         ""},
        {"none set", "", "", {"file:", "file:"}, {true, true}, ""},
        {"support set",
         "",
         "http://help.example.org/",
         {"file:", "web:http://help.example.org/?lang=de"},
         {true, false},
         ""},
        // An earlier version saved placeholders on the reserved domain, which no host answers.
        {"placeholders",
         "https://rcsim.invalid/info",
         "HTTPS://user@Docs.INVALID.:8080/x",
         {"file:", "file:"},
         {true, true},
         "WARNING: support page address 'HTTPS://user@Docs.INVALID.:8080/x' names no reachable host"},
    };
    const qzstring_path guide = Guide();
    const std::string guideText = SupportText(guide.ToString());
    for (const page_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLanguage("de");
        // The recorder adds to one list in the fixture, so what the case before it opened has to
        // go first.
        opened.clear();
        // Starts before the screen is built and ends with the case, so each case sees its own
        // lines.
        qztest_logcapture log;
        menu_support screen(kSupportWideH, &settings, c.info, c.support, guide, Recorder());
        ASSERT_TRUE(screen.GetWebIcon()->IsEnabled());
        ASSERT_TRUE(screen.GetHelpIcon()->IsEnabled());
        EXPECT_TRUE(screen.GetWebIcon()->Raise(paint_event::Tap));
        EXPECT_TRUE(screen.GetHelpIcon()->Raise(paint_event::Tap));
        std::vector<std::string> expected = c.opened;
        for (std::string& target : expected)
        {
            // A bare "file:" gets the guide's path, which is known only at run time; web targets
            // stay as they are.
            target += target == "file:" ? guideText : "";
        }
        EXPECT_EQ(opened, expected);
        // The information text has to begin with the words about the guide, while the support text
        // may hold its word anywhere.
        EXPECT_EQ(SupportText(screen.GetInfoText()).rfind("The guide", 0) == 0, c.guideTexts[0]);
        EXPECT_EQ(SupportText(screen.GetSupportText()).find("Troubleshooting") != std::string::npos, c.guideTexts[1]);
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
    }
}

TEST(menu_support, OnlyAHostInTheReservedInvalidDomainCannotBeReached)
{
    // The decision rests on the last label of the host, whatever its case. User name, port and a
    // closing dot are left out, and path and query don't count. So "notinvalid" and
    // "rcsim.invalid.example" are reachable, and so is "x" with ".invalid" in its query.
    const std::pair<const char*, bool> cases[] = {
        {"https://rcsim.invalid/info", false},     {"https://invalid", false},
        {"http://a.b.InValid.:80/x?y#z", false},   {"https://me:pw@rcsim.invalid", false},
        {"https://www.example.org/invalid", true}, {"https://notinvalid/", true},
        {"https://invalid.example.org/", true},    {"https://rcsim.invalid.example/", true},
        {"https://x/?u=a.invalid", true},
    };
    for (const auto& [address, reachable] : cases)
    {
        SCOPED_TRACE(address);
        EXPECT_EQ(menu_support::CanBeReached(qzstring_u8::ConstructFromCString(address)), reachable);
    }
}

TEST_F(menu_support_Fixture, BoxesAndIconsSitWhereHPutsThem)
{
    struct layout_case
    {
        float h;
        float e, boxLeft, boxWidth, boxHeight, lowerBottom, upperBottom;
    };

    // e = 0.015 H, x_b = 0.65 + e, w_b = 0.35 - 2e, h_b = (0.905 H - 3e) / 2, y_l = e, y_u = h_b + 2e.
    const layout_case cases[] = {
        {0.5625f, 0.0084375f, 0.6584375f, 0.333125f, 0.241875f, 0.0084375f, 0.25875f},
        {1.0f, 0.015f, 0.665f, 0.32f, 0.43f, 0.015f, 0.46f},
    };
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.h);
        // The layout is worked out from h alone, so it can be checked without a screen.
        const menu_support::layout l(c.h);
        EXPECT_NEAR(l.margin, c.e, 1e-6f);
        EXPECT_NEAR(l.box_left, c.boxLeft, 1e-6f);
        EXPECT_NEAR(l.box_width, c.boxWidth, 1e-6f);
        EXPECT_NEAR(l.box_height, c.boxHeight, 1e-6f);
        EXPECT_NEAR(l.lower_bottom, c.lowerBottom, 1e-6f);
        EXPECT_NEAR(l.upper_bottom, c.upperBottom, 1e-6f);
        // The two boxes reach from e to e below the title bar.
        EXPECT_NEAR(l.upper_bottom + l.box_height, 0.905f * c.h - c.e, 1e-6f);

        menu_support screen(c.h, &settings, kSupportInfo, kSupportPage, qzstring_path(), Recorder());
        for (paint_iconbutton* icon : {screen.GetWebIcon(), screen.GetHelpIcon()})
        {
            ASSERT_NE(icon, nullptr);
            // Icons are centred across their box. The margins on both sides cancel out, so the
            // middle is at 0.825 for either h.
            EXPECT_NEAR(icon->m_X0 + icon->m_Width / 2.0f, c.boxLeft + c.boxWidth / 2.0f, 1e-6f);
            EXPECT_NEAR(icon->m_Width, 0.12f, 1e-7f);
        }
        // The web icon belongs to the upper box and the help icon to the lower one, each 0.012
        // above its box's bottom.
        EXPECT_NEAR(screen.GetWebIcon()->m_Y0, c.upperBottom + 0.012f, 1e-6f);
        EXPECT_NEAR(screen.GetHelpIcon()->m_Y0, c.lowerBottom + 0.012f, 1e-6f);
    }
}

TEST_F(menu_support_Fixture, EmptyCaptionsDrawNothingWhileEveryNameIsDrawn)
{
    menu_support screen(kSupportWideH, &settings, kSupportInfo, kSupportPage, qzstring_path(), Recorder());
    // Draws one whole frame; the checks below look for texts in what it produced.
    screen.Frame(paint_MenuFrame());
    std::vector<qzpaint_vertex> vertices;
    // Texts may be spread over several batches, so all vertices are gathered before the search.
    for (const batch& drawn : Batches())
    {
        vertices.insert(vertices.end(), drawn.vertices.begin(), drawn.vertices.end());
    }
    // Looks for a vertex at the lower left corner where a text should begin. The tolerance of
    // 0.0001 is far below the row distance of about 0.0139, so a neighbouring row can't be
    // mistaken for the one asked for.
    const auto glyphStartsAt = [&vertices](double x, double y)
    {
        for (const qzpaint_vertex& v : vertices)
        {
            if (std::fabs(v.x - x) < 1e-4 && std::fabs(v.y - y) < 1e-4)
            {
                return true;
            }
        }
        return false;
    };
    // The frame at A = 0.5625 with the square test font (a unit as wide as the text is high): f = 0.015 A,
    // s = 0.0235 A, D = 1.05 s; the rows start 3 D under the version line, which sits 4 D under the logo's
    // bottom plus f; the names column starts 1.05 times the widest caption ("Flight model", 12 units) right of
    // the captions'.
    const double a = kSupportWideH;
    const double f = 0.015 * a;
    const double s = 0.0235 * a;
    const double d = 1.05 * s;
    const double panel = 0.905 * a - 2.0 * f;
    const double logoWidth = (0.65 - f) / 2.0;
    // With the numbers above: 0.4921875 + 0.0084375 - 0.0882148 + 0.0084375 - 0.0555188 = about
    // 0.3653.
    const double versionY = panel + f - 1.1 * logoWidth / 4.0 + f - 4.0 * d;
    const double captionsX = 2.5 * f;
    // The names start at about 0.0211 + 1.05 x 12 x 0.01321875 = 0.1877, whether or not their row
    // has a caption.
    const double namesX = captionsX + 1.05 * 12.0 * s;
    EXPECT_TRUE(glyphStartsAt(captionsX, versionY));
    // The rows that open a group of credits. The rows between them have an empty caption, and
    // nothing may be drawn at the captions' edge there.
    const int withCaption[] = {0, 3, 6, 9, 12, 15};
    int captions = 0;
    for (int row = 0; row < menu_support::kCreditCount; ++row)
    {
        SCOPED_TRACE(row);
        // Row 0 is three line distances under the version line, at about 0.3237, and each further
        // row is one distance lower.
        const double y = versionY - 3.0 * d - row * d;
        const bool expected = std::find(std::begin(withCaption), std::end(withCaption), row) != std::end(withCaption);
        EXPECT_EQ(glyphStartsAt(captionsX, y), expected);
        EXPECT_TRUE(glyphStartsAt(namesX, y));
        captions += expected ? 1 : 0;
    }
    // Fails if kCreditCount no longer reaches row 15, which the loop alone wouldn't notice.
    EXPECT_EQ(captions, 6);
}

TEST_F(menu_support_Fixture, AnEmptyAddressTurnsItsIconOffWithALogLine)
{
    // Has to exist before the screen, because both lines checked below are expected without any
    // tap.
    qztest_logcapture log;
    menu_support screen(kSupportWideH, &settings, qzstring_u8(), kSupportPage,
                        qzstring_path::ConstructFromChars(4096, configFolder.File("absent.md").c_str()), Recorder());
    ASSERT_NE(screen.GetWebIcon(), nullptr);
    // Neither an address nor a guide is left for this icon, so it stays on the screen but is
    // turned off.
    EXPECT_FALSE(screen.GetWebIcon()->IsEnabled());
    // The absent guide doesn't matter to the second icon, which has an address of its own.
    EXPECT_TRUE(screen.GetHelpIcon()->IsEnabled());
    EXPECT_TRUE(log.Contains("guide '" + configFolder.File("absent.md") + "' not found"));
    EXPECT_TRUE(log.Contains("no information page address in the settings and no guide, its icon is off"));
    // Return must neither open the page without a target nor move on to the help icon, which is
    // still on.
    screen.OnEnter();
    EXPECT_TRUE(opened.empty());
}

TEST_F(menu_support_Fixture, AnAddressThatIsNotAWebPageIsRefusedWithALogLine)
{
    qztest_logcapture log;
    SetLanguage("en");
    // The desktop's browser helper itself: it refuses before it starts anything.
    menu_support screen(kSupportWideH, &settings, qzstring_u8("file:///etc/passwd"), kSupportPage, qzstring_path());
    // The tap counts as handled although the page is refused; the log line is what tells the
    // difference. The icon is on because its address isn't empty.
    EXPECT_TRUE(screen.GetWebIcon()->Raise(paint_event::Tap));
    EXPECT_TRUE(log.Contains("unable to open internet browser with address 'file:///etc/passwd?lang=en'"));
}

TEST(menu_support, TheVersionLineNamesTheProgramItsVersionAndBuildDate)
{
    const qzstring_u8 line = qzstring_u8::ConstructFromString(menu_support::MakeVersionLine());
    // Built from the same two version functions as the line itself, so the check holds for any
    // version and build date.
    EXPECT_EQ(SupportBytes(line), std::string(qzversion::GetVersionText()) + " (" + qzversion::GetBuildDate() + ")");
    EXPECT_EQ(SupportBytes(line).rfind("rcsim ", 0), 0u);
}

TEST(menu_support, TheNoticesNameEveryLibraryTheProgramUsesAndTheTextsNoPlaceholder)
{
    std::string notices;
    std::string website;
    for (const qzlocalizedtext* entry : qzlocalizedtext::GetList())
    {
        if (entry->GetContext() == qzstring("module_support"))
        {
            // Reads the default text and not a translation, so the result doesn't depend on the
            // language in use.
            const std::string text = SupportBytes(qzstring_u8::ConstructFromString(entry->GetDefaultText()));
            if (entry->GetKey() == qzstring("ML_Credits3rdParty"))
            {
                // Stays empty if the entry isn't found, and then the search below fails for each
                // library by name.
                notices = text;
            }
            else if (entry->GetKey() == qzstring("TextWebsite"))
            {
                website = text;
            }
        }
    }
    // What src/platform, src/file and src/net link, and the two loaders the program opens itself.
    for (const char* library :
         {"zlib", "SDL2", "OpenAL Soft", "libsndfile", "libcurl", "hidapi", "Opus", "Vulkan", "OpenXR"})
    {
        // A case-sensitive search, so a name has to be spelled in the notices as it is here.
        EXPECT_NE(notices.find(library), std::string::npos) << library;
    }
    // Needed first: an empty text contains neither of the two phrases and would pass both checks
    // below.
    ASSERT_FALSE(website.empty());
    EXPECT_EQ(website.find(".invalid"), std::string::npos) << website;
    EXPECT_EQ(website.find("the button"), std::string::npos) << website;
}
