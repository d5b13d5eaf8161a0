/*
 * Checks that the logging helpers put their arguments into the format in the order given and write
 * under the module name qzmodelmanager. Each table row holds a call, the text it must produce and
 * whether it counts as an error.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "physics/model/qzmodelmanager_log.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(qzmodelmanager_Log, WritesUnderTheLoaderModule)
{
    const qzstring first = "aircraft/x/p.qzb";
    const qzstring second = "aircraft/x/p.qzd";
    const qzstring_view view = "rigidbody";

    struct Case
    {
        const char* name;
        // Stored as a function so that the call runs inside the capture of its own row and not
        // while the table is built.
        std::function<void()> log;
        std::string expected;
        bool error;
    };

    const Case cases[] = {
        {"LogText", [&] { qzmodelmanager_LogText("    loading configfile '%s'\n", first); },
         "    loading configfile 'aircraft/x/p.qzb'\n", false},
        {"LogTwoTexts", [&] { qzmodelmanager_LogTwoTexts("    model: (name='%s') (directory='%s')\n", first, second); },
         "    model: (name='aircraft/x/p.qzb') (directory='aircraft/x/p.qzd')\n", false},
        {"LogViewAndText", [&] { qzmodelmanager_LogViewAndText("WARNING:  %s -> %s not found\n", view, second); },
         "WARNING:  rigidbody -> aircraft/x/p.qzd not found\n", false},
        {"LogError", [&] { qzmodelmanager_LogError("geometry '%s' does not contain any objects\n", first); },
         "geometry 'aircraft/x/p.qzb' does not contain any objects\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps the output of one helper from satisfying the check of
        // another.
        qztest_logcapture capture;
        c.log();
        const std::string text = capture.GetText();
        EXPECT_NE(text.find("qzmodelmanager:"), std::string::npos) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // Compares presence with the flag, so an ERROR: marker on a plain message fails too.
        EXPECT_EQ(text.find("ERROR:") != std::string::npos, c.error) << text;
    }
}
