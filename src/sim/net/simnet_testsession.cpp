/*
 * Turns the smoke test's text into one host or join request and starts it a single time from the
 * frame step. simnet_SetTestSession parses the text into the file's statics and marks the request
 * pending; simnet_TestSessionStep polls until player 0 has an aircraft, then hosts or joins
 * through the ordinary session calls. The statics have no lock, so both functions belong on the
 * same thread.
 */
#include "sim/net/simnet_testsession.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_players.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool s_TestSessionPending = false;
bool s_TestSessionHost = false;
std::string s_TestSessionAddress;
int32_t s_TestSessionPort = 0;

// The whole text must be a number from 1 to 65535: "80x" stops before the end and is refused, and
// a number too big for long saturates in strtol and fails the range check. port is written only on
// success.
bool ReadTestSessionPort(const std::string& text, int32_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != 0 || value < 1 || value > 65535)
    {
        return false;
    }
    port = int32_t(value);
    return true;
}

void StartTestSession()
{
    // Cleared before the session starts, so a start that fails is not repeated every frame.
    s_TestSessionPending = false;
    simnet_sessionparams params;
    // Names are unique in a session: the host and the player that joins it are told apart.
    params.player_name = s_TestSessionHost ? qzstring("smoke-host") : qzstring("smoke");
    params.port = s_TestSessionPort;
    params.lan = true;
    params.max_players = 8;
    if (s_TestSessionHost)
    {
        params.session_name = qzstring("smoke session");
        simnet_HostSession(params);
        return;
    }
    params.server_address = qzstring::ConstructFromChars(s_TestSessionAddress.size(), s_TestSessionAddress.c_str());
    simnet_JoinFromDialog(params, false);
}
} // namespace

void simnet_SetTestSession(const char* text)
{
    // A new text drops a request still waiting, even when the new text is empty or refused.
    s_TestSessionPending = false;
    if (text == nullptr || *text == 0)
    {
        return;
    }
    const std::string value(text);
    if (value.rfind("host:", 0) == 0 && ReadTestSessionPort(value.substr(5), s_TestSessionPort))
    {
        s_TestSessionHost = true;
        s_TestSessionPending = true;
    }
    else if (const size_t colon = value.rfind(':'); value.rfind("join:", 0) == 0 && colon > 5 &&
                                                    ReadTestSessionPort(value.substr(colon + 1), s_TestSessionPort))
    {
        s_TestSessionHost = false;
        // 5 is the length of "join:". In join:host:5000 the last colon is at 9, so the address is
        // the four characters from 5; splitting at the last colon lets an address hold colons
        // itself.
        s_TestSessionAddress = value.substr(5, colon - 5);
        s_TestSessionPending = true;
    }
    else
    {
        qzsysdebug::Debug(true, "simnet",
                          "WARNING: RCSIM_TEST_SESSION='%s' is neither host:PORT nor join:ADDRESS:PORT: ignored\n",
                          text);
    }
}

void simnet_TestSessionStep()
{
    if (s_TestSessionPending)
    {
        qzsimplayer* pilot = qzsim::GetPlayer(0);
        if (pilot != nullptr && pilot->GetAircraft() != nullptr)
        {
            StartTestSession();
        }
    }
}
