/*
 * Exercises the aircraft picker window in two ways. The first tests call its static formatting,
 * scaling and sizing functions with fixed numbers. The rest run a fixture that builds the
 * simulator GUI with the picker hooked in, names an aircraft in a pilot's settings, opens the
 * window and drives it by events, mouse input or direct calls. Results are read back from the
 * window, its loader, the global settings, the command queue and the files in a temporary user
 * folder. Settings and cached scaling are shared by the whole process, so the fixture saves or
 * clears them around each test.
 */
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguipopup.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzeasymodelfolder.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzmodelloaderwindow.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_keycommands.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_programwiring.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// The type argument is a bit set and several bits can be present at once, so the more specific one
// has to win: 0x9 contains the airplane bit 0x1 but reads "Glider", and 0x41 reads "Floatplane".
// Bits that name no type give an empty text, as 0x220 does.
TEST(qzmodelloaderwindow, DetailsRowTextsFollowTheModelsFigures)
{
    struct textcase
    {
        const char* name;
        qzstring text;
        const char* expected;
    };

    // The units change at limits that the rows pin down. A span of exactly 1.0 still reads in
    // centimetres, while 1.2 gets metres with two decimals. Mass goes from grams below a kilogram
    // to one decimal and then to whole kilograms. A scale of 0.2 becomes 1 / 0.2 = 5, and 0.9995
    // is close enough to full size to be left blank. 3725 seconds are 1 h 2 min 5 s, and the
    // seconds are dropped.
    const textcase cases[] = {
        {"glider airplane", qzmodelloaderwindow::FormatType(0x9), "Glider"},
        {"helicopter", qzmodelloaderwindow::FormatType(0x2), "Helicopter"},
        {"airplane", qzmodelloaderwindow::FormatType(0x1 | 0x100 | 0x2000), "Airplane"},
        {"floatplane airplane", qzmodelloaderwindow::FormatType(0x41), "Floatplane"},
        {"jet glider", qzmodelloaderwindow::FormatType(0x18), "Jet Glider"},
        {"scale and user bits alone", qzmodelloaderwindow::FormatType(0x220), ""},
        {"span above a metre", qzmodelloaderwindow::FormatSpan(1.2), "1.20m"},
        {"span of a metre", qzmodelloaderwindow::FormatSpan(1.0), "100cm"},
        {"short span", qzmodelloaderwindow::FormatSpan(0.6), "60cm"},
        {"heavy", qzmodelloaderwindow::FormatMass(150.0), "150kg"},
        {"medium", qzmodelloaderwindow::FormatMass(2.5), "2.5kg"},
        {"light", qzmodelloaderwindow::FormatMass(0.8), "800g"},
        {"scale 1:5", qzmodelloaderwindow::FormatScale(0.2), "1:5"},
        {"full size", qzmodelloaderwindow::FormatScale(1.0), ""},
        {"nearly full size", qzmodelloaderwindow::FormatScale(0.9995), ""},
        {"time", qzmodelloaderwindow::FormatTime(3725.0), "01:02"},
        {"user model", qzmodelloaderwindow::FormatName(qzstring::ConstructFromChars(~0ull, "Trainer"), 0x201),
         "Trainer (user)"},
        {"stock model", qzmodelloaderwindow::FormatName(qzstring::ConstructFromChars(~0ull, "Trainer"), 0x1),
         "Trainer"},
    };
    for (const textcase& c : cases)
    {
        // The trace names the failing row, since every row fails on the same source line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qztest_Narrow(c.text), c.expected);
    }
}

// The size factor multiplies the span once but the mass three times, because volume grows with the
// cube of length. The mass factor is then applied on top.
TEST(qzmodelloaderwindow, ScalingLabelsGrowTheSpanAndTheMassWithTheCubeOfTheSize)
{
    struct labelcase
    {
        qzstring text;
        const char* expected;
    };

    // Traced: 0.8 * 1.5 = 1.20 m; 0.5 * 2 * 2 * 2 = 4.0 kg; 20 * 8 = 160 kg, which loses its
    // decimal; 0.5 * 1 * 0.5 = 0.25 kg, shown as 250 g. Exactly one metre reads "1.00 m" here,
    // unlike FormatSpan, which gives "100cm" for the same length.
    const labelcase cases[] = {
        {qzmodelloaderwindow::FormatSizeLabel(0.8, 1.5), "Size 1.20 m"},
        {qzmodelloaderwindow::FormatSizeLabel(0.6, 1.0), "Size 60 cm"},
        {qzmodelloaderwindow::FormatSizeLabel(1.0, 1.0), "Size 1.00 m"},
        {qzmodelloaderwindow::FormatMassLabel(0.5, 2.0, 1.0), "Mass 4.0 kg"},
        {qzmodelloaderwindow::FormatMassLabel(20.0, 2.0, 1.0), "Mass 160 kg"},
        {qzmodelloaderwindow::FormatMassLabel(0.5, 1.0, 0.5), "Mass 250 g"},
    };
    for (const labelcase& c : cases)
    {
        EXPECT_EQ(qztest_Narrow(c.text), c.expected);
    }
}

// The same two variables receive both results, so the second call has to overwrite both limits.
// The limits are exact binary fractions, which is why plain equality is enough.
TEST(qzmodelloaderwindow, HelicoptersScaleFrom75To150PercentOthersFrom50To200)
{
    double minimum = 0.0;
    double maximum = 0.0;
    qzmodelloaderwindow::GetScalingRange(0x2, minimum, maximum);
    EXPECT_EQ(minimum, 0.75);
    EXPECT_EQ(maximum, 1.5);
    qzmodelloaderwindow::GetScalingRange(0x9, minimum, maximum);
    EXPECT_EQ(minimum, 0.5);
    EXPECT_EQ(maximum, 2.0);
}

TEST(qzmodelloaderwindow, FitsLargeScreensWithABorderAndSmallOnesWhole)
{
    // The columns are screen width, screen height and the expected window size. On 1920 x 1200 the
    // window gives up 80 pixels of width and 50 of height. The 2560 x 1024 row shows that a wide
    // screen alone earns no border when its height is only 1024.
    const int32_t cases[][4] = {{1920, 1200, 1840, 1150}, {1280, 1024, 1280, 1024}, {2560, 1024, 2560, 1024}};
    for (const auto& c : cases)
    {
        int32_t width = 0;
        int32_t height = 0;
        qzmodelloaderwindow::FitSize(c[0], c[1], width, height);
        EXPECT_EQ(width, c[2]);
        EXPECT_EQ(height, c[3]);
    }
}

TEST(qzmodelloaderwindow, SmallPreviewsSkipTheSelectedTextureAndStopAtTheLimit)
{
    // Forty schemes: every third shares the placeholder that is also the selected one.
    std::vector<int> storage(40);
    std::vector<const qztexture*> previews(40);
    // Addresses of plain ints serve as distinct texture identities. No texture lies behind them,
    // so the function under test may compare these pointers but must not read through them.
    const auto* placeholder = reinterpret_cast<const qztexture*>(&storage[0]);
    for (size_t i = 0; i < previews.size(); ++i)
    {
        previews[i] = i % 3 == 0 ? placeholder : reinterpret_cast<const qztexture*>(&storage[i]);
    }
    int32_t chosen[40] = {};
    // Indices 0, 3, 6 and so on up to 39 hold the placeholder, 14 in all, which leaves 40 - 14 =
    // 26 candidates for 32 places.
    const int32_t used = qzmodelloaderwindow::ChooseSmallPreviews(previews.data(), 40, placeholder, 32, chosen);
    EXPECT_EQ(used, 26); // the 26 of their own, fewer than the 32 pictures
    for (int32_t i = 0; i < used; ++i)
    {
        EXPECT_NE(previews[size_t(chosen[i])], placeholder);
        // Strictly rising indices prove two things at once: the schemes keep their list order and
        // none is chosen twice.
        EXPECT_TRUE(i == 0 || chosen[i] > chosen[i - 1]);
    }
    // With no selected texture nothing is skipped, so the limit decides. Repeats of the
    // placeholder count as well: there are only 27 different pointers, yet 32 places are filled.
    EXPECT_EQ(qzmodelloaderwindow::ChooseSmallPreviews(previews.data(), 40, nullptr, 32, chosen), 32);
    EXPECT_EQ(qzmodelloaderwindow::ChooseSmallPreviews(previews.data() + 1, 39, nullptr, 31, chosen), 31);
}

// The picker on the simulator GUI over the repository's aircraft: a folder of every listed model and one of the
// glider alone, with plain selectable entries standing for the folder pane's.
namespace qzmodelloaderwindow_testing
{
// The count of ~0ull sets no limit of its own, so the text is taken up to its terminating zero.
qzstring LoaderWindowText(const char* text)
{
    return qzstring::ConstructFromChars(~0ull, text);
}

class picker : public qztest_simgui
{
protected:
    // The order matters. The user folders and the configuration must exist before the window is
    // built, because building it makes the loader and its folders. The hooks must be set before
    // Build, which is what calls them and leaves the window in the aircraft slot.
    void SetUp() override
    {
        qztest_simgui::SetUp();
        ASSERT_TRUE(wiring.entered);
        qzsim::CreateUserFolders(LoaderWindowText(user.File("rcsim").c_str()));
        qzsim::Prepare(config.get(), false, qzstring());
        // Scaling is cached across the process, so values from an earlier test are dropped before
        // the window can read them.
        qzsim::ForgetAircraftScaling();
        // The copy is taken after Prepare, so TearDown returns the settings to the state Prepare
        // left them in and not to what they were before the fixture.
        saved.Assign(qzsim::GetSettings());
        // At this size the window fills the whole screen, which the size test takes as its
        // starting point.
        qzsimgui::SetScreenSize(1280, 1024);
        qzsimgui::GetHooks().create_aircraft_window = &qzmodelloader_CreateWindow;
        qzsimgui::GetHooks().add_aircraft_folders = &qzmodelloader_AddFolders;
        Build();
        // The slot holds a general window pointer. The cast gives null if the hook was not used or
        // made another type, and the assertion then stops the test before its body runs.
        window = dynamic_cast<qzmodelloaderwindow*>(qzsimgui::GetSlots().aircraft_window);
        ASSERT_NE(window, nullptr);
        // The pane has one entry per loader folder, which FolderEntry relies on when it finds a
        // folder by searching the entries.
        ASSERT_EQ(window->GetFolderEntries().count, window->GetLoader().folders.count);
    }

    // The GUI goes down first, while the settings and configuration it was built on are still in
    // place. Then the shared state is put back, and Prepare is called with null in place of this
    // fixture's configuration.
    void TearDown() override
    {
        qztest_simgui::TearDown();
        qzsim::GetSettings().Assign(saved);
        qzsim::ForgetAircraftScaling();
        qzsim::Prepare(nullptr, false, qzstring());
    }

    // The folder pane's entry of the folder of that name.
    qzguiitem& FolderEntry(const char* name) const
    {
        for (qzeasymodelfolder* entry : window->GetFolderEntries())
        {
            if (qztest_Narrow(entry->GetFolder()->name) == name)
            {
                return *entry;
            }
        }
        // The function returns a reference, so it cannot report a missing name by null. It records
        // a failure and hands out the first entry; the test runs on with the wrong folder but is
        // already marked as failed.
        ADD_FAILURE() << "no folder " << name;
        return *window->GetFolderEntries()[0];
    }

    uint64_t ModelCount() const { return window->GetLoader().models.count; }

    // The pilot's aircraft choice names a listed model.
    void Choose(int32_t pilot, const char* model)
    {
        // Any pilot number other than 1 means the first pilot's settings.
        qzsettings_model& settings =
            pilot == 1 ? qzsim::GetSettings().model_settings1 : qzsim::GetSettings().model_settings0;
        settings.model_path = LoaderWindowText("aircraft/");
        settings.model = LoaderWindowText(model);
        // The configuration gets the same name as the model, as in trainer40/trainer40. A test
        // that wants another configuration or a paint scheme has to set it after this call, or it
        // is overwritten.
        settings.model_config = LoaderWindowText(model);
        settings.model_paint = qzstring();
    }

    void OpenFor(int32_t pilot)
    {
        // The pilot is set before event 32 opens the window, because the opening selects the
        // aircraft named in that pilot's settings.
        window->SetPilot(pilot);
        window->SendEvent(32, nullptr);
        // Without a layout pass the items would have no current rectangles, and Click works from
        // those.
        Settle();
    }

    // The files both folders are saved to.
    bool FolderFilesWritten() const
    {
        const qzmodelloader& loader = window->GetLoader();
        return std::filesystem::exists(qztest_Narrow(loader.favorites->path)) &&
               std::filesystem::exists(qztest_Narrow(loader.recent->path));
    }

    // Called shortly before an action so that FolderFilesWritten afterwards proves a new write and
    // not a leftover. Removing a file that does not exist is no error here.
    void RemoveFolderFiles() const
    {
        const qzmodelloader& loader = window->GetLoader();
        std::filesystem::remove(qztest_Narrow(loader.favorites->path));
        std::filesystem::remove(qztest_Narrow(loader.recent->path));
    }

    void Details()
    {
        // Selection 1 switches from the thumbnails to the detailed list. The layout afterwards
        // gives the rows and header cells positions that can be clicked.
        window->GetDisplayMode()->SetSelection(1);
        Settle();
    }

    // The layout the frame step would run, twice over so that what the first pass moved settles; the window takes
    // the screen's clip as the running GUI gives it.
    void Settle()
    {
        // The fixture keeps its own clock and moves it on by a tenth of a second per call, so time
        // seen by the GUI never runs backwards within a test.
        now += 0.1;
        qzgui_Update(&now);
        for (int pass = 0; pass < 2; ++pass)
        {
            qztest_gui::Root().Relayout();
            window->SetClipRect(qztest_gui::Root().GetClipRect());
            window->InvalidatePosition();
            window->Relayout();
        }
    }

    // The pointer at the item's centre: a left click, a right click or a double click (press, release, double).
    static void Click(const qzguiitem& item, int kind = 0)
    {
        // Near the left edge: a header cell takes the pointer only where its skin image is opaque.
        const int x = std::min(qztest_gui::CentreX(item), item.GetAbsoluteRect().x + 12);
        // An item at x 100 and 80 wide is thus hit at 112 and not at its centre 140, while one
        // only 10 wide is hit at its centre, 105.
        const int y = qztest_gui::CentreY(item);
        // The pointer is moved before any button goes down, the order in which a real mouse
        // reports.
        qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
        if (kind == 1)
        {
            qzgui_MouseInput(kGuiMouseRightDown, x, y, 0, 0);
            qzgui_MouseInput(kGuiMouseRightUp, x, y, 0, 0);
            return;
        }
        qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        // A double click starts with the complete single click above, so the row is selected
        // before the double event reaches it.
        if (kind == 2)
        {
            qzgui_MouseInput(kGuiMouseLeftDouble, x, y, 0, 0);
            qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
        }
    }

    // Rows stand in the order of the window's visible entries, so Row(i) belongs to
    // GetVisible()[i]. The index must be at least zero: a negative one would turn into a huge
    // unsigned number.
    qzguiitem& Row(int index) const { return *window->GetDetailsList()->GetTable()->GetRows()[uint64_t(index)]; }

    // Reads the entries behind the rows and not the text drawn in the cells, so it tests filtering
    // and order but not display.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const qzmodelentry* entry : window->GetVisible())
        {
            names.push_back(qztest_Narrow(entry->name));
        }
        return names;
    }

    qztest_programwiring wiring;
    qztest_tempfolder user{"qzmodelloaderwindow"};
    qzsettings_simulator saved;
    // Set in SetUp from the GUI's slot; the fixture never deletes it.
    qzmodelloaderwindow* window = nullptr;
    double now = 1.0;
};
} // namespace qzmodelloaderwindow_testing

using qzmodelloaderwindow_picker = qzmodelloaderwindow_testing::picker;

TEST_F(qzmodelloaderwindow_picker, OpeningForPilotOneSelectsItsAircraftConfigurationAndPaintScheme)
{
    Choose(0, "trainer40");
    // Set after Choose, which clears the paint scheme.
    qzsim::GetSettings().model_settings0.model_paint = qzmodelloaderwindow_testing::LoaderWindowText("red");
    OpenFor(0);
    ASSERT_TRUE(window->IsShown());
    ASSERT_NE(window->GetSelected(), nullptr);
    const qzmodelentry& entry = *window->GetSelected();
    EXPECT_EQ(qztest_Narrow(entry.name), "trainer40");
    EXPECT_EQ(qztest_Narrow(entry.GetSelectedConfiguration()), "trainer40");
    EXPECT_EQ(qztest_Narrow(entry.GetSelectedPaintScheme()), "red");
    // The settings and the entry hold the scheme's stored name "red", while the list shows its
    // display name "Red". Both are checked so that the two are not mixed up.
    EXPECT_EQ(qztest_Narrow(window->GetPaintSchemeList()->GetText()), "Red");
    // Compares texture pointers: the large picture must show the very texture the entry holds, not
    // an equal copy.
    EXPECT_EQ(window->GetPreview()->GetTexture().Get(), entry.GetSelectedPreview().Get());
    EXPECT_NE(window->GetLoadButton()->GetState(), qzguiitem::kDisabled);
    window->SendEvent(47, nullptr);
    EXPECT_FALSE(window->IsShown());
}

TEST_F(qzmodelloaderwindow_picker, PreviewsAreHeldOnlyWhileThePickerIsOpenAndComeBackOnEveryOpening)
{
    Choose(0, "trainer40");
    qzsim::GetSettings().model_settings0.model_paint = qzmodelloaderwindow_testing::LoaderWindowText("red");
    // Counts the loaded previews over all models, not just the selected one, so a preview left
    // behind on any entry shows up.
    const auto held = [this]
    {
        uint64_t count = 0;
        for (const qzmodelentry* entry : window->GetLoader().models)
        {
            for (const qztexture_ref& preview : entry->previews)
            {
                count += preview ? 1u : 0u;
            }
        }
        return count;
    };
    // The start-up's scan holds none: a pilot who never opens the picker keeps no preview.
    EXPECT_EQ(held(), 0u);
    // The second round is the point of the loop: after closing has released everything, opening
    // must load the previews again.
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE(opening);
        OpenFor(0);
        ASSERT_NE(window->GetSelected(), nullptr);
        EXPECT_GT(held(), 0u);
        EXPECT_NE(window->GetPreview()->GetTexture().Get(), nullptr);
        EXPECT_EQ(window->GetPreview()->GetTexture().Get(), window->GetSelected()->GetSelectedPreview().Get());
        window->SendEvent(47, nullptr);
        ASSERT_FALSE(window->IsShown());
        EXPECT_EQ(held(), 0u);
        // The picture widget holds a texture reference of its own, so it has to let go as well;
        // clearing the entries alone would not free the selected preview.
        EXPECT_EQ(window->GetPreview()->GetTexture().Get(), nullptr);
    }
}

TEST_F(qzmodelloaderwindow_picker, PilotTwoWithoutAListedAircraftSelectsNothingUntilAModelIsPicked)
{
    // The settings name a model the loader does not list, so the opening finds nothing to select
    // and Load stays disabled.
    Choose(1, "nosuchmodel");
    OpenFor(1);
    EXPECT_EQ(window->GetSelected(), nullptr);
    EXPECT_EQ(window->GetLoadButton()->GetState(), qzguiitem::kDisabled);
    Details();
    // Without a selection the window shows the folder of all models, so row 1 exists and stands
    // for the second listed model.
    ASSERT_EQ(window->GetVisible().count, ModelCount());
    Click(Row(1));
    ASSERT_NE(window->GetSelected(), nullptr);
    EXPECT_EQ(window->GetSelected(), window->GetVisible()[1]);
    EXPECT_NE(window->GetLoadButton()->GetState(), qzguiitem::kDisabled);
}

TEST_F(qzmodelloaderwindow_picker, AFolderEntryShowsItsFirstModelWithoutAHighlightedRow)
{
    Choose(0, "trainer40");
    OpenFor(0);
    Details();
    Click(FolderEntry("Gliders"));
    Settle();
    EXPECT_EQ(qztest_Narrow(window->GetCurrentFolder()->name), "Gliders");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"glider2m"}));
    ASSERT_NE(window->GetSelected(), nullptr);
    EXPECT_EQ(qztest_Narrow(window->GetSelected()->name), "glider2m");
    // The first model is shown as a default, but the user has not picked a row. Selected model and
    // highlighted row are therefore separate states, and -1 means no row.
    EXPECT_EQ(window->GetDetailsList()->GetSelectedIndex(), -1);
    // The folder already current changes nothing.
    qzmodelentry* shown = window->GetSelected();
    Click(FolderEntry("Gliders"));
    EXPECT_EQ(window->GetSelected(), shown);
}

TEST_F(qzmodelloaderwindow_picker, HeaderClicksSortAndMoveTheSortList)
{
    OpenFor(0);
    Details();
    qzguidetailedlist& list = *window->GetDetailsList();
    qzguiflat& mass = *list.GetHeaderCells()[qzmodelloaderwindow::kMass];
    // The first click on a column sorts upwards (1), the second turns it round (-1), and a click
    // on another column starts upwards again.
    Click(mass);
    EXPECT_EQ(list.GetSortColumn(), qzmodelloaderwindow::kMass);
    EXPECT_EQ(list.GetSortDirection(), 1);
    // The click raises a request in the list, and the window must have carried it out and cleared
    // it by now.
    EXPECT_FALSE(list.IsSortRequested());
    EXPECT_EQ(qztest_Narrow(window->GetSortList()->GetText()), "Mass");
    const auto masses = [this]
    {
        std::vector<double> values;
        for (const qzmodelentry* entry : window->GetVisible())
        {
            values.push_back(entry->GetPrimaryInfo()->m_Mass);
        }
        return values;
    };
    std::vector<double> ascending = masses();
    // A list of one entry, or one with equal masses throughout, would count as sorted in either
    // direction. The size check and the comparison of the first and last mass rule that out.
    ASSERT_GT(ascending.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_LT(ascending.front(), ascending.back());
    Settle();
    Click(mass);
    EXPECT_EQ(list.GetSortDirection(), -1);
    std::vector<double> descending = masses();
    // Walking backwards over the list and finding it ascending means it is descending.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    Settle();
    Click(*list.GetHeaderCells()[qzmodelloaderwindow::kName]);
    EXPECT_EQ(list.GetSortColumn(), qzmodelloaderwindow::kName);
    EXPECT_EQ(list.GetSortDirection(), 1);
    EXPECT_EQ(qztest_Narrow(window->GetSortList()->GetText()), "Name");
}

TEST_F(qzmodelloaderwindow_picker, ARightClickOpensTheFavouritesPopupAndAddingTwiceKeepsOne)
{
    Choose(0, "trainer40");
    OpenFor(0);
    Details();
    Click(Row(0), 1);
    EXPECT_TRUE(window->GetFavoritesPopup()->IsShown());
    qzmodelfolder& favourites = *window->GetLoader().favorites;
    // The popup entries are passed straight to the window's handler, without a click, so this
    // checks what the window does with them. The second add must find the model already there and
    // leave the count at 1.
    window->OnChildEvent(window->GetAddFavoriteEntry());
    window->OnChildEvent(window->GetAddFavoriteEntry());
    EXPECT_EQ(favourites.models.count, 1u);

    // Removing while the favourites are shown rebuilds at once.
    Click(FolderEntry("Favorites"));
    Settle();
    ASSERT_EQ(window->GetVisible().count, 1u);
    window->OnChildEvent(window->GetRemoveFavoriteEntry());
    EXPECT_EQ(favourites.models.count, 0u);
    EXPECT_EQ(window->GetVisible().count, 0u);
}

TEST_F(qzmodelloaderwindow_picker, LoadStoresTheChoiceAndTheScalingAndPostsOneLoadForThePilot)
{
    // The load is meant for pilot index 1, so a second pilot has to take part in the simulation.
    AddSecondPilot();
    Choose(1, "glider2m");
    OpenFor(1);
    ASSERT_NE(window->GetSelected(), nullptr);
    // All three values differ from each other, so a mix-up of the sliders would show. Size and
    // mass lie within the glider's range of 0.5 to 2.0 and are not clamped.
    window->GetSizeSlider()->GetValueEditor()->SetValue(1.5);
    window->GetMassSlider()->GetValueEditor()->SetValue(0.8);
    window->GetStallSlider()->GetValueEditor()->SetValue(0.25);
    RemoveFolderFiles();
    const uint64_t pending = Pending();
    window->SendEvent(46, nullptr);
    EXPECT_FALSE(window->IsShown());
    // Exactly one more command: neither a lost load nor one posted twice passes.
    EXPECT_EQ(Pending(), pending + 1);
    const qzsettings_model& chosen = qzsim::GetSettings().model_settings1;
    EXPECT_EQ(qztest_Narrow(chosen.model), "glider2m");
    EXPECT_EQ(qztest_Narrow(chosen.model_path), "aircraft/");
    EXPECT_EQ(qztest_Narrow(chosen.model_config), "glider2m");
    // Drops the cached scaling so that the next call has to read the user's file. Without this the
    // values could come from memory and a missing write would go unnoticed.
    qzsim::ForgetAircraftScaling();
    const qzsim_scaling scaling = qzsim::GetAircraftScaling(
        qzmodelloaderwindow_testing::LoaderWindowText("glider2m/glider2m"), qzsim::GetUserConfigFolder());
    EXPECT_EQ(scaling.size, 1.5);
    EXPECT_EQ(scaling.mass, 0.8);
    EXPECT_EQ(scaling.stall, 0.25);
    ASSERT_EQ(window->GetLoader().recent->models.count, 1u);
    EXPECT_EQ(qztest_Narrow(window->GetLoader().recent->models[0]->name), "glider2m");
    EXPECT_TRUE(FolderFilesWritten());

    // Cancel and the close button save both files too.
    OpenFor(1);
    // Removed after the opening and just before the click, so files found afterwards were written
    // by the closing.
    RemoveFolderFiles();
    Click(*window->GetButtonRow()->GetCancelButton());
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(FolderFilesWritten()) << "cancel";
    OpenFor(1);
    RemoveFolderFiles();
    Click(*window->GetCloseButton());
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(FolderFilesWritten()) << "close button";
}

TEST_F(qzmodelloaderwindow_picker, AFullCommandArenaDropsTheLoadButKeepsTheChoice)
{
    Choose(0, "trainerheli");
    OpenFor(0);
    ASSERT_NE(window->GetSelected(), nullptr);
    // The setting is changed behind the window's back. If "trainerheli" stands there at the end,
    // the load itself must have stored it.
    qzsim::GetSettings().model_settings0.model = qzmodelloaderwindow_testing::LoaderWindowText("trainer40");
    // The queue is filled before the count is taken, so an unchanged count means that the load
    // found no room. The choice is stored all the same.
    FillQueue();
    const uint64_t pending = Pending();
    window->SendEvent(46, nullptr);
    EXPECT_EQ(Pending(), pending);
    EXPECT_EQ(qztest_Narrow(qzsim::GetSettings().model_settings0.model), "trainerheli");
}

TEST_F(qzmodelloaderwindow_picker, ADoubleClickOnARowLoadsThatModel)
{
    Choose(0, "trainer40");
    OpenFor(0);
    Details();
    const uint64_t pending = Pending();
    // Row 2 is not the model selected on opening, so the stored name must come from the row that
    // was double clicked.
    Click(Row(2), 2);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(Pending(), pending + 1);
    EXPECT_EQ(qzsim::GetSettings().model_settings0.model, window->GetVisible()[2]->name);
}

// A configuration saved from the editor at 5 kg beside the trainer's own 2.5 kg: the row, the thumbnail and the
// scaling label show the selected configuration's mass, and follow another choice in the configuration list.
TEST_F(qzmodelloaderwindow_picker, RowAndLabelsShowTheSelectedConfigurationsMass)
{
    const std::string modified =
        qztest_Narrow(qzsim::GetModifiedModelFolder(qzmodelloaderwindow_testing::LoaderWindowText("trainer40")));
    ASSERT_FALSE(modified.empty());
    std::filesystem::create_directories(modified);
    {
        // The path is relative, so the test has to run in the directory that holds the aircraft
        // folder.
        std::ifstream base("aircraft/trainer40/trainer40.qzc");
        ASSERT_TRUE(base.good());
        std::string text((std::istreambuf_iterator<char>(base)), std::istreambuf_iterator<char>());
        const std::string mass = "<[float64][Mass][2.5]>";
        const size_t at = text.find(mass);
        // The mass is found by its exact text. If the sample model's mass or notation changes,
        // this stops the test here instead of letting it write an unchanged copy.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, mass.size(), "<[float64][Mass][5]>");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the window reads the folder.
        std::ofstream(modified + "/trainer40heavy.qzc") << text;
    }
    Choose(0, "trainer40");
    // Overrides the configuration that Choose has just set to the model's own name.
    qzsim::GetSettings().model_settings0.model_config = qzmodelloaderwindow_testing::LoaderWindowText("trainer40heavy");
    OpenFor(0);
    Details();
    const qzmodelentry* entry = window->GetSelected();
    ASSERT_NE(entry, nullptr);
    // The new file was written after the fixture's start-up scan, so a count of 2 shows that
    // opening the window reads the configurations again.
    ASSERT_EQ(entry->configuration_infos.GetCount(), 2u);
    ASSERT_EQ(entry->selected_configuration, 1u);
    // Finds the table row of the selected entry; -1 remains if it is not visible and fails the
    // check below.
    int row = -1;
    for (uint64_t i = 0; i < window->GetVisible().count; ++i)
    {
        row = window->GetVisible()[i] == entry ? int(i) : row;
    }
    ASSERT_GE(row, 0);
    // Checks one mass in three places that are filled separately: the table cell, the scaling
    // label and the thumbnail's caption. A failed assertion inside leaves just this lambda, not
    // the test.
    const auto shown = [&](double kg)
    {
        SCOPED_TRACE(kg);
        const std::string mass = qztest_Narrow(qzmodelloaderwindow::FormatMass(kg));
        qzguiitem* cell = window->GetDetailsList()->GetTable()->GetCellItem(3, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(qztest_Narrow(cell->GetText()), mass);
        EXPECT_EQ(qztest_Narrow(window->GetMassLabel()->GetText()),
                  qztest_Narrow(qzmodelloaderwindow::FormatMassLabel(kg, 1.0, 1.0)));
        // Joins the texts of the thumbnail's icon frames and then looks for the mass anywhere in
        // them, so the rest of the caption may change freely.
        std::string caption;
        for (qzguiitem* child : window->GetThumbnailList()->GetGroup()->GetMembers()[uint64_t(row)]->GetAllChildren())
        {
            caption += child->GetTypeName() == "qzguiiconframe" ? qztest_Narrow(child->GetText()) : std::string();
        }
        EXPECT_NE(caption.find(mass), std::string::npos) << caption;
    };
    shown(5.0);
    qzguilistbox& list = *window->GetConfigurationList();
    // Selecting in the group changes the list; the event on the next line is what tells the
    // window, as a click would.
    list.GetList()->GetGroup()->Select(list.GetList()->GetGroup()->GetMembers()[0]);
    window->OnChildEvent(&list);
    EXPECT_EQ(entry->selected_configuration, 0u);
    shown(2.5);
}

TEST_F(qzmodelloaderwindow_picker, HelicoptersGetTheNarrowerScalingRangeAndLabelsFollowTheSliders)
{
    Choose(0, "trainerheli");
    OpenFor(0);
    EXPECT_EQ(window->GetSizeSlider()->GetValueEditor()->GetMinimum(), 0.75);
    EXPECT_EQ(window->GetSizeSlider()->GetValueEditor()->GetMaximum(), 1.5);
    // The window is opened again without being closed, so the range has to be set anew for the
    // glider and must not stay at the helicopter's.
    Choose(0, "glider2m");
    OpenFor(0);
    EXPECT_EQ(window->GetMassSlider()->GetValueEditor()->GetMinimum(), 0.5);
    EXPECT_EQ(window->GetMassSlider()->GetValueEditor()->GetMaximum(), 2.0);
    const modelinformation& info = *window->GetSelected()->GetPrimaryInfo();
    window->GetSizeSlider()->GetValueEditor()->SetValue(2.0);
    // Setting the editor's value is followed by the slider's event, which makes the window refresh
    // both labels.
    window->OnChildEvent(window->GetSizeSlider());
    EXPECT_EQ(qztest_Narrow(window->GetSizeLabel()->GetText()),
              qztest_Narrow(qzmodelloaderwindow::FormatSizeLabel(info.m_WingSpan, 2.0)));
    // The size slider alone changes the mass label: at size 2.0 and mass factor 1.0 the label
    // shows eight times the model's mass.
    EXPECT_EQ(qztest_Narrow(window->GetMassLabel()->GetText()),
              qztest_Narrow(qzmodelloaderwindow::FormatMassLabel(info.m_Mass, 2.0, 1.0)));
}

TEST_F(qzmodelloaderwindow_picker, NeverFlownIsRefilledAtEveryOpeningAndRecentIsNeverSorted)
{
    qzmodelloader& loader = window->GetLoader();
    // Emptied by hand, so a full folder afterwards can only come from the opening. No model has
    // been flown yet, so all of them belong in it.
    loader.never_flown->models.Clear();
    OpenFor(0);
    EXPECT_EQ(loader.never_flown->models.count, ModelCount());
    window->SendEvent(47, nullptr);
    // The two go in against the loader's own order. The click on the name header must leave them
    // as they are, since the position in this folder carries meaning of its own.
    loader.recent->models.PushBack(loader.models[2]);
    loader.recent->models.PushBack(loader.models[0]);
    OpenFor(0);
    Details();
    Click(FolderEntry("Recently flown"));
    Settle();
    Click(*window->GetDetailsList()->GetHeaderCells()[qzmodelloaderwindow::kName]);
    EXPECT_EQ(loader.recent->models[0], loader.models[2]);
    EXPECT_EQ(loader.recent->models[1], loader.models[0]);
}

TEST_F(qzmodelloaderwindow_picker, TheWindowFitsTheScreenAndFollowsItsChanges)
{
    OpenFor(0);
    EXPECT_EQ(window->GetWidth(), 1280);
    EXPECT_EQ(window->GetHeight(), 1024);
    // The new size takes effect at the window's next layout, which is why Relayout follows: 1920 x
    // 1200 gives 1840 x 1150.
    qzgui_SetScreenRect(0, 0, 1920, 1200);
    window->Relayout();
    EXPECT_EQ(window->GetWidth(), 1840);
    EXPECT_EQ(window->GetHeight(), 1150);
    window->SendEvent(64, nullptr);
    ASSERT_TRUE(window->IsMaximized());
    // Here the change of screen alone must end the maximized state; no layout is asked for in
    // between.
    qzgui_SetScreenRect(0, 0, 1280, 1024);
    EXPECT_FALSE(window->IsMaximized());
}

TEST_F(qzmodelloaderwindow_picker, AModelWhoseConfigurationsWentSinceTheScanShowsEmptyValues)
{
    Choose(0, "glider2m");
    qzmodelentry* gone = window->GetLoader().FindModel(qzmodelloaderwindow_testing::LoaderWindowText("glider2m"));
    ASSERT_NE(gone, nullptr);
    // Its folder is no longer there when the window reads it again.
    gone->base_folder = qzmodelloaderwindow_testing::LoaderWindowText("removed/");
    // The settings follow the entry's changed folder so that they still name the same model.
    // Otherwise the opening would not find it, and the test would cover the case without a
    // selection.
    qzsim::GetSettings().model_settings0.model_path = gone->base_folder;
    qztest_logcapture log;
    OpenFor(0);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetSelected(), gone);
    EXPECT_TRUE(window->GetDescription()->GetText().IsEmpty());
    EXPECT_EQ(qzmodelloaderwindow::GetScalingKey(gone).GetLength(), 9u); // "glider2m/" and no configuration
    // Loading an entry that has no configuration left must still close the window.
    window->SendEvent(46, nullptr);
    EXPECT_FALSE(window->IsShown());
}

TEST_F(qzmodelloaderwindow_picker, SelectionIndicesOutOfRangeAndLongDescriptionsAreShownSafely)
{
    Choose(0, "trainer40");
    OpenFor(0);
    qzmodelentry* entry = window->GetSelected();
    ASSERT_NE(entry, nullptr);
    qztest_logcapture log;
    // Both indices point far past the end of their lists. Showing the entry has to give an empty
    // description and no preview, and leave a message in the log.
    entry->selected_configuration = 99;
    entry->selected_paint_scheme = 99;
    window->ShowSelected();
    EXPECT_TRUE(window->GetDescription()->GetText().IsEmpty());
    EXPECT_EQ(window->GetPreview()->GetTexture().Get(), nullptr);
    EXPECT_GT(log.Count("SelectedPaintScheme out of range"), 0);

    // Only the configuration index is put back. The paint scheme is still 99, so the next
    // ShowSelected handles a bad index and a long text together.
    entry->selected_configuration = 0;
    string_ml description;
    description.m_Language = qzmodelloaderwindow_testing::LoaderWindowText("en");
    description.m_Text = qzstring::ConstructFromChars(~0ull, std::string(100000, 'x').c_str());
    entry->configuration_infos[0]->m_DescriptionText.Clear();
    entry->configuration_infos[0]->m_DescriptionText.PushBack(description);
    window->ShowSelected();
    // The full length proves that the description is not cut on its way to the widget.
    EXPECT_EQ(window->GetDescription()->GetText().GetLength(), 100000u);
}

TEST_F(qzmodelloaderwindow_picker, WithoutInstalledAircraftTheWindowOpensEmptyWithLoadDisabled)
{
    qztest_tempfolder empty("qzmodelloaderwindow_empty");
    std::error_code failed;
    const std::filesystem::path previous = std::filesystem::current_path(failed);
    // The aircraft folder is looked up relative to the working directory, so creating the window
    // inside an empty one finds no models. The directory is put back right after, because it
    // belongs to the whole process.
    std::filesystem::current_path(empty.GetPath(), failed);
    ASSERT_FALSE(failed);
    auto* bare = static_cast<qzmodelloaderwindow*>(qzmodelloader_CreateWindow(1200, 768));
    std::filesystem::current_path(previous, failed);
    // This second window does not come from Build, so it is hung into the root by hand and given
    // its folders by the call that the hook would otherwise make.
    qztest_gui::Root().AddFreeChild(bare, 1, {});
    bare->SetParent(&qztest_gui::Root());
    qzmodelloader_AddFolders(bare, qzsim::GetUserConfigFolder());
    EXPECT_EQ(bare->GetLoader().models.count, 0u);
    bare->SendEvent(32, nullptr);
    EXPECT_TRUE(bare->IsShown());
    EXPECT_EQ(bare->GetSelected(), nullptr);
    EXPECT_EQ(bare->GetLoadButton()->GetState(), qzguiitem::kDisabled);
    bare->SendEvent(46, nullptr); // nothing chosen: nothing stored, nothing posted
    EXPECT_EQ(Pending(), 0u);
    bare->SendEvent(47, nullptr);
    EXPECT_FALSE(bare->IsShown());
}

TEST_F(qzmodelloaderwindow_picker, EscapeCancelsTheOpenPickerInsteadOfLeavingTheFlight)
{
    Choose(0, "trainer40");
    OpenFor(0);
    RemoveFolderFiles();
    // Taking a request also clears it. The result is ignored, as the call just removes one that
    // may be left from before.
    qzsim::TakeLeaveRequest();
    qzsim::EscapeAction();
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(FolderFilesWritten());
    // The first escape is used up by the picker and must not ask to leave as well.
    EXPECT_FALSE(qzsim::TakeLeaveRequest());
    // With nothing open the escape leaves.
    qzsim::EscapeAction();
    EXPECT_TRUE(qzsim::TakeLeaveRequest());
}

TEST_F(qzmodelloaderwindow_picker, StoredScalingNearTheMarkerIsShownAsStored)
{
    Choose(0, "trainer40");
    // The order is size, mass, stall. 0.98 and 1.02 lie within 0.02 of the unscaled 1.0, and the
    // sliders must show them as they are instead of pulling them to 1.0.
    qzsim::SetAircraftScaling(qzmodelloaderwindow_testing::LoaderWindowText("trainer40/trainer40"), {0.98, 1.02, 0.4},
                              qzsim::GetUserConfigFolder());
    OpenFor(0);
    EXPECT_EQ(window->GetSizeSlider()->GetValueEditor()->GetValue(), 0.98);
    EXPECT_EQ(window->GetMassSlider()->GetValueEditor()->GetValue(), 1.02);
    EXPECT_EQ(window->GetStallSlider()->GetValueEditor()->GetValue(), 0.4);
}

// Every configuration and paint scheme name of the listed models shows whole in its box, beside the arrow; the
// boxes lie inside their frames, which lie inside the window, side by side with the preview.
TEST_F(qzmodelloaderwindow_picker, TheListBoxesHoldTheLongestNameOfAnyModel)
{
    Choose(0, "trainerheli");
    OpenFor(0);
    ASSERT_NE(window->GetSelected(), nullptr);
    qzguilistbox* configurations = window->GetConfigurationList();
    qzguilistbox* schemes = window->GetPaintSchemeList();
    ASSERT_GT(configurations->GetTextItem()->FontHeight(), 0); // measured in a real font
    EXPECT_EQ(qztest_Narrow(configurations->GetText()), "Trainer Heli (Standard)");
    int32_t widest = 0;
    for (const qzmodelentry* entry : window->GetLoader().models)
    {
        for (uint64_t i = 0; i < entry->configuration_infos.count; ++i)
        {
            const qzstring text = qzmodelloaderwindow::ConfigurationText(*entry, i);
            SCOPED_TRACE(qztest_Narrow(text));
            EXPECT_LE(configurations->WidthToShow(text), configurations->GetWidth());
            // Kept to show that the loop measured something: with no configurations, or widths of
            // zero, the comparisons above would all pass without meaning.
            widest = std::max(widest, configurations->WidthToShow(text));
        }
        for (const qzstring& name : entry->paint_scheme_display_names)
        {
            EXPECT_LE(schemes->WidthToShow(name), schemes->GetWidth());
        }
    }
    EXPECT_GT(widest, 0);

    // A name far longer than the sample models': the boxes and their column widen to it.
    qzmodelentry& heli = *window->GetSelected();
    std::string name = "Trainer Heli";
    // Grows the name until it needs more than 300 pixels, so the test does not depend on the font.
    // The loop ends because the font was checked to be real and each addition widens the text.
    while (configurations->WidthToShow(qzmodelloaderwindow_testing::LoaderWindowText(name.c_str())) <= 300)
    {
        name += " with a longer name";
    }
    heli.configuration_infos[0]->m_DisplayName = qzmodelloaderwindow_testing::LoaderWindowText(name.c_str());
    // The widths are worked out first, then the new name is put into the box, and then the layout
    // runs. The rectangles compared below are current only after all three.
    window->FitListWidths();
    window->ShowSelected();
    Settle();
    const qzstring longest = qzmodelloaderwindow::ConfigurationText(heli, 0);
    EXPECT_GT(configurations->WidthToShow(longest), 256);
    EXPECT_GE(configurations->GetWidth(), configurations->WidthToShow(longest));
    EXPECT_EQ(configurations->GetText(), longest);
    const qzguitext* shown = configurations->GetTextItem();
    // The widget's width alone is not enough: the text must fit into the room left beside the
    // arrow.
    EXPECT_LE(shown->GetNaturalWidth(), configurations->GetTextRoom());
    const qzguiarea window_rect = window->GetAbsoluteRect();
    // The casts give both boxes one common type, which the braced list needs.
    for (const qzguiitem* box : {static_cast<const qzguiitem*>(configurations), static_cast<const qzguiitem*>(schemes)})
    {
        const qzguiarea& inner = box->GetAbsoluteRect();
        const qzguiarea& frame = box->GetParentItem()->GetAbsoluteRect();
        EXPECT_GE(inner.x, frame.x);
        EXPECT_LE(inner.x + inner.width, frame.x + frame.width);
        EXPECT_GE(frame.x, window_rect.x);
        EXPECT_LE(frame.x + frame.width, window_rect.x + window_rect.width);
        // Right of the models' view, not over it.
        const qzguiarea& view = window->GetThumbnailBox()->GetAbsoluteRect();
        // Touching the view's right edge is allowed: a view at x 10 and 500 wide lets the frame
        // start at 510.
        EXPECT_GE(frame.x, view.x + view.width);
    }
}
