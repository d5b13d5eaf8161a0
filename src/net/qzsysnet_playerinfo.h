#pragma once
#include <cstdint>

class qzstring;

// The game conditions a player record carries (120 bytes on the wire): the aircraft and scenery of the
// player, and from the master the session's time of day, wind, thermals, visibility and clouds. Texts stay in
// their wire form (zero-terminated bytes); qzsysnet_GetText reads them.
struct qzsysnet_gameconditions
{
    static constexpr uint32_t kBytes = 120;

    void Write(uint8_t* out) const; // exactly kBytes
    void Read(const uint8_t* in);   // exactly kBytes

    uint8_t model_name[32] = {};
    float model_scale = 0.0f;
    uint8_t scenery_name[32] = {};
    float time_of_day = 0.0f;
    float wind[5] = {}; // direction, speed, turbulence, variation, thermals
    float sky[7] = {};  // visibility, then three cloud layers of two values each
};

// The 368-byte player record: payload of join, game info and join accepted, second half of the server record,
// and the record each network object keeps for its own player and the master's game info. Plain value.
struct qzsysnet_playerinfo
{
    static constexpr uint32_t kBytes = 368;

    // A record from zero: name at most 31 units, password at most 8, units outside 32..255 become '?'.
    static qzsysnet_playerinfo Build(const qzstring& name, bool master, int32_t modelId, double interval,
                                     const qzstring& password, const qzsysnet_gameconditions& conditions);

    // The wire form, every reserved byte zero.
    void Write(uint8_t* out) const; // exactly kBytes
    // Reads any kBytes bytes: texts are kept as bytes, so nothing in them can overrun.
    void Read(const uint8_t* in);

    qzstring GetName() const;

    uint8_t master = 0;        // 1 = the session's master
    int32_t model_id = 0;      // the aircraft model's id in its player's scene
    double interval = 0.0;     // s between model states
    uint8_t name[32] = {};     // zero-terminated unless 32 bytes came from the wire
    uint8_t password[64] = {}; // the session password a joining player gives
    qzsysnet_gameconditions conditions;
};
