#include "shell/loadscreen.h"
#include "sim/qzsim_controllershost.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

TEST(qzsim_controllershost, DeviceSearchBeginsAndEndsTheFrontEndsLoadScreen)
{
    qztest_logcapture quiet; // the load screen's pictures are not in the test folder
    loadscreen screen(nullptr, nullptr, "texture/menu_background_acft", {});
    int asked = 0;
    qzsim_controllershost host(nullptr);
    host.SetLoadScreen(
        [&]
        {
            ++asked;
            return &screen;
        });
    host.BeginLoadScreen("searching for input devices, please wait...");
    EXPECT_TRUE(screen.IsActive());
    EXPECT_EQ(qztest_Narrow(screen.GetText()), "searching for input devices, please wait...");
    host.DrawLoadScreen();
    host.EndLoadScreen();
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(screen.GetCount(), 0);
    host.EndLoadScreen(); // unmatched: the screen is left alone
    EXPECT_EQ(screen.GetCount(), 0);
    EXPECT_EQ(asked, 1);
}

TEST(qzsim_controllershost, WithoutALoadScreenTheSearchShowsNothing)
{
    qzsim_controllershost host(nullptr);
    host.BeginLoadScreen("x");
    host.DrawLoadScreen();
    host.EndLoadScreen();
    host.SetLoadScreen([] { return static_cast<loadscreen*>(nullptr); });
    host.BeginLoadScreen("x");
    host.DrawLoadScreen();
    host.EndLoadScreen();
}
