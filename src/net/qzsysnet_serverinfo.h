#pragma once
#include "net/qzsysnet_playerinfo.h"

#include <cstdint>

class qzstring;

// The 504-byte server record, payload of type 2: a session as a game server announces it and a searching client
// keeps it (the three times are the client's and zero on the wire). Plain value.
struct qzsysnet_serverinfo
{
    static constexpr uint32_t kBytes = 504;

    void Write(uint8_t* out) const; // exactly kBytes, reserved bytes zero
    void Read(const uint8_t* in);   // exactly kBytes

    // At most 31 units of name, 7 of password; outside 32..255 becomes '?'.
    void SetName(const qzstring& text);
    void SetPassword(const qzstring& text);
    qzstring GetName() const;

    int32_t player_count = 0;
    int32_t max_players = 0; // 2..15
    uint32_t address = 0;    // IPv4 of the game server, host order
    int32_t port = 0;        // game port
    double latency = 0.0;    // s
    double probe_time = 0.0; // s: when the client sent its latency probe
    double receive_time = 0.0;
    uint8_t name[32] = {};
    uint8_t password[8] = {}; // a client only asks whether it is empty
    uint8_t voice = 0;        // 1 = a voice-chat server runs beside the session
    qzsysnet_playerinfo master;
};
