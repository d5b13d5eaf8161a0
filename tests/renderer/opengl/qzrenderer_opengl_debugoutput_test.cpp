/*
 * Tests how GL debug messages turn into log lines. Two tests start a renderer and provoke
 * messages, one by inserting them and one by a glEnable that must fail; the third calls the
 * callback directly with values outside the GL enums and with null text. In each, a log capture
 * surrounds the call under test and DebugOutputLines reduces the captured text to this module's
 * messages. The first two read the log as soon as the GL call returns, so they depend on
 * synchronous output. Where the context has no debug output they fail; they do not skip.
 */
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_debugoutput.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The messages of the renderer's module in a captured log, without the time and module prefix.
std::vector<std::string> DebugOutputLines(const std::string& text)
{
    // What stands before the marker varies from run to run and is cut off: "...-qzrenderer_opengl:
    // ERROR:  x" gives "ERROR:  x". The double spaces inside a message stay, and the expected
    // texts contain them.
    const std::string marker = "-qzrenderer_opengl:";
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // Text that does not end in a newline still gives its last piece; start then becomes size
        // + 1, which ends the loop.
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(marker);
        if (at == std::string::npos)
        {
            continue;
        }
        const size_t message = line.find_first_not_of(' ', at + marker.size());
        // A marker followed by nothing but spaces gives no entry, so such a line looks the same as
        // no logging at all.
        if (message != std::string::npos)
        {
            lines.push_back(line.substr(message));
        }
    }
    return lines;
}

// Runs body on the render thread of a started renderer with the debug output on.
bool RunWithDebugOutput(const std::function<void(qzrenderer_opengl&)>& body)
{
    // Set inside the render-thread function and returned afterwards. It stays false if Init fails
    // or the context has no debug output, and body is not run then, so callers must check the
    // result before they use what body collected.
    bool started = false;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            started = renderer.Init(false) && renderer.gl_HasDebugOutput();
            if (started)
            {
                body(renderer);
                // Off again before the renderer is destroyed, whatever state body left it in.
                renderer.gl_DebugOutputEnable(false);
            }
        });
    // This state is static and outlives the renderer, so it is put back to kNothing for whichever
    // test runs next.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return started;
}
} // namespace

TEST(qzrenderer_opengl_DebugMessageCallback, InsertedMessagesGiveOneLinePerTypeAndSeverity)
{
    // One message to insert and the line it must give. The table crosses seven types with four
    // severities, and an entry's position plus one serves as its id and ends its text, so moving
    // an entry makes its expected line wrong.
    struct inserted_case
    {
        GLenum type;
        // High severity puts "ERROR:" in front and leaves the number out. The others are printed
        // as the decimal value of the enum: GL_DEBUG_SEVERITY_MEDIUM is 0x9147 and shows as
        // severity=37191.
        GLenum severity;
        // The nulls belong to GL_DEBUG_TYPE_OTHER: its high message, id 21, is logged, while ids
        // 22 to 24 are dropped.
        const char* line; // null: nothing logged
    };

    // GL_DEBUG_TYPE_MARKER stands for a type the log has no word for.
    const inserted_case cases[] = {
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "ERROR:  gl debug output:  type='error'  id=1  mesg='case 1'"},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='error'  id=2  severity=37191  mesg='case 2'"},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='error'  id=3  severity=37192  mesg='case 3'"},
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='error'  id=4  severity=33387  mesg='case 4'"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_HIGH,
         "ERROR:  gl debug output:  type='deprecated'  id=5  mesg='case 5'"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='deprecated'  id=6  severity=37191  mesg='case 6'"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='deprecated'  id=7  severity=37192  mesg='case 7'"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='deprecated'  id=8  severity=33387  mesg='case 8'"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_HIGH,
         "ERROR:  gl debug output:  type='undefined'  id=9  mesg='case 9'"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='undefined'  id=10  severity=37191  mesg='case 10'"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='undefined'  id=11  severity=37192  mesg='case 11'"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='undefined'  id=12  severity=33387  mesg='case 12'"},
        {GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_HIGH,
         "ERROR:  gl debug output:  type='portability'  id=13  mesg='case 13'"},
        {GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='portability'  id=14  severity=37191  mesg='case 14'"},
        {GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='portability'  id=15  severity=37192  mesg='case 15'"},
        {GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='portability'  id=16  severity=33387  mesg='case 16'"},
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_HIGH,
         "ERROR:  gl debug output:  type='performance'  id=17  mesg='case 17'"},
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='performance'  id=18  severity=37191  mesg='case 18'"},
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='performance'  id=19  severity=37192  mesg='case 19'"},
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='performance'  id=20  severity=33387  mesg='case 20'"},
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, "ERROR:  gl debug output:  type='other'  id=21  mesg='case 21'"},
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_MEDIUM, nullptr},
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, nullptr},
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, nullptr},
        {GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH,
         "ERROR:  gl debug output:  type='unknown'  id=25  mesg='case 25'"},
        {GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_MEDIUM,
         "gl debug output:  type='unknown'  id=26  severity=37191  mesg='case 26'"},
        {GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_LOW,
         "gl debug output:  type='unknown'  id=27  severity=37192  mesg='case 27'"},
        {GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_NOTIFICATION,
         "gl debug output:  type='unknown'  id=28  severity=33387  mesg='case 28'"},
    };
    // Gets an entry for each case, an empty one where nothing was logged, so that the indexes
    // match those of the cases.
    std::vector<std::vector<std::string>> logged;
    const bool started = RunWithDebugOutput(
        [&](qzrenderer_opengl& renderer)
        {
            // The helper checks that debug output exists but does not switch it on; that is left
            // to the body.
            renderer.gl_DebugOutputEnable(true);
            for (size_t i = 0; i < std::size(cases); ++i)
            {
                const GLuint id = GLuint(i + 1);
                const std::string text = "case " + std::to_string(id);
                // A new capture for each message, so that a line from an earlier one is not
                // counted again.
                qztest_logcapture log;
                // The length of -1 tells GL that the text ends at its null character.
                qzgl().glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, cases[i].type, id, cases[i].severity, -1,
                                            text.c_str());
                // Synchronous output: the line is there when the call returns.
                logged.push_back(DebugOutputLines(log.GetText()));
            }
        });
    ASSERT_TRUE(started) << "no context with debug output";
    // Stops here on a mismatch, because the loop below indexes logged by case number and would run
    // past the end of a shorter list.
    ASSERT_EQ(logged.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i + 1);
        const std::vector<std::string> expected =
            cases[i].line != nullptr ? std::vector<std::string>{cases[i].line} : std::vector<std::string>{};
        EXPECT_EQ(logged[i], expected);
    }
}

TEST(qzrenderer_opengl_DebugMessageCallback, DriverErrorIsLoggedInsideTheCallOnlyWhileOutputIsOn)
{
    std::vector<std::string> on;
    std::vector<std::string> off;
    const bool started = RunWithDebugOutput(
        [&](qzrenderer_opengl& renderer)
        {
            renderer.gl_DebugOutputEnable(true);
            {
                qztest_logcapture log;
                // 0xFFFF names no capability, so the driver raises GL_INVALID_ENUM and reports it
                // through the callback before glEnable returns.
                qzgl().glEnable(0xFFFF);
                on = DebugOutputLines(log.GetText());
            }
            // Takes the expected error off the context, so that a later error check does not find
            // it.
            qzgl().glGetError();
            renderer.gl_DebugOutputEnable(false);
            {
                qztest_logcapture log;
                // The same bad call with output off. An empty log here shows that the line above
                // came through the debug output and not from some other check.
                qzgl().glEnable(0xFFFF);
                off = DebugOutputLines(log.GetText());
            }
            qzgl().glGetError();
        });
    ASSERT_TRUE(started) << "no context with debug output";
    ASSERT_EQ(on.size(), 1u);
    // The id and the rest of the text are the driver's own choice, so the line is compared by its
    // start and one fragment. rfind from position 0 can match nowhere but at the start.
    EXPECT_EQ(on[0].rfind("ERROR:  gl debug output:  type='error'  id=", 0), 0u) << on[0];
    EXPECT_NE(on[0].find("  mesg='GL_INVALID_ENUM"), std::string::npos) << on[0];
    EXPECT_TRUE(off.empty());
}

TEST(qzrenderer_opengl_DebugMessageCallback, NullTextAndUnknownValuesStillGiveALine)
{
    // Arguments handed straight to the callback, which needs no renderer or context for it. The id
    // is 5 throughout, and a null line means that nothing may be logged.
    struct odd_case
    {
        GLenum type;
        // Printed as an unsigned number: 0xFFFFFFFF must show as 4294967295 and not as -1.
        GLenum severity;
        // Null has to come out as mesg=''. The callback is given a length of 0 in these cases and
        // "odd" must still appear whole, so the text is read up to its null character and not by
        // the length.
        const GLchar* text;
        const char* line;
    };

    const odd_case cases[] = {
        {GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, nullptr, "ERROR:  gl debug output:  type='error'  id=5  mesg=''"},
        {GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_LOW, nullptr,
         "gl debug output:  type='performance'  id=5  severity=37192  mesg=''"},
        {0x1234, GL_DEBUG_SEVERITY_HIGH, "odd", "ERROR:  gl debug output:  type='unknown'  id=5  mesg='odd'"},
        {0x1234, 7, "odd", "gl debug output:  type='unknown'  id=5  severity=7  mesg='odd'"},
        {GL_DEBUG_TYPE_PORTABILITY, 0xFFFFFFFFu, "odd",
         "gl debug output:  type='portability'  id=5  severity=4294967295  mesg='odd'"},
        // A value that names no severity is not high, so an other-type message stays quiet.
        {GL_DEBUG_TYPE_OTHER, 7, "odd", nullptr},
    };
    for (const odd_case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.severity);
        qztest_logcapture log;
        qzrenderer_opengl_DebugMessageCallback(GL_DEBUG_SOURCE_API, c.type, 5, c.severity, 0, c.text, nullptr);
        const std::vector<std::string> expected =
            c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(DebugOutputLines(log.GetText()), expected);
    }
}
