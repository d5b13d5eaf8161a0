#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzplatform_http.h"

#include <atomic>
#include <cstdint>

// Where and how the one request of a connection goes beyond its texts.
struct win_net_http_options
{
    uint16_t port = 443;
    qzstring_u8 ca_file;                       // empty: the system's certificate store
    const std::atomic<bool>* cancel = nullptr; // set from another thread: Post ends soon after
    uint64_t max_body = 65536;                 // bytes of reply kept; past it ReadResponse answers 1011
    double stall_seconds = 30.0;               // a reply silent this long ends Post with 1010
};

// A connection record: the caller makes it, Post runs its one exchange, Close frees it. Holds what came back.
struct win_net_http_connection
{
    bool posted = false; // an exchange ran to a reply (Post returned 0)
    qzplatform_httpresult reply;
};

// One HTTPS POST of a multipart form body, as the update check sends it. Certificates and the host name are always
// checked, and the whole body goes out with its own length. One thread at a time per connection.
class win_net_http
{
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoSession = 1001;
    static constexpr int32_t kNoServer = 1003;     // malformed, over-long or unknown host
    static constexpr int32_t kNoConnection = 1004; // refused or timed out
    static constexpr int32_t kBadRequest = 1005;   // over-long or malformed path
    static constexpr int32_t kSendFailed = 1008;   // the TLS handshake or a certificate check failed
    static constexpr int32_t kWriteFailed = 1009;
    static constexpr int32_t kEndFailed = 1010; // the reply broke off, stalled or was cancelled
    static constexpr int32_t kReadFailed = 1011;

    // Runs the exchange: 0, or the code of the step that failed. The user agent keeps its first 127 bytes.
    static int32_t Post(win_net_http_connection& connection, qzstring_u8 userAgent, qzstring_u8 host, qzstring_u8 path,
                        qzstring_u8 body, const win_net_http_options& options = {});
    // The status (200 until read), the raw header lines (at most 1024 bytes; longer: empty and false) and the
    // content type. False when any of them is missing.
    static bool GetStatus(const win_net_http_connection& connection, qzlist<uint8_t>& headers, uint32_t& status,
                          qzstring_u8& contentType);
    // The reply's body: 0, or 1011 when it broke off or passed the limit (out then holds what came).
    static int32_t ReadResponse(const win_net_http_connection& connection, qzlist<uint8_t>& body);
    // Frees the record and clears the owner's pointer.
    static void Close(win_net_http_connection*& connection);
};

// Copies at most 127, 1023 or 2047 bytes of text into a zero-filled buffer of 128, 1024 or 2048 bytes; the number
// of bytes copied.
uint64_t win_net_http_CopyText128(char (&out)[128], const qzstring_u8& text);
uint64_t win_net_http_CopyText1024(char (&out)[1024], const qzstring_u8& text);
uint64_t win_net_http_CopyText2048(char (&out)[2048], const qzstring_u8& text);
