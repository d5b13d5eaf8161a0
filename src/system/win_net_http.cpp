#include "system/win_net_http.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
constexpr uint64_t kMaxRawHeaders = 1024;
constexpr uint64_t kMaxContentType = 255;
constexpr char kContentType[] = "Content-Type: multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY";

template <size_t N> uint64_t CopyText(char (&out)[N], const qzstring_u8& text)
{
    std::memset(out, 0, N);
    const uint64_t count = std::min<uint64_t>(text.GetLength(), N - 1);
    std::memcpy(out, text.GetData(), count);
    return count;
}

// A host name or an address literal, nothing that could change the request's meaning (user, port, path).
bool IsHostName(const qzstring_u8& host)
{
    const uint64_t length = host.GetLength();
    if (length == 0 || length > 1023)
    {
        return false;
    }
    const char* text = host.GetData();
    if (text[0] == '[')
    {
        // An IPv6 literal in brackets: hexadecimal digits, colons and dots.
        if (length < 3 || text[length - 1] != ']')
        {
            return false;
        }
        return std::all_of(text + 1, text + length - 1,
                           [](char c) { return std::isxdigit(uint8_t(c)) || c == ':' || c == '.'; });
    }
    return std::all_of(text, text + length, [](char c) { return std::isalnum(uint8_t(c)) || c == '-' || c == '.'; }) &&
           text[0] != '-' && text[0] != '.';
}

// An absolute path without spaces or control characters, which would break the request line.
bool IsPath(const qzstring_u8& path)
{
    const uint64_t length = path.GetLength();
    if (length == 0 || length > 1023 || path.GetData()[0] != '/')
    {
        return false;
    }
    return std::all_of(path.GetData(), path.GetData() + length, [](char c) { return uint8_t(c) > 32 && c != 127; });
}
} // namespace

uint64_t win_net_http_CopyText128(char (&out)[128], const qzstring_u8& text)
{
    return CopyText(out, text);
}

uint64_t win_net_http_CopyText1024(char (&out)[1024], const qzstring_u8& text)
{
    return CopyText(out, text);
}

uint64_t win_net_http_CopyText2048(char (&out)[2048], const qzstring_u8& text)
{
    return CopyText(out, text);
}

int32_t win_net_http::Post(win_net_http_connection& connection, qzstring_u8 userAgent, qzstring_u8 host,
                           qzstring_u8 path, qzstring_u8 body, const win_net_http_options& options)
{
    connection.posted = false;
    connection.reply = qzplatform_httpresult();
    // A cut host or path would send the form somewhere else: they are refused whole.
    if (!IsHostName(host))
    {
        return kNoServer;
    }
    if (!IsPath(path))
    {
        return kBadRequest;
    }
    char agent[128];
    win_net_http_CopyText128(agent, userAgent);

    qzplatform_httprequest request;
    request.host = host;
    request.port = options.port;
    request.path = path;
    request.user_agent = qzstring_u8::ConstructFromCString(agent);
    request.headers.PushBack(qzstring_u8::ConstructFromCString(kContentType));
    request.body = reinterpret_cast<const uint8_t*>(body.GetData());
    request.body_length = body.GetLength();
    request.ca_file = options.ca_file;
    request.cancel = options.cancel;
    request.max_body = options.max_body;
    request.stall_seconds = options.stall_seconds;
    qzplatform_http::Post(request, connection.reply);

    using outcome = qzplatform_httpresult::outcome;
    switch (connection.reply.result)
    {
    case outcome::ok:
        connection.posted = true;
        return kOk;
    case outcome::no_session:
        return kNoSession;
    case outcome::bad_address:
        return kNoServer;
    case outcome::no_connection:
        return kNoConnection;
    case outcome::tls_failed:
        return kSendFailed;
    case outcome::send_failed:
        return kWriteFailed;
    case outcome::receive_failed:
        break;
    }
    return kEndFailed;
}

bool win_net_http::GetStatus(const win_net_http_connection& connection, qzlist<uint8_t>& headers, uint32_t& status,
                             qzstring_u8& contentType)
{
    headers.Clear();
    contentType = qzstring_u8();
    status = 200;
    const qzplatform_httpresult& reply = connection.reply;
    if (!connection.posted || reply.status == 0)
    {
        return false;
    }
    status = reply.status;
    if (reply.headers.GetCount() > kMaxRawHeaders)
    {
        return false;
    }
    headers.Assign(reply.headers);
    if (!reply.has_content_type)
    {
        return false;
    }
    contentType.AppendChars(std::min<uint64_t>(reply.content_type.GetLength(), kMaxContentType),
                            reply.content_type.GetData());
    return true;
}

int32_t win_net_http::ReadResponse(const win_net_http_connection& connection, qzlist<uint8_t>& body)
{
    body.Clear();
    if (!connection.posted)
    {
        return kReadFailed;
    }
    body.Assign(connection.reply.body);
    return connection.reply.body_cut ? kReadFailed : kOk;
}

void win_net_http::Close(win_net_http_connection*& connection)
{
    delete connection;
    connection = nullptr;
}
