/*
 * Checks how server_options::Read turns command-line arguments, and an optional password from the
 * environment, into the settings of a server session. The tests pass an argument list, mostly
 * through OptionsRead, and compare fields of the returned options, with OptionsNarrow making the
 * strings comparable. Arguments that are too short, unknown or out of range leave the earlier
 * value standing, and just some of them also add an entry to problems. The tests share no state,
 * so their order does not matter.
 */
#include "core/strings/qzstring.h"
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The program name goes in first, as in a real argv. Read examines that entry too, so it has to be
// a text that no option matches. The list has no closing null pointer, which means that the count
// passed along is the sole end mark.
server_options OptionsRead(const std::vector<const char*>& arguments, const char* environment = nullptr)
{
    std::vector<const char*> argv = {"rcsim_server"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return server_options::Read(int(argv.size()), argv.data(), environment);
}

// Copies by stored length, not up to a terminator, so surplus characters would show up in a
// comparison. It suits text whose characters each fit in a char.
std::string OptionsNarrow(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}
} // namespace

TEST(server_options, NoArgumentsGiveTheDefaultSession)
{
    const server_options options = OptionsRead({});
    EXPECT_EQ(options.game_port, 7100);
    EXPECT_EQ(options.GetVoicePort(), 7101);
    EXPECT_EQ(options.central_port, 51000);
    EXPECT_FALSE(options.central);
    EXPECT_TRUE(options.voice);
    EXPECT_EQ(OptionsNarrow(options.session_name), "rcsim Session");
    EXPECT_TRUE(options.password.IsEmpty());
    EXPECT_TRUE(options.central_host.IsEmpty());
    EXPECT_EQ(OptionsNarrow(options.voice_password), ""); // the session's password
    EXPECT_TRUE(options.problems.empty());
}

// Every row lists all the checked settings, changed or not, so an argument that spills over into
// another setting fails its row.
TEST(server_options, EachArgumentIsTestedInTurn)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int32_t gamePort;
        int32_t centralPort;
        bool central;
        bool voice;
        const char* sessionName;
        const char* password;
        const char* centralHost;
        const char* voicePassword;
    };

    const char* dflt = "";
    // The -csp rows fix the central port's range at 1024 to 65535 inclusive, while -p80 shows that
    // the game port has no such lower limit. Names and passwords of three characters are passed
    // over and four are enough. When an option is repeated, the last one wins, and matching
    // depends on case, as -C does not count as -c.
    const Case cases[] = {
        {{"-csp80"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-csp70000"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-csp1023"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-csp1024"}, 7100, 1024, false, true, "rcsim Session", "", "", dflt},
        {{"-csp65535"}, 7100, 65535, false, true, "rcsim Session", "", "", dflt},
        {{"-csp"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-sabc", "-labc"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-sField", "-lpass"}, 7100, 51000, false, true, "Field", "pass", "", dflt},
        {{"-c", "-p51000"}, 51000, 51000, true, true, "rcsim Session", "", "", dflt},
        {{"-vcoff"}, 7100, 51000, false, false, "rcsim Session", "", "", dflt},
        {{"-p80"}, 80, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-p8000", "-p9000"}, 9000, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-sFirst", "-sSecond"}, 7100, 51000, false, true, "Second", "", "", dflt},
        {{"-x", "--help", "field", "-C", "-vcof", "-p5"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-csh127.0.0.1", "-vcpwtalk"}, 7100, 51000, false, true, "rcsim Session", "", "127.0.0.1", "talk"},
        // The six tests come first: an argument that one of them takes is never a host or voice password.
        {{"-cspx", "-csh"}, 7100, 51000, false, true, "rcsim Session", "", "", dflt},
        {{"-sh-csh"}, 7100, 51000, false, true, "h-csh", "", "", dflt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.front());
        const server_options options = OptionsRead(c.arguments);
        EXPECT_EQ(options.game_port, c.gamePort);
        EXPECT_EQ(options.GetVoicePort(), c.gamePort + 1);
        EXPECT_EQ(options.central_port, c.centralPort);
        EXPECT_EQ(options.central, c.central);
        EXPECT_EQ(options.voice, c.voice);
        EXPECT_EQ(OptionsNarrow(options.session_name), c.sessionName);
        EXPECT_EQ(OptionsNarrow(options.password), c.password);
        EXPECT_EQ(OptionsNarrow(options.central_host), c.centralHost);
        EXPECT_EQ(OptionsNarrow(options.voice_password), c.voicePassword);
        // Refused values leave no entry here: a central port out of range is dropped silently,
        // unlike a bad game port.
        EXPECT_TRUE(options.problems.empty());
    }
}

// Giving -p7300 first separates keeping the earlier value from falling back to the default: a
// reset would show 7100. The list covers zero, one past the top, a number too large for 32 bits,
// text, trailing text and a minus sign.
TEST(server_options, AGamePortOutsideThePortRangeIsReportedAndIgnored)
{
    for (const char* argument : {"-p00", "-p65536", "-p99999999999", "-pabc", "-p12x", "-p-100"})
    {
        SCOPED_TRACE(argument);
        const server_options options = OptionsRead({"-p7300", argument});
        EXPECT_EQ(options.game_port, 7300);
        ASSERT_EQ(options.problems.size(), 1u);
        EXPECT_NE(options.problems[0].find("1..65535"), std::string::npos);
    }
    // Both ends of the range are taken. Port 1 has to be written as 01, since the option needs at
    // least two characters after -p.
    EXPECT_EQ(OptionsRead({"-p65535"}).game_port, 65535);
    EXPECT_EQ(OptionsRead({"-p01"}).game_port, 1);
    // A single digit is too short to be looked at at all.
    EXPECT_TRUE(OptionsRead({"-p0"}).problems.empty());
}

TEST(server_options, PlayersPerAddressAreAskedWithinOneToFifteen)
{
    EXPECT_EQ(OptionsRead({}).players_per_address, 4);
    EXPECT_EQ(OptionsRead({"-maxip15"}).players_per_address, 15);
    EXPECT_EQ(OptionsRead({"-maxip1"}).players_per_address, 1);
    // Just outside either end, and text: each leaves the default of 4 and adds one entry to
    // problems.
    for (const char* argument : {"-maxip0", "-maxip16", "-maxipx"})
    {
        SCOPED_TRACE(argument);
        const server_options options = OptionsRead({argument});
        EXPECT_EQ(options.players_per_address, 4);
        ASSERT_EQ(options.problems.size(), 1u);
        EXPECT_NE(options.problems[0].find("1..15"), std::string::npos);
    }
}

// The one entry stands at index 0, where a program's path normally is, and it still sets the port,
// so reading does not skip the first argument.
TEST(server_options, TheProgramsOwnPathIsExaminedToo)
{
    const char* argv[] = {"-p7400"};
    EXPECT_EQ(server_options::Read(1, argv, nullptr).game_port, 7400);
}

TEST(server_options, ThePasswordComesFromTheEnvironmentOnlyWithoutMinusL)
{
    EXPECT_EQ(OptionsNarrow(OptionsRead({}, "hidden1").password), "hidden1");
    EXPECT_EQ(OptionsNarrow(OptionsRead({"-lgiven1"}, "hidden1").password), "given1");
    // A too-short -l is not taken, so the environment still counts.
    EXPECT_EQ(OptionsNarrow(OptionsRead({"-lab"}, "hidden1").password), "hidden1");
    EXPECT_TRUE(OptionsRead({}, "").password.IsEmpty());
}
