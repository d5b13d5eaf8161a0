#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguieditbox.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_programinputhost.h"
#include "sim/qzsimplayer.h"
#include "sim/views/qzview_master.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The program's hosts hand the simulator's GUI calls to the GUI root: pointer inputs at scale 1, the frame step,
// the modal state and the screen rectangle.
TEST(qzsim_programinputhost, ThePointerFrameAndScreenReachTheGuiRoot)
{
    qztest_gui gui;
    qztest_guiitem* item = qztest_gui::AddItem(100, 100, 40, 40);
    qzsim_programinputhost input;
    qzsim_programframehost frame(nullptr, nullptr);
    qzsim_configrenderhost render(nullptr);

    EXPECT_EQ(input.GetGuiScale(), 1.0f);
    EXPECT_EQ(input.OfferGuiMouse(kGuiMouseMove, 700, 700, 0, 0), 0); // empty screen: the simulator's input
    EXPECT_EQ(input.OfferGuiMouse(kGuiMouseLeftDown, 110, 110, 0, 0), 1);
    EXPECT_EQ(input.OfferGuiMouse(kGuiMouseLeftUp, 110, 110, 0, 0), 1);
    EXPECT_EQ(item->Buttons(), (std::vector<int>{17, 3, 4, 5}));

    frame.UpdateGui(12.5);
    EXPECT_EQ(qzgui_Time, 12.5);
    EXPECT_FALSE(frame.IsModalOpen());
    qzgui_ModalWindows.PushBack(item);
    EXPECT_TRUE(frame.IsModalOpen());
    qzgui_ModalWindows.Clear();

    render.SetGuiScreenRect(0, 0, 640, 480);
    EXPECT_EQ(qzgui_Root->GetAbsoluteRect().width, 640);
    EXPECT_EQ(qzgui_Root->GetAbsoluteRect().height, 480);

    qzgui_Focus = item;
    input.FocusGuiRoot();
    EXPECT_EQ(qzgui_Focus, qzgui_Root);
}

TEST(qzsim_programinputhost, WithoutAGuiKeysAreAbsentAndTheRootCannotTakeTheFocus)
{
    qzsim_programinputhost input;
    ASSERT_EQ(qzgui_Focus, nullptr);
    EXPECT_EQ(input.OfferFocusKey(303, 0, ' '), -1);
    input.FocusGuiRoot();
    EXPECT_EQ(qzgui_Focus, nullptr);
}

// A key reaches the focused text field with the character it types: the save and chat fields took no text when
// the character was dropped on the way.
TEST(qzsim_programinputhost, TheFocusedTextFieldTypesTheKeysCharacter)
{
    qztest_gui gui;
    auto* box = new qzguieditbox(0, true, 1, 64);
    qztest_gui::Root().AddFreeChild(box, 0, {});
    box->SetParent(&qztest_gui::Root());
    qzgui_Focus = box->GetTextItem();
    qzsim_programinputhost input;
    EXPECT_NE(input.OfferFocusKey('H', 0, 'h'), 0);
    EXPECT_NE(input.OfferFocusKey('I', 0x200, 'I'), 0);
    EXPECT_EQ(qztest_Narrow(box->GetText()), "hI");
    qzgui_Focus = nullptr;
}

// A left drag in pilot 0's master view turns it with the pointer, the other way round with invert_view_controls.
TEST(qzsim_programinputhost, TheInvertSettingTurnsAMasterViewDragTheOtherWay)
{
    module_config config{"config/", "base.mcf"};
    qzsim::Prepare(&config, false, qzstring());
    qzsimplayer pilot{0, &config};
    pilot.CreateModelViews(nullptr);
    qzview_master& master = *pilot.GetMasterView();
    pilot.SelectView(&master);
    qzsim::SetPlayer(0, &pilot);
    qzsim::ResetInput();
    qzsim_programinputhost input;
    qzsim::SetInputHost(&input);
    ASSERT_EQ(qzgui_Root, nullptr); // no GUI takes the pointer first

    EXPECT_FALSE(input.IsViewControlInverted());
    for (const bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted);
        config.Write([inverted](qzsettings_sim& settings) { settings.invert_view_controls = inverted; });
        EXPECT_EQ(input.IsViewControlInverted(), inverted);
        const qzvector3d before = master.GetTargetForward();
        qzsim::HandleMouse(qzsim::kMouseLeftPress, 100, 100, 0, 0, 0, 0);
        qzsim::HandleMouse(qzsim::kMouseMove, 100, 100, 100, 0, 0, 0);
        qzsim::HandleMouse(qzsim::kMouseLeftRelease, 100, 100, 0, 0, 0, 0);
        const qzvector3d after = master.GetTargetForward();
        // 100 pixels to the right turn the look 0.4 rad to the right (clockwise seen from above).
        const double turn =
            std::atan2(before.x * after.y - before.y * after.x, before.x * after.x + before.y * after.y);
        EXPECT_NEAR(turn, inverted ? 0.4 : -0.4, 1e-9);
    }
    qzsim::SetInputHost(nullptr);
    qzsim::ResetInput();
    qzsim::SetPlayer(0, nullptr);
    qzsim::Prepare(nullptr, false, qzstring());
}

// The key commands and menus ask this before they touch the headset: it follows the VR system the main object
// holds.
TEST(qzsim_programinputhost, VrRunsWhileTheMainObjectHoldsAVrSystem)
{
    qzsim_programinputhost host;
    EXPECT_FALSE(host.IsVrRunning()); // no main object
    qzsim_main main{64, 32};
    qzsim_main::SetCurrent(&main);
    int headset = 0; // only the pointer is looked at

    struct row
    {
        void* vr;
        bool running;
    };

    for (const row& r : {row{nullptr, false}, row{&headset, true}})
    {
        main.vr = r.vr;
        EXPECT_EQ(host.IsVrRunning(), r.running);
    }
    main.vr = nullptr;
    qzsim_main::SetCurrent(nullptr);
}
