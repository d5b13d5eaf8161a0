/*
 * Sends one HTTPS POST with libcurl and fills a result with the status, headers, body and the step
 * at which it ended. Post sets up an easy handle and passes it to Run, which drives it through a
 * multi handle in short waits and watches for a cancel or a stall. During that time curl calls
 * OnHeader, OnBody and OnProgress on the same thread; they share one exchange object, where they
 * note the time of the last activity. Post then reads the figures from the handle and turns curl's
 * code into an outcome, mostly through Classify.
 */
#include "platform/qzplatform_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
using clock = std::chrono::steady_clock;

// Lives on Post's stack and is handed to curl as a raw pointer, so it must outlast Run. The times
// come from the steady clock, so a change of the system time cannot look like a stall.
struct exchange
{
    const qzplatform_httprequest* request = nullptr;
    qzplatform_httpresult* result = nullptr;
    clock::time_point last_activity = clock::now(); // the last byte that moved either way
    curl_off_t uploaded = 0;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<exchange*>(user);
    const size_t bytes = size * count;
    state->last_activity = clock::now();
    qzlist<uint8_t>& headers = state->result->headers;
    for (size_t i = 0; i < bytes; ++i)
    {
        headers.PushBack(uint8_t(data[i]));
    }
    // Any other count would make curl end the transfer with a write error.
    return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<exchange*>(user);
    const size_t bytes = size * count;
    state->last_activity = clock::now();
    qzlist<uint8_t>& body = state->result->body;
    // A chunk that would pass the limit is dropped whole: with max_body 65536 and 60000 bytes
    // held, 16384 more leave the body at 60000. A body of exactly 65536 still fits.
    if (body.GetCount() + bytes > state->request->max_body)
    {
        // Past the limit the exchange ends: a short reply is all its caller reads.
        state->result->body_cut = true;
        // Zero for a non-empty chunk makes curl stop with CURLE_WRITE_ERROR, which Post reads
        // together with body_cut as success.
        return 0;
    }
    body.Reserve(std::max<uint64_t>(body.GetCount() + bytes, body.GetCount() * 3 / 2 + 64));
    for (size_t i = 0; i < bytes; ++i)
    {
        body.PushBack(uint8_t(data[i]));
    }
    return bytes;
}

// Upload progress counts as activity: a large body going out slowly is not a stall.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* state = static_cast<exchange*>(user);
    // uploaded is a running total, and curl calls this even when nothing moves, so only a change
    // counts.
    if (uploaded != state->uploaded)
    {
        state->uploaded = uploaded;
        state->last_activity = clock::now();
    }
    return 0;
}

// Runs the exchange in short waits, so that a cancel takes effect within one of them rather than at curl's next
// once-a-second progress call, and a connected exchange on which nothing moves for the stall time ends.
CURLcode Run(CURL* curl, exchange& state)
{
    CURLM* multi = curl_multi_init();
    if (multi == nullptr || curl_multi_add_handle(multi, curl) != CURLM_OK)
    {
        if (multi != nullptr)
        {
            curl_multi_cleanup(multi);
        }
        return CURLE_FAILED_INIT;
    }
    const qzplatform_httprequest& request = *state.request;
    const auto stall =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(request.stall_seconds));
    bool connected = false;
    CURLcode code = CURLE_OK;
    int running = 1;
    while (running > 0)
    {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
        {
            break;
        }
        // Tested after the finished check, so a cancel that comes once the exchange is complete
        // does not discard the reply.
        if (request.cancel != nullptr && request.cancel->load())
        {
            state.result->cancelled = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (!connected)
        {
            curl_off_t handshake = 0;
            curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshake);
            // The time stays 0 until the TLS handshake is done; Post allows only https, so there
            // is one to wait for.
            if (handshake > 0)
            {
                // Waiting for the connection is the connect timeout's business; the stall counts from here.
                connected = true;
                // Without this reset, a connection that took 20 seconds would leave only 10 of a
                // 30-second stall time.
                state.last_activity = clock::now();
            }
        }
        else if (clock::now() - state.last_activity > stall)
        {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    // After a cancel or a stall running is still above 0, so the code set in the loop stands; a
    // finished transfer takes curl's own result.
    if (running == 0)
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            {
                code = message->data.result;
            }
        }
    }
    // Detached before the multi handle goes; the easy handle stays with Post, which still queries
    // it.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

void StartLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

qzplatform_httpresult::outcome Classify(CURLcode code, bool connected)
{
    using outcome = qzplatform_httpresult::outcome;
    switch (code)
    {
    case CURLE_OK:
        // The HTTP status plays no part: a 404 whose reply came whole is ok too.
        return outcome::ok;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
        return outcome::no_session;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return outcome::bad_address;
    case CURLE_COULDNT_CONNECT:
        return outcome::no_connection;
    case CURLE_OPERATION_TIMEDOUT:
        // The same code comes from curl's connect timeout and from the stall in Run; a completed
        // handshake tells them apart.
        return connected ? outcome::receive_failed : outcome::no_connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return outcome::tls_failed;
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR:
        return outcome::send_failed;
    default:
        // Codes not listed count as a broken reply, among them CURLE_RECV_ERROR, CURLE_GOT_NOTHING
        // and CURLE_PARTIAL_FILE.
        return outcome::receive_failed;
    }
}
} // namespace

void qzplatform_http::Post(const qzplatform_httprequest& request, qzplatform_httpresult& result)
{
    result = qzplatform_httpresult();
    StartLibrary();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        result.result = qzplatform_httpresult::outcome::no_session;
        return;
    }
    const std::string host(request.host.GetData(), request.host.GetLength());
    const std::string path(request.path.GetData(), request.path.GetLength());
    const std::string url = "https://" + host + ":" + std::to_string(request.port) + path;
    const std::string agent(request.user_agent.GetData(), request.user_agent.GetLength());
    const std::string caFile(request.ca_file.GetData(), request.ca_file.GetLength());

    curl_slist* headers = nullptr;
    for (const qzstring_u8& line : request.headers)
    {
        headers = curl_slist_append(headers, std::string(line.GetData(), line.GetLength()).c_str());
    }
    // curl would announce "Expect: 100-continue" for larger bodies; the reply must come to the request alone.
    headers = curl_slist_append(headers, "Expect:");

    exchange state{&request, &result};
    static const char kEmpty[] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy the body, so request.body must stay valid until Run returns. A null
    // pointer would make curl ask its read callback for the data instead.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                     request.body != nullptr ? reinterpret_cast<const char*>(request.body) : kEmpty);
    // The length is given outright, so a zero byte inside the body does not end it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body != nullptr ? request.body_length : 0));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    if (!agent.empty())
    {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
    {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    }
    // Keeps curl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    // curl calls OnProgress only when this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = Run(curl, state);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = status > 0 ? uint32_t(status) : 0u;
    // The text belongs to the curl handle, so it is taken before the cleanup below.
    const char* contentType = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
    {
        result.has_content_type = true;
        result.content_type = qzstring_u8::ConstructFromCString(contentType);
    }
    curl_off_t connectTime = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &connectTime);
    if (code == CURLE_WRITE_ERROR && result.body_cut)
    {
        result.result = qzplatform_httpresult::outcome::ok; // the status and headers came; the body is short
    }
    else if (result.cancelled)
    {
        result.result = qzplatform_httpresult::outcome::receive_failed;
        result.body_cut = true;
    }
    else
    {
        result.result = Classify(code, connectTime > 0);
        if (result.result == qzplatform_httpresult::outcome::receive_failed)
        {
            result.body_cut = true;
        }
    }
    // Freed only now because curl uses the list during the transfer without copying it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}
