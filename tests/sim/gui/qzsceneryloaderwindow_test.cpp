/*
 * Drives the scenery picker window on the GUI test harness and checks its list, selection,
 * previews, texts and written files. A test adds definitions through picker_fixture, calls Build,
 * which hands a loader to a new window, and then opens it; sceneries have to be added before Build
 * and the remembered name set before Open. Input is imitated by sending events or by calling the
 * window's handler directly. Loading goes through the simulation's command queue and ends in a
 * function that just notes the name in a file-wide variable, so a test has to run the queue before
 * it looks there. The configuration files on disk show what closing and loading saved.
 */
#include "core/strings/qzstring_path.h"
#include "core/threads/qzcommandqueue.h"
#include "file/qz2file.h"
#include "file/qzfile.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguipopup.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "sim/gui/qzeasysceneryfolder.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/gui/qzsceneryloaderwindow.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_testswitch.h"
#include "sim/settings/qzfolder_sceneries.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring PickerText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string PickerUtf8(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// A file-wide variable, because the load function is a plain function without an object to write
// to. The fixture clears it, so a name from an earlier test cannot satisfy a later one.
std::string loaded_name; // what the load command asked for

// Takes the place of the real load, so a test sees which scenery was asked for without loading
// one.
bool RememberLoad(const qzstring& name)
{
    loaded_name = PickerUtf8(name);
    return true;
}

// The picker on the GUI harness, run in the data folder (atlases and placeholders), over sceneries of a temporary
// program folder and its own configuration folder.
class picker_fixture
{
public:
    picker_fixture()
        : temp("qzsceneryloaderwindow")
    {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data", error);
        qzfile::RegisterTypes();
        std::filesystem::create_directories(temp.GetPath() / "scenery");
        std::filesystem::create_directories(temp.GetPath() / "config");
        // The queue is shared by the whole process; a command left behind by another test would
        // otherwise run at this test's Execute.
        qzsim::GetCommandQueue().Clear();
        qzsceneryloader_SetLoadFunction(RememberLoad);
        loaded_name.clear();
    }

    ~picker_fixture()
    {
        qzsim::GetCommandQueue().Clear();
        // Taken out again so that later tests do not load through this file's function.
        qzsceneryloader_SetLoadFunction(nullptr);
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    // A definition with a display name, kind blocks and contest chunks.
    void Add(const std::string& name, const std::string& shown, const std::string& blocks = "")
    {
        // The country is "Land" for each scenery added here, which the info box test relies on
        // when it expects name and location. The blocks go after the info block, directly under
        // the root.
        std::ofstream(temp.File("scenery/" + name + ".tsc"))
            << "<[file][][]\n<[string8][scenery_info][en]\n<[string8][info_displayname][" << shown
            << "]>\n<[string8][info_country][Land]>\n>\n"
            << blocks << ">\n";
    }

    qzsceneryloaderwindow& Build()
    {
        qzsceneryloader data;
        data.program_folder = PickerText(temp.File("scenery") + "/");
        data.config_folder = PickerText(temp.File("config") + "/");
        // The loader is moved into the window, so from here on tests have to reach the entries and
        // folders through GetData.
        window = new qzsceneryloaderwindow(1200, 768, std::move(data));
        // The root takes over the window, which is why the fixture does not delete it.
        qztest_gui::Root().AddFreeChild(window, 1, {});
        // The folder items are created in this separate step, so it has to come before a test asks
        // for them.
        window->CreateFolderPane();
        return *window;
    }

    // Gives the internal names in the order on screen, although the list is sorted by display
    // name.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> names;
        for (const qzsceneryentry* entry : window->GetDisplayList())
        {
            names.push_back(PickerUtf8(entry->name));
        }
        return names;
    }

    // The Load button is the OK button of the dialog's button frame, so a disabled OK means there
    // is nothing to load.
    bool LoadEnabled() const { return window->GetButtons()->GetOKButton()->GetState() != qzguiitem::kDisabled; }

    // Returns null for an unknown name. The tests use the result without a check, so the folder
    // they name must exist.
    qzeasysceneryfolder* Item(const std::string& name) const
    {
        for (qzeasysceneryfolder* item : window->GetFolderItems())
        {
            if (PickerUtf8(item->GetFolder()->name) == name)
            {
                return item;
            }
        }
        return nullptr;
    }

    qztest_gui gui;
    qztest_tempfolder temp;
    qzsceneryloaderwindow* window = nullptr; // owned by the root

private:
    std::filesystem::path m_Previous;
};

// One sphere makes a panorama of kind 1 and two make a multi-panorama of kind 2; with no blocks at
// all a scenery has kind 4.
const std::string kPano = "<[string8][photoscene][]\n<[string8][sphere][a]>\n>\n";
const std::string kMulti = "<[string8][photoscene][]\n<[string8][sphere][a]>\n<[string8][sphere][b]>\n>\n";
} // namespace

TEST(qzsceneryloaderwindow, RowTextsAndContestIconSizes)
{
    // The folder does not exist and there are no flight times, so the constructor finds nothing to
    // read; the tested fields are set by hand afterwards.
    qzsceneryentry entry(PickerText("x"), PickerText("/nonexistent/"), false, PickerText("en"), nullptr);

    // Bits 2 and 1 have texts of their own. Everything else here reads "4D", including 0 and a
    // value with a high flag bit set, so the text must not depend on comparing the whole number
    // with 4.
    const struct
    {
        uint32_t kind;
        const char* text;
    } kinds[] = {{2, "Multi"}, {1, "Pano"}, {4, "4D"}, {0, "4D"}, {4 | 0x40000000, "4D"}};

    for (const auto& k : kinds)
    {
        entry.scenery_kind = k.kind;
        EXPECT_EQ(PickerUtf8(qzsceneryloader_TypeText(entry)), k.text) << k.kind;
    }
    entry.contest_bits = (1u << 0) | (1u << 4);
    // Each set bit adds its letter, with bars around and between: bits 0 and 4 give S and R. No
    // bits give an empty text, without a lone bar.
    EXPECT_EQ(PickerUtf8(qzsceneryloader_ContestText(entry)), "|S|R|");
    entry.contest_bits = 0;
    EXPECT_EQ(PickerUtf8(qzsceneryloader_ContestText(entry)), "");
    // That is 7,530 seconds; the 30 left over are cut off rather than rounded, giving 02:05.
    entry.flight_time = 2 * 3600 + 5 * 60 + 30;
    EXPECT_EQ(PickerUtf8(qzsceneryloader_TimeText(entry)), "02:05");

    // Each row is the argument followed by the expected preview and thumbnail sizes.
    const int sizes[][3] = {{1, 48, 36}, {6, 38, 19}, {7, 32, 16}};
    for (const auto& s : sizes)
    {
        EXPECT_EQ(qzsceneryloader_PreviewContestSize(s[0]), s[1]) << s[0];
        EXPECT_EQ(qzsceneryloader_ThumbnailContestSize(s[0]), s[2]) << s[0];
    }
}

TEST(qzsceneryloaderwindow, OpensAtTheScreenLessAMarginOnlyOnLargeScreens)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    qzsceneryloaderwindow& window = f.Build();
    // Each row is the screen size followed by the window size. On 1920 by 1200 the window is 200
    // narrower and 150 lower than the screen; on 1280 by 1024 it fills the screen.
    const int screens[][4] = {{1920, 1200, 1720, 1050}, {1280, 1024, 1280, 1024}};
    for (const auto& s : screens)
    {
        qzgui_Root->SetSize(s[0], s[1]);
        window.FitToScreen();
        EXPECT_EQ(window.GetNaturalWidth(), s[2]) << s[0];
        EXPECT_EQ(window.GetNaturalHeight(), s[3]) << s[0];
    }
}

// The folder names and the sort choice keep their room: the folder pane stays at its width, and the sort box spans
// its frame instead of showing three letters.
TEST(qzsceneryloaderwindow, TheFolderPaneAndTheSortChoiceKeepTheirWidth)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    qzsceneryloaderwindow& window = f.Build();
    qzgui_Root->SetSize(1280, 1024);
    window.FitToScreen();
    window.Open();
    // The layout is run several times before measuring, so that sizes which depend on one another
    // have settled.
    for (int i = 0; i < 3; ++i)
    {
        qztest_gui::Root().Relayout();
    }
    const qzguiitem* sort = window.GetSortBox();
    const qzguiitem* frame = sort->GetParentItem();
    ASSERT_NE(frame, nullptr);
    // The frame's width less its left and right padding is the room there is; four units are
    // allowed as tolerance.
    EXPECT_GE(sort->GetWidth(), frame->GetWidth() - frame->GetPadding().left - frame->GetPadding().right - 4);
    EXPECT_GE(sort->GetWidth(), 150);
    const qzguiitem* folders = window.GetFolderItems()[0]->GetParentItem();
    ASSERT_NE(folders, nullptr);
    // The items lie in a list inside the pane, so the pane is two parents above an item.
    EXPECT_GE(folders->GetParentItem()->GetWidth(), 224);
}

TEST(qzsceneryloaderwindow, OpeningSelectsTheRememberedSceneryAndSortingFollowsTheColumns)
{
    picker_fixture f;
    f.Add("alpha", "alpha", kPano);
    f.Add("bravo", "Bravo");
    f.Add("charlie", "charlie", kMulti);
    qzsceneryloaderwindow& window = f.Build();
    EXPECT_EQ(PickerUtf8(window.GetCurrentFolder()->name), "All Sceneries");
    // Open makes the selection from this name, so it has to be set first.
    window.SetRememberedName(PickerText("bravo"));
    window.Open();
    ASSERT_NE(window.GetSelected(), nullptr);
    EXPECT_EQ(PickerUtf8(window.GetSelected()->name), "bravo");
    EXPECT_TRUE(f.LoadEnabled());
    // "Bravo" is the one display name with a capital. A sort that minded case would put it before
    // "alpha", so this order shows that case is ignored.
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"alpha", "bravo", "charlie"}));

    // Direction 1 puts the larger kind first: bravo with 4, charlie with 2, alpha with 1.
    window.Sort(2, 1); // Type: 3D first
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"bravo", "charlie", "alpha"}));
    window.Sort(2, -1); // again: panoramas first
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"alpha", "charlie", "bravo"}));
    // Column 0 is the name, here in descending order.
    window.Sort(0, -1);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"charlie", "bravo", "alpha"}));
}

TEST(qzsceneryloaderwindow, PreviewsAreHeldOnlyWhileThePickerIsOpenAndComeBackOnEveryOpening)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    f.Add("bravo", "Bravo");
    qzsceneryloaderwindow& window = f.Build();
    // Counts the entries that hold a preview at the moment of the call, which lets the same check
    // run before, during and after an opening.
    const auto held = [&window]
    {
        uint64_t count = 0;
        for (const qzsceneryentry& entry : window.GetData().entries)
        {
            count += entry.preview ? 1u : 0u;
        }
        return count;
    };
    // The start-up's scan holds none: a pilot who never opens the picker keeps no preview.
    EXPECT_EQ(held(), 0u);
    // The second round shows that previews dropped on closing are loaded again, not merely kept
    // from the first time.
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE(opening);
        window.SetRememberedName(PickerText("bravo"));
        window.Open();
        ASSERT_NE(window.GetSelected(), nullptr);
        EXPECT_EQ(held(), 2u);
        EXPECT_NE(window.GetPreviewPicture()->GetTexture().Get(), nullptr);
        // The large picture shows the very texture held by the selected entry, not a second copy.
        EXPECT_EQ(window.GetPreviewPicture()->GetTexture().Get(), window.GetSelected()->preview.Get());
        window.OnCancel();
        ASSERT_FALSE(window.IsShown());
        EXPECT_EQ(held(), 0u);
        // The picture has to let go of the texture too, or it would stay in use although the
        // entries have dropped it.
        EXPECT_EQ(window.GetPreviewPicture()->GetTexture().Get(), nullptr);
    }
}

TEST(qzsceneryloaderwindow, TheRecentFolderKeepsItsOrderAndFolderSwitchesFollowTheView)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    f.Add("bravo", "Bravo", kPano);
    qzsceneryloaderwindow& window = f.Build();
    window.SetRememberedName(PickerText("alpha"));
    window.Open();
    // Added oldest first, so the newest, bravo, leads the list below.
    qzsceneryloader_AddToRecent(window.GetData(), PickerText("alpha"));
    qzsceneryloader_AddToRecent(window.GetData(), PickerText("bravo"));

    // Thumbnails: another folder selects its first scenery.
    f.Item("Recently visited")->SendEvent(50, nullptr);
    // The folder's order is by visit. By name, alpha would come first.
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"bravo", "alpha"}));
    ASSERT_NE(window.GetSelected(), nullptr);
    EXPECT_EQ(PickerUtf8(window.GetSelected()->name), "bravo");
    window.Sort(0, 1);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"bravo", "alpha"})); // never sorted

    // Details: the chosen scenery stays when the folder holds it, else nothing is selected.
    window.GetDisplayMode()->SetSelection(1);
    // The window's handler is called directly with the changed widget, and that is what makes it
    // switch to the details list.
    window.OnChildEvent(window.GetDisplayMode());
    EXPECT_TRUE(window.GetDetails()->IsShown());
    f.Item("Panoramas")->SendEvent(50, nullptr);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"bravo"}));
    // Bravo was selected before the switch and is in this folder, so it stays selected and can be
    // loaded.
    EXPECT_TRUE(f.LoadEnabled());
    f.Item("4D Sceneries")->SendEvent(50, nullptr);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"alpha"}));
    // Bravo is not in this folder, and in the details view the first row does not step in for it,
    // so Load is disabled.
    EXPECT_FALSE(f.LoadEnabled());
}

TEST(qzsceneryloaderwindow, FavouriteTwiceWarnsOnceAndLoadPostsOneCommand)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    f.Add("sand", "Sand");
    qzsceneryloaderwindow& window = f.Build();
    window.SetRememberedName(PickerText("sand"));
    window.Open();
    qztest_logcapture log;
    // The first round adds sand; the second finds it there, logs the warning and leaves the count
    // at one.
    for (int i = 0; i < 2; ++i)
    {
        window.OnChildEvent(window.GetFavoritesPopup()); // the right click's binding
        window.GetAddFavorite()->SendEvent(5, nullptr);
    }
    EXPECT_EQ(log.Count("WARNING: double insert of scenery into scenery folder. sand -> Favorites"), 1);
    EXPECT_EQ(window.GetData().favorites->sceneries.GetCount(), 1u);

    // A double click on the selected thumbnail loads it.
    qzguiselectorframe* thumbnail = window.GetThumbnails()->GetGroup()->GetMembers()[1];
    // Index 1 is sand, as the thumbnails are in name order after alpha.
    thumbnail->SendEvent(6, nullptr);
    EXPECT_FALSE(window.IsShown());
    // Loading posts a command and closes the window; the load function is not reached until the
    // queue is run.
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(loaded_name, "sand");
    // Loading also puts the scenery into the recent folder and saves it, which is read back here
    // to be sure that it reached the disk.
    const std::string recent = f.temp.File("config/folder_recent_scenery.qzc");
    qzfolder_sceneries record;
    qz2file reader;
    ASSERT_TRUE(reader.LoadFile(qzstring_path::ConstructFromChars(recent.size(), recent.c_str()),
                                {&qzfolder_sceneries::GetType(), &record}));
    ASSERT_EQ(record.sceneries.GetCount(), 1u);
    EXPECT_EQ(PickerUtf8(record.sceneries[0]), "sand");
    EXPECT_TRUE(std::filesystem::exists(f.temp.File("config/folder_favorite_scenery.qzc")));
}

TEST(qzsceneryloaderwindow, CancelWritesBothFilesAndNoSceneryLeavesLoadDisabled)
{
    picker_fixture f;
    qzsceneryloaderwindow& window = f.Build();
    std::vector<std::string> shown;
    // Items of folders without sceneries exist but are hidden. Favourites and recent are the
    // exception and stay visible when empty.
    for (qzeasysceneryfolder* item : window.GetFolderItems())
    {
        if (item->IsShown())
        {
            shown.push_back(PickerUtf8(item->GetFolder()->name));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Favorites", "Recently visited"}));
    window.Open();
    EXPECT_FALSE(f.LoadEnabled());
    // Nothing was changed or selected, and closing by Cancel still has to write both files.
    window.SendEvent(47, nullptr);
    EXPECT_FALSE(window.IsShown());
    EXPECT_TRUE(std::filesystem::exists(f.temp.File("config/folder_favorite_scenery.qzc")));
    EXPECT_TRUE(std::filesystem::exists(f.temp.File("config/folder_recent_scenery.qzc")));
    EXPECT_EQ(std::string(window.GetTypeName()), "qzguiwindow");
}

TEST(qzsceneryloaderwindow, APngIconIsAPictureAndAnUpperCaseOneARegion)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    for (const auto& [file, icon] :
         {std::pair<std::string, std::string>{"folder_a_scenery.qzc", "menu/nomodelpreview.png"},
          {"folder_b_scenery.qzc", "menu/nomodelpreview.PNG"}})
    {
        qzfolder_sceneries record;
        // The folder is named after its file, so that Item can find each of the two below.
        record.folder = PickerText(file);
        record.icon = PickerText(icon);
        record.sceneries.PushBack(PickerText("alpha"));
        qz2file writer;
        const std::string path = f.temp.File("config/" + file);
        ASSERT_TRUE(writer.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                                    {&qzfolder_sceneries::GetType(), &record}));
    }
    f.Build();
    // The cast is unchecked and relies on the icon being a qzguipicture. A picture file is drawn
    // whole, so it has no texture matrix.
    const auto* picture = static_cast<qzguipicture*>(f.Item("folder_a_scenery.qzc")->GetIconFrame()->GetIcon());
    EXPECT_EQ(picture->GetTextureMatrix(), nullptr);
    EXPECT_FALSE(picture->GetTexture().IsEmpty());
    EXPECT_EQ(picture->GetWidth(), 32);
    EXPECT_EQ(picture->GetHeight(), 32);
    const auto* region = static_cast<qzguipicture*>(f.Item("folder_b_scenery.qzc")->GetIconFrame()->GetIcon());
    // With the upper-case extension the text is no picture path, so the icon is a region of a
    // shared texture, picked out by a matrix.
    EXPECT_NE(region->GetTextureMatrix(), nullptr);
}

TEST(qzsceneryloaderwindow, ARememberedNameThatIsNotInstalledSelectsNothing)
{
    picker_fixture f;
    f.Add("alpha", "Alpha");
    qzsceneryloaderwindow& window = f.Build();
    // The details view is chosen before opening, as this is the view in which a missing scenery
    // leaves the selection empty instead of taking the first one.
    window.GetDisplayMode()->SetSelection(1);
    window.OnChildEvent(window.GetDisplayMode());
    window.SetRememberedName(PickerText("gone"));
    window.Open();
    EXPECT_EQ(window.GetSelected(), nullptr);
    EXPECT_FALSE(f.LoadEnabled());
    // Load without a selection still writes both files and posts nothing.
    window.SendEvent(46, nullptr);
    // Running the queue is what proves that nothing was posted: a load command would have set the
    // name.
    qzsim::GetCommandQueue().Execute();
    EXPECT_EQ(loaded_name, "");
    EXPECT_TRUE(std::filesystem::exists(f.temp.File("config/folder_recent_scenery.qzc")));
}

TEST(qzsceneryloaderwindow, UnderTheTestSwitchTheOpenPickerLogsItsThumbnailsAndLoadButton)
{
    // The switch applies to the whole process, so it is set before the window is built and turned
    // off after the inner block has destroyed the fixture.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    {
        picker_fixture f;
        f.Add("sand", "Sand field");
        qzsceneryloaderwindow& window = f.Build();
        qztest_logcapture log;
        f.gui.Advance(0.5);
        EXPECT_FALSE(log.Contains("picker thumbnail")); // closed: nothing
        window.Open();
        // Time is advanced twice after opening, so the report has room to appear even if it does
        // not fall into the first step.
        f.gui.Advance(0.5);
        f.gui.Advance(0.5);
        EXPECT_TRUE(log.Contains("picker thumbnail rect=")) << log.GetText();
        EXPECT_TRUE(log.Contains("text=Sand field\n"));
        EXPECT_TRUE(log.Contains("picker button rect="));
    }
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
}

TEST(qzsceneryloaderwindow, AThousandSceneriesInOneFolderAreAllShownAndSorted)
{
    picker_fixture f;
    for (int i = 0; i < 1000; ++i)
    {
        // The display numbers run against the internal ones: s1000 is "Field 1999" and s1999 is
        // "Field 1000". A list sorted by internal name would therefore show up at its first row.
        // Even numbers have kind 4 and odd ones kind 1, 500 of each.
        f.Add("s" + std::to_string(1000 + i), "Field " + std::to_string(1999 - i), i % 2 == 0 ? "" : kPano);
    }
    qzsceneryloaderwindow& window = f.Build();
    window.SetRememberedName(PickerText("s1500"));
    window.Open();
    ASSERT_EQ(window.GetDisplayList().GetCount(), 1000u);
    ASSERT_NE(window.GetSelected(), nullptr);
    EXPECT_EQ(PickerUtf8(window.GetSelected()->name), "s1500");
    EXPECT_EQ(PickerUtf8(window.GetDisplayList()[0]->display_name), "Field 1000"); // by name, ascending
    window.Sort(2, 1);
    // Kind 4 fills the first 500 rows and kind 1 the rest, with no row lost or out of place.
    for (uint64_t i = 0; i < 1000; ++i)
    {
        EXPECT_EQ(window.GetDisplayList()[i]->scenery_kind, i < 500 ? 4u : 1u) << i;
    }
}

// The info box shows the whole description, wrapped; a scenery without one is still named there, never blank.
TEST(qzsceneryloaderwindow, TheInfoBoxShowsTheDescriptionOrElseTheNameAndLocation)
{
    picker_fixture f;
    // Written by hand because Add has no way to give a description.
    std::ofstream(f.temp.File("scenery/described.tsc"))
        << "<[file][][]\n<[string8][scenery_info][en]\n<[string8][info_displayname][Described]>\n"
        << "<[string8][info_description][A long strip of grass beside a lake, with trees on its far side.]>\n>\n>\n";
    f.Add("plain", "Plain field");
    qzsceneryloaderwindow& window = f.Build();
    window.SetRememberedName(PickerText("described"));
    window.Open();
    ASSERT_NE(window.GetSelected(), nullptr);
    EXPECT_EQ(PickerUtf8(window.GetDescriptionBox()->GetText()),
              "A long strip of grass beside a lake, with trees on its far side.");
    EXPECT_EQ(window.GetDescriptionBox()->GetTextItem()->GetLayoutMode(), 2);

    // The remembered name takes effect on opening, so the window is closed and opened again to
    // move to the other scenery.
    window.Close();
    window.SetRememberedName(PickerText("plain"));
    window.Open();
    ASSERT_NE(window.GetSelected(), nullptr);
    // Without a description the box shows the display name, a line break and the location, which
    // here is just the country.
    EXPECT_EQ(PickerUtf8(window.GetDescriptionBox()->GetText()), "Plain field\nLand");
}
