/*
 * Converts a session record to and from its fixed 504-byte wire form and fills its text fields.
 * Write and Read use the same offsets, so a change to one needs the same change in the other.
 */
#include "net/qzsysnet_serverinfo.h"

#include "core/strings/qzstring.h"
#include "net/qzsysnet_bytes.h"

#include <cstring>

void qzsysnet_serverinfo::Write(uint8_t* out) const
{
    // The three times are the receiving client's own: zero on the wire.
    std::memset(out, 0, kBytes);
    qzsysnet_PutInt32(out + 0, player_count);
    qzsysnet_PutInt32(out + 4, max_players);
    qzsysnet_PutUInt32(out + 8, address);
    qzsysnet_PutInt32(out + 12, port);
    std::memcpy(out + 40, name, 32);
    std::memcpy(out + 72, password, 8);
    out[80] = voice;
    // Bytes 81 to 135 stay zero from the memset, and the master record has the remaining 504 - 136
    // = 368 bytes.
    master.Write(out + 136);
}

void qzsysnet_serverinfo::Read(const uint8_t* in)
{
    player_count = qzsysnet_GetInt32(in + 0);
    max_players = qzsysnet_GetInt32(in + 4);
    address = qzsysnet_GetUInt32(in + 8);
    port = qzsysnet_GetInt32(in + 12);
    latency = 0.0;
    probe_time = 0.0;
    receive_time = 0.0;
    std::memcpy(name, in + 40, 32);
    std::memcpy(password, in + 72, 8);
    voice = in[80];
    master.Read(in + 136);
}

void qzsysnet_serverinfo::SetName(const qzstring& text)
{
    qzsysnet_PutText(name, sizeof(name), 31, text, 32);
}

void qzsysnet_serverinfo::SetPassword(const qzstring& text)
{
    // Seven characters in eight bytes leave room for a closing zero.
    qzsysnet_PutText(password, sizeof(password), 7, text, 32);
}

qzstring qzsysnet_serverinfo::GetName() const
{
    return qzsysnet_GetText(name, sizeof(name));
}
