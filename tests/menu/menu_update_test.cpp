/*
 * Runs the update check of menu_update against a local HTTPS server and compares its states,
 * texts, logged lines and recorded requests with fixed expectations. A test writes a reply
 * scenario first, then either calls CheckForUpdate, which returns its result directly, or builds a
 * screen, which starts a check by itself. A screen test waits for the check, moves the fake clock
 * and calls Frame, because Frame is what turns a finished check into state, message and buttons.
 * The server is shared by the whole suite and its request count keeps growing, so tests compare it
 * with a count taken beforehand. The last test needs no server and covers the system description
 * and user agent.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_update.h"
#include "menu/paint_button.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "shell/loadscreen.h"
#include "shell/qzprogrammodule.h"
#include "shell/qzsyswin_systemfacts.h"
#include "support/qztest_httpsserver.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "system/win_net_http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The settings' defaults: the tests decrypt with the values a pilot's program sends with.
constexpr char kUpdateKey[] = "afe753c151a18d2c41772c907f481ed49dd592d7fccd9b5f3a01d7998f7e6833";
// Key and vector are kept as hexadecimal text, 64 and 32 digits for 32 and 16 bytes. The openssl
// options -K and -iv take the same form, so DecryptWithOpenssl passes both on unchanged.
constexpr char kUpdateIv[] = "c56a1380f63dfe7f79da924ce297fefd";

std::string UpdateText(const qzstring& text)
{
    // The length is passed along with the pointer, so a zero byte inside the text would not cut
    // the result short.
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

std::string UpdateText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Takes data and size, not a C string, so the bytes go in without a search for a terminator.
qzstring_u8 UpdateBytes(const std::string& text)
{
    qzstring_u8 bytes;
    bytes.AppendRaw(text.data(), text.size());
    return bytes;
}

// A reply scenario: status, content type and body (latin-1; \u0000 for zero bytes).
std::string UpdateScenario(int status, const std::string& type, const std::string& body, bool gate = false)
{
    return "{\"status\": " + std::to_string(status) + ", \"headers\": [[\"Content-Type\", \"" + type +
           "\"]], \"body\": \"" + body + "\"" + (gate ? ", \"gate\": true" : "") + "}";
}

// The visible buttons of the screen, as their texts.
std::vector<std::string> ShownButtons(const menu_update& screen)
{
    // The result follows the order of this list, not the position on the screen. An expected {"Try
    // again", "Ok"} therefore means the pair's Ok button, since the single Ok button would come
    // first.
    std::vector<std::string> shown;
    for (paint_button* button :
         {screen.GetOkButton(), screen.GetVisitButton(), screen.GetTryAgainButton(), screen.GetPairOkButton()})
    {
        // A button the screen has not created counts the same as a hidden one.
        if (button != nullptr && button->m_State != paint_control::kHidden)
        {
            shown.push_back(UpdateText(button->m_Text));
        }
    }
    return shown;
}

// Google Test builds a new fixture object for each test, so request, clock, load screen and opened
// pages start afresh, while the static server lives from the first test of the suite to the last.
class updatefixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Keeps loopback traffic away from a proxy configured on the machine. Both spellings are
        // set because programs differ in which one they read, and this happens before the server
        // object is built so that processes started from there inherit them.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        s_Server = new qztest_httpsserver("menu_update");
    }

    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes Google Test skip the test body, so no test goes on to use
        // the port or CA file of a server that is not up.
        ASSERT_TRUE(s_Server->IsReady()) << "openssl or the python server did not start";
        // An earlier test may have left the gate open on the shared server; a gated scenario would
        // then be answered at once.
        s_Server->CloseGate();
        request.host = "127.0.0.1";
        request.path = "/version.txt";
        request.port = s_Server->Port("server");
        request.ca_file = qzstring_u8::ConstructFromCString(s_Server->CaFile().c_str());
        request.cipher_key = kUpdateKey;
        request.cipher_iv = kUpdateIv;
        request.language = "en";
        // The text has 16 characters before the filler, so 16 + 112 gives 128, the length to which
        // DescribeSystem pads short descriptions.
        request.system_info = qzstring_u8::ConstructFromCString(("oslinux6.1;test;" + std::string(112, '#')).c_str());
        request.user_agent = "rcsim (0.01.00.00, Test OS 6.1)";
    }

    // A screen on a load screen of its own, its clock and browser calls in the test's hands.
    std::unique_ptr<menu_update> MakeScreen()
    {
        // Both hooks capture the fixture, so a screen must not outlive it. The screens are locals
        // of the test bodies and are gone before the fixture is destroyed.
        menu_update::hooks calls;
        calls.clock = [this]() { return now; };
        calls.open_page = [this](qzstring_u8 address)
        {
            opened.push_back(UpdateText(address));
            return true;
        };
        return std::make_unique<menu_update>(0.5625f, &loading, request, std::move(calls));
    }

    // Waits until the server has recorded this many requests: the check is then in flight.
    static bool WaitForRequests(int count)
    {
        // Polls up to 1200 times with 50 ms between, about 60 seconds in all. The count is read
        // once more after the loop, so a request arriving during the last sleep still counts.
        for (int i = 0; i < 1200 && s_Server->RequestCount() < count; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return s_Server->RequestCount() >= count;
    }

    static qztest_httpsserver* s_Server;
    menu_update_request request;
    // Its count shows whether a check holds the load screen: the tests expect 1 while one runs and
    // 0 once it has ended or been cancelled.
    loadscreen loading{nullptr, nullptr, "", nullptr};
    // Time in seconds as the screen sees it. It moves only when a test assigns it, so the
    // one-second minimum is tested without real waiting.
    double now = 0.0;
    std::vector<std::string> opened;
};

qztest_httpsserver* updatefixture::s_Server = nullptr;

using menu_update_exchange = updatefixture;

// Decrypts the Base64 field with openssl's own AES, without padding removal: the zero padding stays visible.
std::string DecryptWithOpenssl(const std::string& base64)
{
    // The files lie in a folder of their own, and the command changes into it first so that the
    // file names can stay relative.
    qztest_tempfolder folder("menu_update_openssl");
    qztest_tempfolder::Write(folder.File("field.b64"), std::vector<uint8_t>(base64.begin(), base64.end()));
    // -A makes openssl read the Base64 as one long line, which is how the form field carries it.
    // -nopad stops openssl from treating the last bytes as standard padding, which zero padding is
    // not.
    const std::string command = "cd '" + folder.GetPath().string() +
                                "' && openssl base64 -d -A -in field.b64 -out field.bin && openssl enc -aes-256-cbc "
                                "-d -nopad -K " +
                                kUpdateKey + " -iv " + kUpdateIv + " -in field.bin -out plain.bin";
    // The parentheses put the whole chain under one redirection, and && lets a failure of any step
    // reach the exit status.
    if (std::system(("(" + command + ") > /dev/null 2>&1").c_str()) != 0)
    {
        // This text is itself 16 characters long, so it gets through the caller's block-size
        // check; the comparison of the decrypted text is what reports the failure.
        return "(openssl failed)";
    }
    const std::vector<uint8_t> plain = qztest_tempfolder::Read(folder.File("plain.bin"));
    return std::string(plain.begin(), plain.end());
}
} // namespace

TEST_F(menu_update_exchange, RequestIsOneEncryptedFormPostThatOpensslDecrypts)
{
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "0##Hi!##"));
    qztest_logcapture log;
    // The count before the check is also the index of the request about to come, which Head and
    // Body use below.
    const int index = s_Server->RequestCount();
    EXPECT_EQ(menu_update::CheckForUpdate(request).state, 0);
    ASSERT_EQ(s_Server->RequestCount(), index + 1);

    const std::string head = s_Server->Head(index);
    EXPECT_EQ(head.rfind("POST /version.txt HTTP/1.0\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: rcsim (0.01.00.00, Test OS 6.1)\r\n"), std::string::npos) << head;
    const std::vector<uint8_t> received = s_Server->Body(index);
    const std::string body(received.begin(), received.end());
    // All matches are collected and compared as a list, so a second Content-Length header fails
    // the test just as a wrong value does.
    const std::regex lengths("Content-Length: (\\d+)\r\n");
    std::vector<std::string> found;
    for (std::sregex_iterator it(head.begin(), head.end(), lengths), end; it != end; ++it)
    {
        found.push_back((*it)[1]);
    }
    EXPECT_EQ(found, std::vector<std::string>{std::to_string(body.size())});

    // The match holds iterators into body, so body has to stay alive and unchanged as long as
    // form[1] is read.
    std::smatch form;
    const std::regex layout("----MULTI-PARTS-FORM-DATA-BOUNDARY\r\n"
                            "Content-Disposition: form-data; name=\"postval\"\r\n\r\n"
                            "([A-Za-z0-9+/=]+)\r\n"
                            "----MULTI-PARTS-FORM-DATA-BOUNDARY--\r\n");
    ASSERT_TRUE(std::regex_match(body, form, layout)) << body;
    const std::string plain = DecryptWithOpenssl(form[1]);
    // AES works in blocks of 16 bytes. The expected text has 20 + 128 + 6 = 154 bytes, so the
    // plain data is 160 bytes with 6 zero bytes at the end; 16 or more would mean a needless extra
    // block.
    ASSERT_EQ(plain.size() % 16, 0u) << plain;
    const std::string text = plain.substr(0, plain.find('\0'));
    EXPECT_EQ(plain.find_first_not_of('\0', text.size()), std::string::npos) << "only zero bytes pad the payload";
    EXPECT_LT(plain.size() - text.size(), 16u);
    EXPECT_EQ(text, "V2_en_00010000_rcs1_" + UpdateText(request.system_info) + "_X_END");

    // The secrets and the payload stay out of the log.
    const std::string logged = log.GetText();
    // The first 12 characters, "V2_en_000100", stand for the payload, so even a shortened copy of
    // it in the log is noticed.
    for (const std::string& secret :
         {std::string(kUpdateKey), std::string(kUpdateIv), text.substr(0, 12), std::string(form[1])})
    {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    }
}

TEST_F(menu_update_exchange, RepliesGiveTheirStatesMessagesAndPages)
{
    struct reply_case
    {
        std::string body;
        int32_t state;
        bool up_to_date;
        std::string message;
        std::string page;
    };

    // This is 3 + 315 + 2 = 320 bytes, the longest reply accepted here; the same text with one
    // more character is expected to give 1010.
    const std::string longest = "0##" + std::string(315, 'm') + "##";
    // A leading 2 gives state 1, while 1 and 0 both give state 0 and differ in up_to_date. The
    // message loses its last character, so "Hi!" becomes "Hi" and 315 letters become 314. A page
    // that is not empty gains "?lang=" and the request's language. In "0###b" the two ## marks
    // share the middle #, leaving an empty message and page "b". A zero byte ends the reply, so
    // what follows it is ignored.
    const reply_case cases[] = {
        {"2##New version##page", 1, false, "New versio", "page?lang=en"},
        {"1##x##", 0, true, "", ""},
        {"0##Hello!##", 0, false, "Hello", ""},
        {"0###b", 0, false, "", "b?lang=en"},
        {"0##Hi!##\\u0000##garbage", 0, false, "Hi", ""},
        {longest, 0, false, std::string(314, 'm'), ""},
        {"3##a##b", 1010, false, "", ""},
        {"2#a##b", 1010, false, "", ""},
        {"2##ab", 1010, false, "", ""},
        {"0##", 1010, false, "", ""},
        {longest + "x", 1010, false, "", ""},
        {"\\u0000##Hi##", 1010, false, "", ""},
        {"\\u00ff\\u0001garbage\\u0080", 1010, false, "", ""},
        {"", 1010, false, "", ""},
    };
    for (const reply_case& item : cases)
    {
        SCOPED_TRACE(item.body);
        s_Server->WriteScenario(UpdateScenario(200, "text/html; charset=utf-8", item.body));
        // A new capture for each row keeps the logged line of an earlier row from satisfying a
        // later one.
        qztest_logcapture log;
        const menu_update_result result = menu_update::CheckForUpdate(request);
        EXPECT_EQ(result.state, item.state);
        EXPECT_EQ(result.up_to_date, item.up_to_date);
        EXPECT_EQ(UpdateText(result.message), item.message);
        EXPECT_EQ(UpdateText(result.page), item.page);
        EXPECT_EQ(log.Contains("(received data invalid '"), item.state == 1010);
    }

    // The logged reply is cut to 64 characters and keeps its control characters out of the log's lines.
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "9\\n" + std::string(100, 'z')));
    qztest_logcapture log;
    EXPECT_EQ(menu_update::CheckForUpdate(request).state, 1010);
    // The 64 characters are the 9, the line feed shown as ?, and 62 of the 100 z.
    EXPECT_TRUE(log.Contains("(received data invalid '9?" + std::string(62, 'z') + "')\n")) << log.GetText();
}

TEST_F(menu_update_exchange, FailedExchangesEndInTheirErrorStates)
{
    struct failure_case
    {
        std::string scenario;
        int32_t state;
        std::string logged;
    };

    // The small bodies are well formed, so the status or content type alone decides the result.
    // "text/htm" is one letter short of the accepted type, whereas the replies test shows that a
    // charset after "text/html" is accepted.
    const failure_case cases[] = {
        {UpdateScenario(404, "text/html", "0##x##"), 1004, "(status code 404)"},
        {UpdateScenario(200, "text/htm", "0##x##"), 1007, "(invalid content 'text/htm')"},
        {UpdateScenario(200, "text/plain", "0##x##"), 1007, "(invalid content 'text/plain')"},
        {R"({"status": 200, "headers": [["Content-Type", "text/html"]], "body_size": 10000000})", 1005,
         "(receive data failed 1011)"},
    };
    for (const failure_case& item : cases)
    {
        SCOPED_TRACE(item.logged);
        s_Server->WriteScenario(item.scenario);
        qztest_logcapture log;
        EXPECT_EQ(menu_update::CheckForUpdate(request).state, item.state);
        EXPECT_TRUE(log.Contains(item.logged)) << log.GetText();
    }
}

TEST_F(menu_update_exchange, UnreachableOrUntrustedServersAndWrongSettingsShow1002)
{
    // A port nobody listens on: bound, never listening.
    const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system to choose a free one; getsockname then reads back
    // which it was.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t size = sizeof(address);
    getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &size);
    const int closedPort = ntohs(address.sin_port);

    struct setting_case
    {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything: the closed port comes
        // in as an argument, and s_Server is reachable because it is static.
        void (*change)(menu_update_request&, int);
        std::string logged;
    };

    // All rows end in the same state 1002, so the logged reason is what tells them apart. The
    // malformed vector has the right length but wrong digits. The 2000-letter language would make
    // a payload of 152 + 2000 = 2152 bytes, past the limit of 2047.
    const setting_case cases[] = {
        {"closed port", [](menu_update_request& r, int port) { r.port = port; }, "(connection failed with 1004)"},
        {"unknown authority", [](menu_update_request& r, int) { r.ca_file = qzstring_u8(); },
         "(connection failed with 1008)"},
        {"other host name", [](menu_update_request& r, int) { r.port = s_Server->Port("other"); },
         "(connection failed with 1008)"},
        {"malformed key", [](menu_update_request& r, int) { r.cipher_key = "0123456789abcdefg"; },
         "(update_cipher_key is not 64 hexadecimal digits)"},
        {"malformed vector", [](menu_update_request& r, int) { r.cipher_iv = UpdateBytes(std::string(32, 'x')); },
         "(update_cipher_iv is not 32 hexadecimal digits)"},
        {"port out of range", [](menu_update_request& r, int) { r.port = 70000; }, "(update_port 70000 is not a port)"},
        {"host with a path", [](menu_update_request& r, int) { r.host = "127.0.0.1/evil"; },
         "(connection failed with 1003)"},
        {"long language", [](menu_update_request& r, int) { r.language = UpdateBytes(std::string(2000, 'l')); },
         "bytes is over 2047)"},
    };
    const menu_update_request base = request;
    for (const setting_case& item : cases)
    {
        SCOPED_TRACE(item.what);
        // Starting again from the good settings leaves exactly one of them wrong in each row.
        request = base;
        item.change(request, closedPort);
        const int before = s_Server->RequestCount();
        qztest_logcapture log;
        EXPECT_EQ(menu_update::CheckForUpdate(request).state, 1002);
        EXPECT_TRUE(log.Contains(item.logged)) << log.GetText();
        EXPECT_EQ(s_Server->RequestCount(), before) << "nothing reached the server";
        EXPECT_FALSE(log.Contains(kUpdateKey));
    }
    // Closed after the loop, because holding the bound socket keeps another program from taking
    // the port and listening on it.
    close(socketHandle);
}

TEST_F(menu_update_exchange, QuickReplyKeepsTheLoadScreenASecondThenShowsVisit)
{
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "2##New version!##https://127.0.0.1/page"));
    std::unique_ptr<menu_update> screen = MakeScreen();
    EXPECT_EQ(loading.GetCount(), 1);
    EXPECT_TRUE(ShownButtons(*screen).empty());
    // Returns once the reply is in, but leaves the screen in its checking state; that ends in
    // Frame, and not before a full second on the clock.
    screen->WaitForCheck();
    now = 0.5;
    screen->Frame(qzprogrammodule_frame());
    EXPECT_TRUE(screen->IsChecking()) << "the reply is in, the second is not over";
    EXPECT_EQ(loading.GetCount(), 1);
    now = 1.0;
    screen->Frame(qzprogrammodule_frame());
    EXPECT_FALSE(screen->IsChecking());
    EXPECT_EQ(loading.GetCount(), 0);
    EXPECT_EQ(screen->GetState(), 1);
    // The exclamation mark is the character that the message loses at its end.
    EXPECT_EQ(UpdateText(screen->GetMessage()), "New version");
    EXPECT_EQ(ShownButtons(*screen), std::vector<std::string>{"Visit update website"});
    EXPECT_EQ(screen->GetTree().GetFocus(), screen->GetVisitButton());
    screen->OpenUpdatePage();
    EXPECT_EQ(opened, std::vector<std::string>{"https://127.0.0.1/page?lang=en"});
}

TEST_F(menu_update_exchange, ErrorShowsItsCodeWithTryAgainWhichChecksAnew)
{
    s_Server->WriteScenario(UpdateScenario(404, "text/html", "nothing here"));
    std::unique_ptr<menu_update> screen = MakeScreen();
    screen->WaitForCheck();
    now = 1.0;
    screen->Frame(qzprogrammodule_frame());
    EXPECT_EQ(screen->GetState(), 1004);
    EXPECT_EQ(UpdateText(screen->GetMessage()), "There was an error checking for updates.\nPlease check your internet "
                                                "connection.\nThe error code is 1004");
    EXPECT_EQ(ShownButtons(*screen), (std::vector<std::string>{"Try again", "Ok"}));
    EXPECT_EQ(screen->GetTree().GetFocus(), screen->GetTryAgainButton());

    // The new scenario has to be in place before Retry, which starts the next request straight
    // away.
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "1##x##"));
    screen->Retry();
    EXPECT_EQ(loading.GetCount(), 1);
    screen->WaitForCheck();
    // The second check began at 1.0, so its own minimum second ends at 2.0.
    now = 2.0;
    screen->Frame(qzprogrammodule_frame());
    EXPECT_EQ(screen->GetState(), 0);
    // The server's text for a leading 1 is not shown; the screen puts its own sentence in its
    // place.
    EXPECT_EQ(UpdateText(screen->GetMessage()), "You already have the latest version installed.");
    EXPECT_EQ(ShownButtons(*screen), std::vector<std::string>{"Ok"});
    EXPECT_EQ(loading.GetCount(), 0);
}

TEST_F(menu_update_exchange, TryAgainIsIgnoredWhileACheckRuns)
{
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "0##Hi!##", true));
    // Read before MakeScreen, since building the screen already sends the request.
    const int before = s_Server->RequestCount();
    std::unique_ptr<menu_update> screen = MakeScreen();
    // The gate holds the reply back, so once the request has been recorded the check is certain to
    // be running during both Retry calls.
    ASSERT_TRUE(WaitForRequests(before + 1));
    screen->Retry();
    screen->Retry();
    EXPECT_EQ(loading.GetCount(), 1);
    s_Server->OpenGate();
    screen->WaitForCheck();
    now = 1.0;
    screen->Frame(qzprogrammodule_frame());
    EXPECT_EQ(screen->GetState(), 0);
    EXPECT_EQ(loading.GetCount(), 0);
    EXPECT_EQ(s_Server->RequestCount(), before + 1) << "one check ran";
}

TEST_F(menu_update_exchange, LeavingCancelsTheCheckAndWaitsForItsWorker)
{
    s_Server->WriteScenario(UpdateScenario(200, "text/html", "0##Hi!##", true));
    const int before = s_Server->RequestCount();
    std::unique_ptr<menu_update> screen = MakeScreen();
    ASSERT_TRUE(WaitForRequests(before + 1));
    qztest_logcapture log;
    // The gate is still closed, so leaving cannot rely on a reply: the check has to be given up
    // for the load screen to be released.
    screen->Deactivate();
    EXPECT_FALSE(screen->IsChecking());
    EXPECT_EQ(loading.GetCount(), 0);
    EXPECT_TRUE(log.Contains("update check cancelled"));
    screen.reset();
    // Opened after the screen is gone, so that its destruction is tested without a reply too; the
    // server can then finish the one it held.
    s_Server->OpenGate();
}

TEST_F(menu_update_exchange, WithoutAServerNothingIsSent)
{
    // An empty host means no server is set: neither building the screen nor Retry starts a check,
    // and the load screen is not held.
    request.host = qzstring_u8();
    const int before = s_Server->RequestCount();
    qztest_logcapture log;
    std::unique_ptr<menu_update> screen = MakeScreen();
    EXPECT_FALSE(screen->IsChecking());
    EXPECT_EQ(loading.GetCount(), 0);
    EXPECT_TRUE(log.Contains("(no update server set)\n"));
    EXPECT_EQ(UpdateText(screen->GetMessage()), "No update server is set.");
    EXPECT_EQ(ShownButtons(*screen), std::vector<std::string>{"Ok"});
    screen->Retry();
    EXPECT_FALSE(screen->IsChecking());
    EXPECT_EQ(s_Server->RequestCount(), before);
}

TEST_F(menu_update_exchange, VisitOpensOnlyShortWebAddresses)
{
    // The last address has 18 + 290 = 308 characters. With the 9 before it the reply is 317 long,
    // within the 320 accepted, and with "?lang=en" the opened address has 316. The "\\t" reaches
    // the screen as a real tab.
    const std::pair<std::string, bool> cases[] = {
        {"https://127.0.0.1/page", true},
        {"http://127.0.0.1/page", true},
        {"javascript:alert(1)", false},
        {"https://127.0.0.1/a b", false},
        {"https://127.0.0.1/\\t", false},
        {"file:///etc/passwd", false},
        {"https://127.0.0.1/" + std::string(290, 'p'), true},
    };
    for (const auto& [address, opens] : cases)
    {
        SCOPED_TRACE(address);
        s_Server->WriteScenario(UpdateScenario(200, "text/html", "2##New!##" + address));
        opened.clear();
        std::unique_ptr<menu_update> screen = MakeScreen();
        screen->WaitForCheck();
        // The clock runs on from row to row, and each new screen counts its second from the time
        // at which it was built.
        now += 1.0;
        screen->Frame(qzprogrammodule_frame());
        // Refused addresses also arrive as a normal update with state 1; they are turned down when
        // the page is to be opened, not when the reply is read.
        ASSERT_EQ(screen->GetState(), 1);
        qztest_logcapture log;
        screen->OpenUpdatePage();
        EXPECT_EQ(opened.size(), opens ? 1u : 0u);
        EXPECT_EQ(log.Contains("(update page address refused '"), !opens);
    }
}

TEST(menu_update, SystemInformationCutsDriverTextsAndPadsTo128)
{
    qztest_nullrenderer renderer;
    qzsyswin_osdescription os;
    os.name = "Test OS";
    os.major = 6;
    os.minor = 1;
    // The sizes are rounded to the nearest whole number, giving 520x291.
    const double display[2] = {520.4, 290.6};
    renderer.SetApiVersion(5);
    renderer.SetVideoMemoryMiB(2048);
    renderer.SetDriverTexts("V", "R", "1");
    // The driver texts come out as second, third, first. The fields take 54 characters, so 74
    // filler characters bring the text to 128.
    EXPECT_EQ(UpdateText(menu_update::DescribeSystem(&renderer, os, 16000, display)),
              "oslinux6.1;R;1;V;rv=05;vmem=2048;mem=16000;ss=520x291;" + std::string(74, '#'));

    const std::string longText(200, 'x');
    renderer.SetDriverTexts(UpdateBytes(longText), UpdateBytes(longText), UpdateBytes(longText));
    // Each driver text is cut to 96 characters on its own. The whole is then 11 + 3 * 97 + 37 =
    // 339 characters, so 128 is a minimum reached by padding and not a limit.
    const std::string cut(96, 'x');
    EXPECT_EQ(UpdateText(menu_update::DescribeSystem(&renderer, os, 16000, display)),
              "oslinux6.1;" + cut + ";" + cut + ";" + cut + ";rv=05;vmem=2048;mem=16000;ss=520x291;");
    EXPECT_EQ(UpdateText(menu_update::MakeUserAgent(os)), "rcsim (0.01.00.00, Test OS 6.1)");
}
