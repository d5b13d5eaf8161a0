#include "support/qztest_httpsserver.h"
#include "system/win_net_http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class httpsfixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Loopback only, whatever proxy the machine names.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        s_Server = new qztest_httpsserver("win_net_http");
    }

    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Server->IsReady()) << "openssl or the python server did not start";
        options.port = s_Server->Port("server");
        options.ca_file = qzstring_u8::ConstructFromCString(s_Server->CaFile().c_str());
    }

    int32_t Post(const std::string& body, const char* host = "127.0.0.1", const char* path = "/update/check.php")
    {
        return win_net_http::Post(connection, qzstring_u8::ConstructFromCString("rcsim-test"),
                                  qzstring_u8::ConstructFromCString(host), qzstring_u8::ConstructFromCString(path),
                                  Bytes(body), options);
    }

    // The body as a byte string: zero bytes included.
    static qzstring_u8 Bytes(const std::string& body)
    {
        qzstring_u8 bytes;
        bytes.AppendRaw(body.data(), body.size());
        return bytes;
    }

    static qztest_httpsserver* s_Server;
    win_net_http_connection connection;
    win_net_http_options options;
};

qztest_httpsserver* httpsfixture::s_Server = nullptr;

using win_net_http_exchange = httpsfixture;

std::string Text(const qzlist<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = uint8_t((i * 7 + 3) % 256);
    }
    return bytes;
}
} // namespace

// The request line, the headers and the body as the server received them, for bodies around the old 2048-byte
// buffer and far beyond it: one Content-Length, equal to the body sent whole.
TEST_F(win_net_http_exchange, RequestGoesOutWholeWithOneContentLength)
{
    for (const size_t size : {size_t(0), size_t(2047), size_t(2048), size_t(100000)})
    {
        SCOPED_TRACE(size);
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
        {
            body[i] = char(i % 251); // zero bytes included
        }
        const int index = s_Server->RequestCount();
        ASSERT_EQ(Post(body), win_net_http::kOk);
        ASSERT_EQ(s_Server->RequestCount(), index + 1);
        const std::string head = s_Server->Head(index);
        EXPECT_EQ(head.rfind("POST /update/check.php HTTP/1.0\r\n", 0), 0u) << head;
        EXPECT_NE(head.find("User-Agent: rcsim-test\r\n"), std::string::npos);
        EXPECT_NE(head.find("Content-Type: multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY\r\n"),
                  std::string::npos);
        const std::regex lengths("Content-Length: (\\d+)\r\n");
        std::vector<std::string> found;
        for (std::sregex_iterator it(head.begin(), head.end(), lengths), end; it != end; ++it)
        {
            found.push_back((*it)[1]);
        }
        EXPECT_EQ(found, std::vector<std::string>{std::to_string(size)});
        EXPECT_EQ(head.find("Expect"), std::string::npos);
        const std::vector<uint8_t> received = s_Server->Body(index);
        EXPECT_TRUE(received == std::vector<uint8_t>(body.begin(), body.end()));
    }

    // A user agent keeps its first 127 bytes.
    const int index = s_Server->RequestCount();
    ASSERT_EQ(win_net_http::Post(connection, qzstring_u8::ConstructFromCString(std::string(200, 'a').c_str()),
                                 qzstring_u8("localhost"), qzstring_u8("/"), qzstring_u8(), options),
              win_net_http::kOk);
    EXPECT_NE(s_Server->Head(index).find("User-Agent: " + std::string(127, 'a') + "\r\n"), std::string::npos);
}

TEST_F(win_net_http_exchange, ReplyStatusHeadersAndBodyArriveWhole)
{
    s_Server->WriteScenario(
        R"({"status": 201, "headers": [["Content-Type", "text/plain"]], "body_size": 10000, "pieces": 7})");
    ASSERT_EQ(Post("form"), win_net_http::kOk);
    qzlist<uint8_t> headers;
    uint32_t status = 0;
    qzstring_u8 type;
    ASSERT_TRUE(win_net_http::GetStatus(connection, headers, status, type));
    EXPECT_EQ(status, 201u);
    EXPECT_EQ(std::string(type.GetData(), type.GetLength()), "text/plain");
    EXPECT_EQ(Text(headers).rfind("HTTP/1.0 201 Test\r\n", 0), 0u);
    EXPECT_NE(Text(headers).find("Content-Length: 10000\r\n"), std::string::npos);
    qzlist<uint8_t> body;
    EXPECT_EQ(win_net_http::ReadResponse(connection, body), win_net_http::kOk);
    EXPECT_TRUE(std::vector<uint8_t>(body.begin(), body.end()) == Pattern(10000));

    // An empty body.
    s_Server->WriteScenario(R"({"status": 200, "headers": [["Content-Type", "text/html"]]})");
    ASSERT_EQ(Post("form"), win_net_http::kOk);
    EXPECT_EQ(win_net_http::ReadResponse(connection, body), win_net_http::kOk);
    EXPECT_TRUE(body.IsEmpty());

    // Raw headers past 1024 bytes: the status was read, the header list stays empty.
    std::string many = R"({"status": 202, "headers": [)";
    for (int i = 0; i < 30; ++i)
    {
        many += std::string(i > 0 ? "," : "") + "[\"X-Filler-" + std::to_string(i) + "\", \"" + std::string(40, 'x') +
                "\"]";
    }
    s_Server->WriteScenario(many + "]}");
    ASSERT_EQ(Post("form"), win_net_http::kOk);
    EXPECT_FALSE(win_net_http::GetStatus(connection, headers, status, type));
    EXPECT_EQ(status, 202u);
    EXPECT_TRUE(headers.IsEmpty());

    // A body past the limit ends the exchange; the caller's read says so.
    s_Server->WriteScenario(R"({"status": 200, "body_size": 100000})");
    ASSERT_EQ(Post("form"), win_net_http::kOk);
    EXPECT_EQ(win_net_http::ReadResponse(connection, body), win_net_http::kReadFailed);
    EXPECT_LE(body.GetCount(), options.max_body);
    s_Server->WriteScenario(R"({"status": 200})");
}

// Certificates are always checked: a server of an unknown CA and a certificate for another name both fail, with
// no second attempt that would ignore them.
TEST_F(win_net_http_exchange, UntrustedOrMisnamedCertificatesAndBadAddressesFail)
{
    const int before = s_Server->RequestCount();
    options.port = s_Server->Port("stranger");
    EXPECT_EQ(Post("form"), win_net_http::kSendFailed);
    options.port = s_Server->Port("other");
    EXPECT_EQ(Post("form"), win_net_http::kSendFailed);
    EXPECT_EQ(s_Server->RequestCount(), before) << "nothing reached a server";

    // A closed port: one the kernel just gave out and that nothing listens on any more.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    options.port = ntohs(address.sin_port);
    EXPECT_EQ(Post("form"), win_net_http::kNoConnection);

    // Refused before any lookup or connection: malformed and over-long hosts, over-long or broken paths.
    options.port = s_Server->Port("server");
    EXPECT_EQ(Post("form", "bad host!"), win_net_http::kNoServer);
    EXPECT_EQ(Post("form", "user@127.0.0.1"), win_net_http::kNoServer);
    EXPECT_EQ(Post("form", std::string(1024, 'h').c_str()), win_net_http::kNoServer);
    EXPECT_EQ(Post("form", "127.0.0.1", ("/" + std::string(1023, 'p')).c_str()), win_net_http::kBadRequest);
    EXPECT_EQ(Post("form", "127.0.0.1", "/a b"), win_net_http::kBadRequest);
    EXPECT_EQ(Post("form", "127.0.0.1", "no-slash"), win_net_http::kBadRequest);
    EXPECT_EQ(s_Server->RequestCount(), before);
    qzlist<uint8_t> body;
    EXPECT_EQ(win_net_http::ReadResponse(connection, body), win_net_http::kReadFailed);

    auto* owned = new win_net_http_connection();
    win_net_http::Close(owned);
    EXPECT_EQ(owned, nullptr);
}

// A server that takes the request and never answers: the cancel flag ends Post (no stall limit would for ten
// minutes), and with a short stall limit the exchange ends by itself.
TEST_F(win_net_http_exchange, SilentServerEndsByCancelOrStall)
{
    s_Server->WriteScenario(R"({"silent": true})");
    std::atomic<bool> cancel = false;
    options.cancel = &cancel;
    options.stall_seconds = 600.0;
    const int index = s_Server->RequestCount();
    int32_t code = -1;
    std::thread exchange([&] { code = Post("form"); });
    // Cancelled only once the server holds the request, so the exchange is certainly running.
    for (int i = 0; i < 1200 && s_Server->RequestCount() == index; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    cancel = true;
    exchange.join();
    EXPECT_EQ(code, win_net_http::kEndFailed);
    EXPECT_TRUE(connection.reply.cancelled);

    options.cancel = nullptr;
    options.stall_seconds = 1.0;
    EXPECT_EQ(Post("form"), win_net_http::kEndFailed);
    EXPECT_FALSE(connection.reply.cancelled);
    s_Server->WriteScenario(R"({"status": 200})");
}

TEST(win_net_http_copy, CopyHelpersCutAndZeroFill)
{
    char small[128];
    char middle[1024];
    char large[2048];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(win_net_http_CopyText128(small, qzstring_u8::ConstructFromCString(std::string(300, 'a').c_str())), 127u);
    EXPECT_EQ(small[126], 'a');
    EXPECT_EQ(small[127], 0);
    EXPECT_EQ(win_net_http_CopyText1024(middle, qzstring_u8("abc")), 3u);
    EXPECT_EQ(std::string(middle), "abc");
    EXPECT_EQ(middle[1023], 0);
    EXPECT_EQ(win_net_http_CopyText2048(large, qzstring_u8::ConstructFromCString(std::string(5000, 'b').c_str())),
              2047u);
    EXPECT_EQ(large[2047], 0);
}
