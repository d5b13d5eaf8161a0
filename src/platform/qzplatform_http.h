#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <atomic>
#include <cstdint>

// One HTTPS POST exchange: what to send and how long to wait for it.
struct qzplatform_httprequest
{
    qzstring_u8 host; // checked by the caller: a host name or an address, nothing else
    uint16_t port = 443;
    qzstring_u8 path;            // from the leading "/"
    qzstring_u8 user_agent;      // empty: none sent
    qzlist<qzstring_u8> headers; // whole "Name: value" lines without the line end
    const uint8_t* body = nullptr;
    uint64_t body_length = 0;
    qzstring_u8 ca_file;                       // empty: the system's certificate store
    const std::atomic<bool>* cancel = nullptr; // set from another thread: the exchange ends soon after
    uint64_t max_body = 65536;                 // bytes kept; a longer reply ends the exchange
    double stall_seconds = 30.0;               // a reply that sends nothing this long ends the exchange
    int32_t connect_timeout_ms = 30000;
};

// What came back, and at which step an exchange ended.
struct qzplatform_httpresult
{
    enum class outcome
    {
        ok,
        no_session,     // the library could not start an exchange
        bad_address,    // malformed address or unknown host
        no_connection,  // refused, unreachable or timed out
        tls_failed,     // handshake, certificate or host-name check
        send_failed,    // the request did not go out whole
        receive_failed, // the reply broke off, stalled or was cancelled
    };

    outcome result = outcome::ok;
    uint32_t status = 0;     // 0 while no status line was read
    qzlist<uint8_t> headers; // the raw header lines as received, each with its CR LF
    bool has_content_type = false;
    qzstring_u8 content_type;
    qzlist<uint8_t> body;
    bool body_cut = false; // the reply was longer than max_body, or broke off
    bool cancelled = false;
};

// HTTPS requests through libcurl: certificates and host names are always checked, HTTP/1.0, proxies as the
// environment sets them. Any thread; one exchange per call.
class qzplatform_http
{
public:
    static void Post(const qzplatform_httprequest& request, qzplatform_httpresult& result);
};
