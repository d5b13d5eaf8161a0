/*
 * Checks the settings hub: where its buttons sit, which pages it registers, when it writes the
 * settings file and which texts it owns. The fixture lends its painter to the global menu_painter
 * and keeps a module_config in a temporary folder, so a saved file can be seen on disk. The
 * registry tests post a key or name a module and then run one frame, because the switch is looked
 * for after that frame. The last test needs neither painter nor settings and reads the global list
 * of localized texts.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "menu/menu_painter.h"
#include "menu/menu_settings.h"
#include "menu/paint_button.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_testing.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Goes through the byte string and passes the length along, so the result compares with plain
// literals and doesn't depend on a closing zero.
std::string SettingsText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// The shell's painter is the fixture's while a test runs; the settings live in a temporary folder.
class menu_settings_Fixture : public paint_drawfixture
{
protected:
    // The base class and the members are built before this body runs, so the painter exists by the
    // time the global pointer is set.
    menu_settings_Fixture() { menu_painter = painter.get(); }

    // Runs before the base class gives up its painter, so the global pointer doesn't outlive what
    // it points to.
    ~menu_settings_Fixture() override { menu_painter = nullptr; }

    // The test calls this before it builds a hub, since the number of buttons is read from a
    // freshly built one.
    void SetVrRunning(bool running)
    {
        settings.Write([running](qzsettings_sim& values) { values.vr_running = running; });
    }

    // Has to name the same file as the settings member below; the tests take its existence as the
    // sign of a save.
    std::filesystem::path BaseFile() const { return configFolder.GetPath() / "base.mcf"; }

    // One frame of 800 x 450, where the last argument is height over width: 450 / 800 = 0.5625.
    static void Step(qzprogrammodule_registry& registry) { registry.Run(0.0, 0.016, 800, 450, 0.5625f); }

    // Declared before the settings, whose initializer asks for this path; it is also destroyed
    // after them.
    qztest_tempfolder configFolder{"menu_settings_config"};
    module_config settings{qzstring::ConstructFromChars(4096, (configFolder.GetPath().string() + "/").c_str()),
                           "base.mcf"};
};
} // namespace

TEST_F(menu_settings_Fixture, ButtonsShareTheContentAreaAndVrAddsTheFifth)
{
    const char* texts[] = {"General", "View settings", "Graphics settings", "Graphics quality", "Virtual Reality"};
    for (const float h : {0.5625f, 1.0f})
    {
        for (const bool vr : {false, true})
        {
            SCOPED_TRACE(std::to_string(h) + (vr ? " with VR" : " without VR"));
            SetVrRunning(vr);
            menu_settings hub(h, &settings);
            const std::vector<paint_button*>& buttons = hub.GetButtons();
            // The fifth text is expected at the end, so the first four buttons keep their order
            // and only the pitch changes with VR.
            const size_t count = vr ? 5 : 4;
            ASSERT_EQ(buttons.size(), count);
            // The height 0.905 h is split evenly: at h = 1 four buttons get 0.22625 each and five
            // get 0.181.
            const float pitch = 0.905f * h / float(count);
            for (size_t i = 0; i < count; ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(SettingsText(*buttons[i]->GetText()), texts[i]);
                EXPECT_FLOAT_EQ(buttons[i]->m_X0, 0.35f);
                // Each button is centred in its slot, so half the pitch and half the button's
                // height of 0.05 come off the top. At h = 1 without VR the first bottom edge is
                // 0.905 - 0.113125 - 0.025 = 0.766875 and the second 0.540625.
                EXPECT_NEAR(buttons[i]->m_Y0, 0.905f * h - pitch / 2.0f - 0.025f - float(i) * pitch, 1e-6f);
                EXPECT_FLOAT_EQ(buttons[i]->m_Width, 0.3f);
                EXPECT_FLOAT_EQ(buttons[i]->m_Height, 0.05f);
                EXPECT_EQ(buttons[i]->m_Alignment, 16u);
            }
            EXPECT_EQ(SettingsText(hub.GetTitle()), "Settings");
            EXPECT_NE(hub.GetBackButton(), nullptr);
            // The next test relies on this focus: Return with no other input opens General.
            EXPECT_EQ(hub.GetTree().GetFocus(), buttons[0]);
        }
    }
}

TEST_F(menu_settings_Fixture, PagesOpenOnceAndTheHubSavesWhenLeftAndRegistersThePagesAgain)
{
    qzprogrammodule_registry registry;
    // A plain module serves as the screen below the hub, so that opening the hub has something to
    // put on the back stack.
    registry.RegisterModule("menu_main", [] { return new qzprogrammodule(); });
    // The factory builds a new hub on each visit; the end of this test depends on that second
    // construction.
    registry.RegisterModule("menu_settings", [this] { return new menu_settings(0.5625f, &settings); });
    registry.Request("menu_main");
    Step(registry);
    registry.Open("menu_settings");
    Step(registry);
    ASSERT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings"));
    // Building and showing the hub must not write the file, otherwise the check after the switch
    // would prove nothing.
    EXPECT_FALSE(std::filesystem::exists(BaseFile()));

    // Return twice on General before the switch.
    registry.PostEnter();
    // Both presses are waiting when the frame runs. If the second one opened the page again, the
    // back stack would hold more than the two entries checked below.
    registry.PostEnter();
    Step(registry);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings_general"));
    ASSERT_EQ(registry.GetBackStack().GetCount(), 2u);
    EXPECT_EQ(registry.GetBackStack()[1], qzstring_u8("menu_settings"));
    // Leaving the hub wrote the settings; the page does not.
    ASSERT_TRUE(std::filesystem::exists(BaseFile()));
    // Removing the file makes its existence a fresh signal: if it is there after the next frame,
    // the page wrote it.
    std::filesystem::remove(BaseFile());
    Step(registry);
    EXPECT_FALSE(std::filesystem::exists(BaseFile()));

    // A registration made meanwhile is replaced when the hub is built again.
    int strays = 0;
    // Takes over the page's name with a factory that counts its calls, so it shows whether the
    // hub's own registration came back.
    registry.RegisterModule("menu_settings_general",
                            [&strays]
                            {
                                ++strays;
                                return new qzprogrammodule();
                            });
    registry.PostEscape(); // the page goes back
    Step(registry);
    ASSERT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings"));
    // The file was removed earlier, so this covers both leaving the page and building the hub
    // anew.
    EXPECT_FALSE(std::filesystem::exists(BaseFile()));
    registry.PostEnter();
    Step(registry);
    EXPECT_EQ(registry.GetCurrentName(), qzstring_u8("menu_settings_general"));
    // Zero calls mean that the second hub put its own factory over the counting one before Return
    // was handled.
    EXPECT_EQ(strays, 0);
    // The hub writes on this second leave too, although the test has changed no setting in
    // between.
    EXPECT_TRUE(std::filesystem::exists(BaseFile()));
}

TEST_F(menu_settings_Fixture, EveryPageIsMadeUnderItsNameWithinTheMenusAspectRange)
{
    qzprogrammodule_registry registry;
    // Registers the pages without a hub, so each one can be requested directly by its name.
    menu_settings::RegisterPages(registry, &settings);
    for (const menu_settings::page& page : menu_settings::kPages)
    {
        registry.Request(qzstring_u8::ConstructFromCString(page.name));
        // A tall window is held at square.
        registry.Run(0.0, 0.016, 400, 800, 2.0f);
        EXPECT_EQ(registry.GetCurrentName(), qzstring_u8::ConstructFromCString(page.name));
        // A name alone would also match a plain module; the cast shows that a real menu screen was
        // made.
        EXPECT_NE(dynamic_cast<menu_screen*>(registry.GetCurrent()), nullptr) << page.name;
        EXPECT_FLOAT_EQ(registry.GetEffectiveAspect(), 1.0f) << page.name;
    }
}

TEST(menu_settings, OptionWordsAndTheTextsNoScreenShowsAreInTheRegistry)
{
    std::set<std::string> keys;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        // The list holds texts of other contexts as well, and these may come from other source
        // files.
        if (SettingsText(text->GetContext()) == "menu_settings")
        {
            keys.insert(SettingsText(text->GetKey()));
            EXPECT_EQ(SettingsText(text->GetSourceFile()), "menu_settings.cpp");
        }
    }
    for (const char* key : {"TextSettingsTitle",
                            "TextSettingsGeneral",
                            "TextSettingsView",
                            "TextSettingsGraphicsSettings",
                            "TextSettingsGraphicsQuality",
                            "TextSettingsVR",
                            "TextOff",
                            "TextOn",
                            "TextNo",
                            "TextYes",
                            "TextLow",
                            "TextHigh",
                            "TextShow",
                            "TextHide",
                            "TextFade",
                            "TextAll",
                            "TextOnlyActive",
                            "TextRopeLength",
                            "TextDragSpeedRatio",
                            "TextGeneralInvertCameraControl1",
                            "TextGeneralInvertCameraControl2",
                            "TextGeneralCameraControlNormal",
                            "TextGeneralCameraControlInvert",
                            "TextGeneralFlightInformation",
                            "TextGeneralControls",
                            "TextGeneralApproachGuides",
                            "TextGeneralLandmarks",
                            "TextGeneralControlsGUITransparency1",
                            "TextGeneralControlsGUITransparency2",
                            "TextGeneralOverlay",
                            "TextGeneralGameCenter1",
                            "TextGeneralGameCenter2",
                            "TextVRModelEnlargement1",
                            "TextVRModelEnlargement2",
                            "TextMiscTitle",
                            "TextHUDSize",
                            "TextHUDHorizon",
                            "TextSmall",
                            "TextLarge"})
    {
        // A set counts a key as 0 or 1, so this tells present from absent and says nothing about
        // duplicates. The streamed key names the one that failed.
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
    EXPECT_EQ(SettingsText(menu_settings::TextOff()), "off");
    EXPECT_EQ(SettingsText(menu_settings::TextHigh()), "high");
}
