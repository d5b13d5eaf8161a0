/*
 * Asks a server whether a newer release exists and turns the answer into a message and one or two
 * buttons. StartCheck gives a worker its own copy of the request; CheckForUpdate encrypts and
 * posts it, parses the reply and hands a menu_update_result back through the future. Frame polls
 * that future on the render thread, keeps the load screen up until the result is ready and the
 * shortest wait is over, then passes the outcome to SetState. Besides the future, the two threads
 * share just the atomic cancel flag, so the worker must have returned before the screen is
 * destroyed. A load-screen request begun in StartCheck is ended either by Frame, when it takes the
 * result, or by StopCheck.
 */
#include "menu/menu_update.h"

#include "core/crypto/qzaes.h"
#include "core/crypto/qzbase64.h"
#include "core/memory/qzlist.h"
#include "core/qzversion.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysmisc.h"
#include "core/threads/qzsystimer.h"
#include "menu/paint_button.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_style.h"
#include "renderer/qzrenderer.h"
#include "shell/loadscreen.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/qzsyswin_systemfacts.h"
#include "system/win_net_http.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
QZ_LOCALIZED_TEXT(s_TextTitle, "menu_update", "TextTitle", "Checking for updates");
QZ_LOCALIZED_TEXT(s_TextWait, "menu_update", "TextWait", "Checking for updates, please wait...");
QZ_LOCALIZED_TEXT(s_TextTryAgain, "menu_update", "TextTryAgain", "Try again");
QZ_LOCALIZED_TEXT(s_TextOk, "menu_update", "TextOk", "Ok");
QZ_LOCALIZED_TEXT(s_TextUpdateAvailable, "menu_update", "TextUpdateAvailable", "Visit update website");
QZ_LOCALIZED_TEXT(s_TextNoUpate, "menu_update", "TextNoUpate", "You already have the latest version installed.");
// Ends without a number on purpose: SetState appends a space and the state, so a translation has
// to end where the code can follow.
QZ_LOCALIZED_TEXT(
    s_TextErrorInternet, "menu_update", "TextErrorInternet",
    "There was an error checking for updates.\nPlease check your internet connection.\nThe error code is");
QZ_LOCALIZED_TEXT(s_TextErrorResult, "menu_update", "TextErrorResult",
                  "There was an error checking for updates.\nThe received information was invalid.");
QZ_LOCALIZED_TEXT(s_TextNoServer, "menu_update", "TextNoServer", "No update server is set.");

constexpr char kUpdateModule[] = "module_update";
constexpr uint32_t kUpdateCentred = 17; // DrawText: centred on x and y
constexpr uint32_t kUpdateCentredOnX = 1;
constexpr uint64_t kUpdateSystemInfoLength = 128;
// The shortest reply that passes is "0###": the first "##" is found at 1 and the last at 2,
// overlapping, which leaves both message and page empty.
constexpr uint64_t kUpdateMinReply = 4;
constexpr uint64_t kUpdateMaxReply = 320;
constexpr uint64_t kUpdateMaxReplyBytes = 4096; // the client stops reading past this: a valid reply is far shorter
constexpr uint64_t kUpdateLoggedText = 64;      // characters of a hostile text that reach the log
constexpr float kUpdateMessageSize = 0.025f;
constexpr float kUpdateMessageStep = 0.03f;
constexpr float kUpdateMessageWidth = 0.8f;
// The dashes at the front belong to the boundary itself; the body puts the two dashes of the
// multipart syntax before them, so a delimiter line starts with four.
constexpr char kUpdateBoundary[] = "--MULTI-PARTS-FORM-DATA-BOUNDARY";

void SetUpdateColor(qzpaint_style& style, float red, float green, float blue, float alpha)
{
    style.color[0] = red;
    style.color[1] = green;
    style.color[2] = blue;
    style.color[3] = alpha;
}

// The view borrows the string's bytes: it holds as long as the string lives and is not changed.
std::string_view UpdateView(const qzstring_u8& text)
{
    return std::string_view(text.GetData(), text.GetLength());
}

void AppendUpdateText(qzstring_u8& out, std::string_view text)
{
    out.AppendRaw(text.data(), text.size());
}

// A text from outside, cut for the log, with control characters shown as '?': it cannot start log lines of its own.
std::string UpdateForLog(std::string_view text)
{
    std::string out(text.substr(0, kUpdateLoggedText));
    for (char& c : out)
    {
        if (uint8_t(c) < 32 || uint8_t(c) == 127)
        {
            c = '?';
        }
    }
    return out;
}

// Message and page stay empty and up_to_date stays false; the text for the pilot comes from
// SetState, which derives it from the state alone.
menu_update_result UpdateFailed(int32_t state)
{
    menu_update_result result;
    result.state = state;
    return result;
}

// Exactly 2 * N hex digits into N bytes.
template <size_t N> bool ParseUpdateHex(const qzstring_u8& text, std::array<uint8_t, N>& out)
{
    // The exact length keeps i / 2 below N in the loop, so no write can pass the end of the array.
    if (text.GetLength() != 2 * N)
    {
        return false;
    }
    for (size_t i = 0; i < 2 * N; ++i)
    {
        const char c = text.GetData()[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
        {
            digit = c - '0';
        }
        else if (c >= 'a' && c <= 'f')
        {
            digit = c - 'a' + 10;
        }
        else if (c >= 'A' && c <= 'F')
        {
            digit = c - 'A' + 10;
        }
        if (digit < 0)
        {
            return false;
        }
        // The high digit comes first: "a7" makes the byte 0x0a and then 0xa7. After two shifts
        // nothing is left of what the byte held before.
        out[i / 2] = uint8_t((out[i / 2] << 4) | digit);
    }
    return true;
}

// The secrets leave no copy in freed memory.
template <size_t N> void WipeUpdateSecret(std::array<uint8_t, N>& bytes)
{
    // Writes through a volatile pointer may not be dropped by the compiler, which could otherwise
    // remove them as stores to memory that is never read again.
    volatile uint8_t* data = bytes.data();
    for (size_t i = 0; i < N; ++i)
    {
        data[i] = 0;
    }
}

void WipeUpdateSecret(qzlist<uint8_t>& bytes)
{
    // An empty list has no element 0 to take the address of; the loop then runs zero times and the
    // null pointer is not used.
    volatile uint8_t* data = bytes.GetCount() > 0 ? &bytes[0] : nullptr;
    for (uint64_t i = 0; i < bytes.GetCount(); ++i)
    {
        data[i] = 0;
    }
}

// Each of the four version numbers in two digits: 0.1.0.0 gives 00010000.
std::string UpdateVersionDigits()
{
    char text[32];
    std::snprintf(text, sizeof(text), "%02d%02d%02d%02d", qzversion::kNumbers[0], qzversion::kNumbers[1],
                  qzversion::kNumbers[2], qzversion::kNumbers[3]);
    return text;
}

// Valid: 4 to 320 characters, an outcome digit, the first "##" right behind it and a second one further on.
bool ParseUpdateReply(std::string_view reply, menu_update_result& result)
{
    if (reply.size() < kUpdateMinReply || reply.size() > kUpdateMaxReply)
    {
        return false;
    }
    const char outcome = reply[0];
    if (outcome != '0' && outcome != '1' && outcome != '2')
    {
        return false;
    }
    // The outcome digit must be followed at once by the separator, hence position 1. When the
    // search from the end finds position 1 too, there is only one separator and the reply is
    // refused.
    const size_t first = reply.find("##");
    const size_t last = reply.rfind("##");
    if (first != 1 || last == 1)
    {
        return false;
    }
    // The message is what lies between the separators without its last character: the servers' replies end it
    // with one character too many, and the format stays as they send it.
    std::u16string message;
    if (last >= 5)
    {
        for (const char c : reply.substr(3, last - 4))
        {
            // One byte becomes one UTF-16 unit, so bytes from 128 up read as Latin-1 and not as
            // UTF-8. The cast to uint8_t comes first because a negative char would turn into a
            // unit near 0xFFFF.
            message.push_back(char16_t(uint8_t(c)));
        }
    }
    result.message = qzstring::ConstructFromUtf16(message.size(), message.data());
    result.page = qzstring_u8();
    // A separator found at last occupies two characters, so last + 2 is at most the reply's size
    // and substr cannot throw; a reply that ends with the separator gives an empty page.
    AppendUpdateText(result.page, reply.substr(last + 2));
    // Outcome '0' shows the server's message with Ok, '1' shows our own "latest version" text with
    // Ok, and '2' shows the server's message with the button for the update page.
    result.up_to_date = outcome == '1';
    result.state = outcome == '2' ? 1 : 0;
    return true;
}

bool IsUpdateWebAddress(std::string_view address)
{
    if (address.size() > menu_update::kMaxAddress ||
        !(address.starts_with("http://") || address.starts_with("https://")))
    {
        return false;
    }
    return std::none_of(address.begin(), address.end(), [](char c) { return uint8_t(c) <= 32 || uint8_t(c) == 127; });
}
} // namespace

menu_update::menu_update(float height, loadscreen* loadScreen, const menu_update_request& request, hooks calls)
    : menu_screen(height, s_TextTitle.GetText(), true, true)
    , m_LoadScreen(loadScreen)
    , m_Request(request)
    , m_Hooks(std::move(calls))
{
    // The pointer is set before StartCheck copies the request for the worker, so that the copy
    // refers to this screen's flag and StopCheck can reach a running exchange.
    m_Request.cancel = &m_Cancel;
    // The unit of the button layout: at a screen height of 1 it is 0.07, so Ok runs from 0.29 to
    // 0.71, centred on 0.5. "Try again" ends 1.2 units left of the centre and its Ok starts 1.2
    // units right of it.
    const float b = 0.07f * std::sqrt(GetScreenHeight());
    const auto back = [this]() { OnBack(); };
    m_Ok = AddButton(s_TextOk.GetText(), 0.5f - 3.0f * b, 6.0f * b, back);
    m_Visit =
        AddButton(s_TextUpdateAvailable.GetText(), 0.5f - 3.0f * b, 6.8999996f * b, [this]() { OpenUpdatePage(); });
    m_TryAgain = AddButton(s_TextTryAgain.GetText(), 0.5f - 7.2f * b, 6.0f * b, [this]() { Retry(); });
    m_PairOk = AddButton(s_TextOk.GetText(), 0.5f + 1.2f * b, 6.0f * b, back);
    // Comes last: without a host it calls SetState at once, which needs the buttons in place to
    // show Ok and give it the focus.
    StartCheck();
}

menu_update::~menu_update()
{
    // The worker reads m_Cancel through a pointer, so it has to be finished before the members go.
    // Raising the flag first keeps that wait short.
    StopCheck();
}

// The button hands its action two floats, which the wrapper drops. Returns null when the button
// cannot be allocated or the tree does not take it; SetState copes with null buttons.
paint_button* menu_update::AddButton(const qzstring& text, float x, float width, qzfunction<void()> action)
{
    const float b = 0.07f * std::sqrt(GetScreenHeight());
    auto* button = new (std::nothrow) paint_button([action = std::move(action)](float, float) { action(); }, text, 0.0f,
                                                   x, 1.5f * b, width, b, qzstring_path(), kUpdateCentred);
    if (button == nullptr || GetTree().Append(button) == nullptr)
    {
        return nullptr;
    }
    // Hidden until a check has ended: no input reaches a button the pilot cannot see.
    button->m_State = paint_control::kHidden;
    return button;
}

double menu_update::Now() const
{
    return m_Hooks.clock ? m_Hooks.clock() : qzsystimer::GetTime();
}

void menu_update::StartCheck()
{
    if (m_Request.host.GetLength() == 0)
    {
        // The default: nothing to ask, so no worker and no name lookup.
        qzsysdebug::Debug(true, kUpdateModule, "(no update server set)\n");
        m_Message = s_TextNoServer.GetText();
        m_UpdatePage = qzstring_u8();
        // No future exists on this path and the load screen was not begun, so the next Frame goes
        // straight to the message with Ok.
        SetState(0);
        return;
    }
    // StopCheck leaves the flag raised. It must be lowered before the worker starts, or a new
    // check would end as cancelled.
    m_Cancel = false;
    m_Message = qzstring();
    m_UpdatePage = qzstring_u8();
    m_CheckStart = Now();
    // The worker owns a copy of the request and touches no member but the cancel flag. The async
    // policy is needed: a deferred task would never report ready to the poll in Frame, and the
    // load screen would stay up.
    m_Check = std::async(std::launch::async, [request = m_Request]() { return CheckForUpdate(request); });
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->Begin(s_TextWait.GetText(), false);
    }
}

void menu_update::StopCheck()
{
    if (!m_Check.valid())
    {
        return;
    }
    m_Cancel = true;
    m_Check.wait();
    // Drops the result and makes valid() false, so a second call, as when Deactivate is followed
    // by the destructor, returns early and does not end the load screen twice.
    m_Check = std::future<menu_update_result>();
    if (m_LoadScreen != nullptr)
    {
        m_LoadScreen->End();
    }
}

void menu_update::WaitForCheck() const
{
    if (m_Check.valid())
    {
        m_Check.wait();
    }
}

void menu_update::Retry()
{
    // StartCheck does not hide the buttons of the previous result. Replacing the future of a
    // running check would also block this thread until the old worker had returned.
    if (m_Check.valid())
    {
        return;
    }
    StartCheck();
}

void menu_update::Deactivate()
{
    StopCheck();
}

void menu_update::SetState(int32_t state)
{
    m_State = state;
    // The buttons to show, the one that gets the focus first. Unused slots stay null and match no
    // button, since the loop below skips null buttons.
    paint_button* shown[2] = {};
    if (state == 0)
    {
        shown[0] = m_Ok;
    }
    else if (state == 1)
    {
        shown[0] = m_Visit;
    }
    else if ((state >= 1002 && state <= 1007) || state == 1010)
    {
        if (state == 1010)
        {
            m_Message = s_TextErrorResult.GetText();
        }
        else
        {
            // The message is set afresh and the code added to it: state 1004 ends the text with
            // "The error code is 1004".
            m_Message = s_TextErrorInternet.GetText();
            char code[16];
            const int length = std::snprintf(code, sizeof(code), " %d", state);
            m_Message.AppendChars(uint64_t(length), code);
        }
        shown[0] = m_TryAgain;
        shown[1] = m_PairOk;
    }
    else
    {
        // An unknown state is stored, but message, buttons and focus stay as they were.
        return;
    }
    for (paint_button* button : {m_Ok, m_Visit, m_TryAgain, m_PairOk})
    {
        if (button != nullptr)
        {
            const bool show = button == shown[0] || button == shown[1];
            button->m_State = show ? paint_control::kEnabled : paint_control::kHidden;
        }
    }
    if (shown[0] != nullptr)
    {
        GetTree().SetFocus(shown[0]);
    }
    if (GetRegistry() != nullptr && GetRegistry()->GetTestLog())
    {
        qzsysdebug::Debug(false, kUpdateModule, "test update state=%d\n", state);
    }
}

void menu_update::OpenUpdatePage()
{
    // The address came from the server, so it is checked here, at the moment of use and with the
    // language suffix already on it. A refused address opens nothing and leaves the screen as it
    // is.
    if (!IsUpdateWebAddress(UpdateView(m_UpdatePage)))
    {
        qzsysdebug::Debug(true, kUpdateModule, "(update page address refused '%s')\n",
                          UpdateForLog(UpdateView(m_UpdatePage)).c_str());
        return;
    }
    if (m_Hooks.open_page)
    {
        m_Hooks.open_page(m_UpdatePage);
        return;
    }
    qzsysmisc::OpenUrlInBrowser(m_UpdatePage);
}

void menu_update::Frame(const qzprogrammodule_frame& frame)
{
    if (m_Check.valid())
    {
        // A wait of zero seconds only asks for the status, so the render thread does not block on
        // the network.
        const bool ready = m_Check.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        // Both conditions must be met: a worker that is done after 0.3 s still leaves the load
        // screen up until a full second has passed since the start.
        if (!ready || Now() - m_CheckStart < kShortestWait)
        {
            if (m_LoadScreen != nullptr)
            {
                m_LoadScreen->Draw();
            }
            return;
        }
        // get() empties the future: from here on IsChecking is false and StopCheck does nothing,
        // which is why the load screen has to be ended here.
        const menu_update_result result = m_Check.get();
        if (m_LoadScreen != nullptr)
        {
            m_LoadScreen->End();
        }
        // Message and page are stored before SetState runs, because the error states replace the
        // message with their own text.
        m_Message = result.up_to_date ? qzstring::ConstructCopy(s_TextNoUpate.GetText()) : result.message;
        m_UpdatePage = result.page;
        SetState(result.state);
    }
    menu_screen::Frame(frame);
}

void menu_update::DrawContent(qzpaint& painter)
{
    // Counts the written line breaks only; lines that come from wrapping are not included. The
    // connection error has two breaks, so three lines, and its start is moved by 3 * 0.03 = 0.09.
    const int64_t breaks = std::count(m_Message.GetData(), m_Message.GetData() + m_Message.GetLength(), u'\n');
    const float lines = float(1 + breaks);
    SetUpdateColor(painter.GetDefaultStyle(), 1.0f, 1.0f, 1.0f, 1.0f);
    painter.DrawTextWrapped(0.5f, 0.75f * GetScreenHeight() - lines * kUpdateMessageStep, m_Message, kUpdateMessageSize,
                            kUpdateMessageStep, kUpdateMessageWidth, kUpdateCentredOnX);
}

qzstring_u8 menu_update::DescribeSystem(const qzrenderer* renderer, const qzsyswin_osdescription& os, int32_t memoryMiB,
                                        const double (&displayMillimetres)[2])
{
    qzstring_u8 info;
    char number[96];
    std::snprintf(number, sizeof(number), "oslinux%d.%d;", os.major, os.minor);
    AppendUpdateText(info, number);
    // Driver texts are the driver's to choose: cut, they keep the request within the exchange's body limit.
    const auto driverText = [&info](const qzstring_u8* text)
    {
        if (text != nullptr)
        {
            AppendUpdateText(info, UpdateView(*text).substr(0, kMaxRendererText));
        }
        AppendUpdateText(info, ";");
    };
    // Without a renderer the three texts are empty but their semicolons remain, so the fields that
    // follow keep their places.
    driverText(renderer != nullptr ? &renderer->GetRendererText() : nullptr);
    driverText(renderer != nullptr ? &renderer->GetVersionText() : nullptr);
    driverText(renderer != nullptr ? &renderer->GetVendorText() : nullptr);
    std::snprintf(number, sizeof(number), "rv=%02d;vmem=%u;mem=%d;ss=%.0fx%.0f;",
                  renderer != nullptr ? renderer->GetApiVersion() : 0,
                  renderer != nullptr ? renderer->GetVideoMemoryMiB() : 0u, memoryMiB, displayMillimetres[0],
                  displayMillimetres[1]);
    AppendUpdateText(info, number);
    // Fills up to 128 characters; a longer description is left at its length and not cut.
    while (info.GetLength() < kUpdateSystemInfoLength)
    {
        AppendUpdateText(info, "#");
    }
    return info;
}

qzstring_u8 menu_update::MakeUserAgent(const qzsyswin_osdescription& os)
{
    char text[64];
    std::snprintf(text, sizeof(text), " (%d.%02d.%02d.%02d, ", qzversion::kNumbers[0], qzversion::kNumbers[1],
                  qzversion::kNumbers[2], qzversion::kNumbers[3]);
    qzstring_u8 agent(QZ_PRODUCT_NAME);
    AppendUpdateText(agent, text);
    agent.Append(os.name);
    std::snprintf(text, sizeof(text), " %d.%d)", os.major, os.minor);
    AppendUpdateText(agent, text);
    return agent;
}

bool menu_update::ParseReply(std::string_view reply, menu_update_result& result)
{
    // Parsing goes into a local result, so the caller's is replaced as a whole on success and
    // untouched on failure.
    menu_update_result parsed;
    if (!ParseUpdateReply(reply, parsed))
    {
        return false;
    }
    result = parsed;
    return true;
}

menu_update_result menu_update::CheckForUpdate(const menu_update_request& request)
{
    std::array<uint8_t, qzaes::kKeySize> key = {};
    std::array<uint8_t, qzaes::kBlockSize> chain = {};
    // Named, never shown: the values are secrets.
    if (!ParseUpdateHex(request.cipher_key, key))
    {
        qzsysdebug::Debug(true, kUpdateModule, "(update_cipher_key is not 64 hexadecimal digits)\n");
        return UpdateFailed(1002);
    }
    if (!ParseUpdateHex(request.cipher_iv, chain))
    {
        WipeUpdateSecret(key);
        qzsysdebug::Debug(true, kUpdateModule, "(update_cipher_iv is not 32 hexadecimal digits)\n");
        return UpdateFailed(1002);
    }
    // Checked before the port is narrowed to 16 bits for the options: 65979 would otherwise
    // quietly become 443.
    if (request.port < 1 || request.port > 65535)
    {
        WipeUpdateSecret(key);
        WipeUpdateSecret(chain);
        qzsysdebug::Debug(true, kUpdateModule, "(update_port %d is not a port)\n", request.port);
        return UpdateFailed(1002);
    }

    const std::string head =
        "V2_" + std::string(UpdateView(request.language)) + "_" + UpdateVersionDigits() + "_" + kCode + "_";
    qzlist<uint8_t> payload;
    // The exact final size: the 6 stands for the characters of "_X_END" added last.
    payload.Reserve(head.size() + request.system_info.GetLength() + 6);
    const auto add = [&payload](std::string_view text)
    {
        for (const char c : text)
        {
            payload.PushBack(uint8_t(c));
        }
    };
    add(head);
    add(UpdateView(request.system_info));
    add("_X_END");
    qzlist<uint8_t> cipher;
    qzaes::Encrypt(cipher, payload, key.data(), chain.data());
    // Encryption is the last use of the plain payload, the key and the chain block. Wiping them
    // here covers all the returns below and keeps them out of memory during the network wait.
    WipeUpdateSecret(payload);
    WipeUpdateSecret(key);
    WipeUpdateSecret(chain);
    qzstring_u8 encoded;
    qzbase64_Encode(encoded, cipher);

    qzstring_u8 body;
    // One form field named "postval" in multipart form: delimiter, part header, an empty line, the
    // base64 text, then the closing delimiter, which is marked by two more dashes. The line ends
    // must be CR LF and the empty line must stay, as it separates header and value.
    AppendUpdateText(body, "--");
    AppendUpdateText(body, kUpdateBoundary);
    AppendUpdateText(body, "\r\nContent-Disposition: form-data; name=\"postval\"\r\n\r\n");
    body.Append(encoded);
    AppendUpdateText(body, "\r\n--");
    AppendUpdateText(body, kUpdateBoundary);
    AppendUpdateText(body, "--\r\n");
    // Tested before the connection is created, so this return has nothing to close.
    if (body.GetLength() > kMaxBody)
    {
        qzsysdebug::Debug(true, kUpdateModule, "(request body of %u bytes is over %u)\n", uint64_t(body.GetLength()),
                          kMaxBody);
        return UpdateFailed(1002);
    }

    win_net_http_options options;
    options.port = uint16_t(request.port);
    options.ca_file = request.ca_file;
    options.cancel = request.cancel;
    options.max_body = kUpdateMaxReplyBytes;
    auto* connection = new (std::nothrow) win_net_http_connection();
    if (connection == nullptr)
    {
        qzsysdebug::Debug(true, kUpdateModule, "(connection failed with %d)\n", win_net_http::kNoSession);
        return UpdateFailed(1002);
    }
    menu_update_result result;
    const int32_t sent = win_net_http::Post(*connection, request.user_agent, request.host, request.path, body, options);
    qzlist<uint8_t> headers;
    uint32_t status = 0;
    qzstring_u8 contentType;
    qzlist<uint8_t> reply;
    // Asked before the result of Post is looked at, so that an exchange broken off by the pilot is
    // logged as cancelled and not as a connection failure. In the chain below a step runs only
    // when the ones before it succeeded, and the first failure decides the code.
    if (request.cancel != nullptr && request.cancel->load())
    {
        qzsysdebug::Debug(false, kUpdateModule, "update check cancelled\n");
        result = UpdateFailed(1002);
    }
    else if (sent != win_net_http::kOk)
    {
        qzsysdebug::Debug(true, kUpdateModule, "(connection failed with %d)\n", sent);
        result = UpdateFailed(1002);
    }
    else if (!win_net_http::GetStatus(*connection, headers, status, contentType))
    {
        qzsysdebug::Debug(true, kUpdateModule, "(unable to read header)\n");
        result = UpdateFailed(1003);
    }
    else if (status != 200)
    {
        qzsysdebug::Debug(true, kUpdateModule, "(status code %d)\n", int32_t(status));
        result = UpdateFailed(1004);
    }
    else if (contentType.GetLength() < 9 || !UpdateView(contentType).starts_with("text/html"))
    {
        // Only the start of the type is compared: "text/html; charset=utf-8" passes, "text/plain"
        // ends here.
        qzsysdebug::Debug(true, kUpdateModule, "(invalid content '%s')\n",
                          UpdateForLog(UpdateView(contentType)).c_str());
        result = UpdateFailed(1007);
    }
    else if (const int32_t read = win_net_http::ReadResponse(*connection, reply); read != win_net_http::kOk)
    {
        qzsysdebug::Debug(true, kUpdateModule, "(receive data failed %d)\n", read);
        result = UpdateFailed(1005);
    }
    else
    {
        // The reply is text up to its first zero byte.
        const auto* bytes = reinterpret_cast<const char*>(reply.GetCount() > 0 ? &reply[0] : nullptr);
        std::string_view text(bytes, reply.GetCount());
        // Without a zero byte find returns npos and the whole reply is kept; an empty reply stays
        // empty and fails the length check in the parser.
        text = text.substr(0, text.find('\0'));
        if (!ParseReply(text, result))
        {
            qzsysdebug::Debug(true, kUpdateModule, "(received data invalid '%s')\n", UpdateForLog(text).c_str());
            result = UpdateFailed(1010);
        }
        else if (request.language.GetLength() == 2 && result.page.GetLength() > 0)
        {
            qzstring_u8 suffix;
            result.page.Append(qzstring_u8::FromLiteralAndString(suffix, "?lang=", request.language));
        }
    }
    // The single way out once the connection exists: success, failure and cancellation all pass
    // here, so a new branch above must set result and not return.
    win_net_http::Close(connection);
    return result;
}
