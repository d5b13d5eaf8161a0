#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>
#include <string>
#include <vector>

// The console server's settings, read from its command line.
struct server_options
{
    static constexpr int32_t kDefaultGamePort = 7100;
    static constexpr int32_t kDefaultCentralPort = 51000;
    static constexpr int32_t kPlayersAsked = 16;
    static constexpr char kDefaultSessionName[] = "rcsim Session";
    static constexpr char kPasswordVariable[] = "RCSIM_SERVER_PASSWORD";

    int32_t game_port = kDefaultGamePort;
    int32_t central_port = kDefaultCentralPort;
    bool central = false;
    bool voice = true;
    qzstring session_name = qzstring(kDefaultSessionName);
    qzstring password;     // empty: none
    qzstring central_host; // empty: no central server
    qzstring voice_password;
    int32_t players_per_address = 4; // -maxip: players one address may have in the session
    // Lines for the log once it is set up: what was wrong with an argument.
    std::vector<std::string> problems;

    int32_t GetVoicePort() const { return game_port + 1; }

    // Examines every argument, the program's path included, in order; a later argument overrides an earlier one
    // and unknown ones are ignored. environmentPassword (may be null) stands for -l when no -l is taken, so that
    // the password need not show in the process list.
    static server_options Read(int argc, const char* const* argv, const char* environmentPassword);
};
