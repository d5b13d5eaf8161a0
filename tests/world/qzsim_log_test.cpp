/*
 * Captures the log and checks that a formatted message and a bare one both appear under the sim
 * prefix without an error mark.
 */
#include "core/strings/qzstring.h"
#include "support/qztest_logcapture.h"
#include "world/qzsim_log.h"

#include <gtest/gtest.h>

TEST(qzsim_log, LogText2WritesOnePlainLineUnderSim)
{
    const qztest_logcapture log;
    // The folder already ends in a slash and the format adds another, hence the double slash
    // expected below.
    qzsim::LogText2("loading scenery '%s/%s'...\n", qzstring("scenery/"), qzstring("default-field"));
    const std::string text = log.GetText();
    EXPECT_NE(text.find("loading scenery 'scenery//default-field'...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sim:"), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_EQ(log.Count("\n"), 1);
}

TEST(qzsim_log, LogTextTakesTheTextAsItsFormat)
{
    const qztest_logcapture log;
    qzsim::LogText("scenery released\n");
    EXPECT_TRUE(log.Contains("sim:")) << log.GetText();
    EXPECT_TRUE(log.Contains("scenery released\n")) << log.GetText();
    EXPECT_FALSE(log.Contains("ERROR")) << log.GetText();
}
