/*
 * Turns player records and game conditions into blocks of bytes at fixed offsets and back, field
 * by field, so that struct padding never reaches the wire. A record's Write and Read leave the
 * bytes from 112 on to the conditions' own pair. Each Read takes the offsets its Write uses, so a
 * field that moves must move in both. Build fills a record from strings, and GetName turns the
 * stored name bytes back into one.
 */
#include "net/qzsysnet_playerinfo.h"

#include "core/strings/qzstring.h"
#include "net/qzsysnet_bytes.h"

#include <cstring>

void qzsysnet_gameconditions::Write(uint8_t* out) const
{
    std::memcpy(out + 0, model_name, 32);
    qzsysnet_PutFloat32(out + 32, model_scale);
    std::memcpy(out + 36, scenery_name, 32);
    qzsysnet_PutFloat32(out + 68, time_of_day);
    for (uint32_t i = 0; i < 5; ++i)
    {
        qzsysnet_PutFloat32(out + 72 + 4 * i, wind[i]);
    }
    for (uint32_t i = 0; i < 7; ++i)
    {
        // The offsets run on without a gap: 72 + 5 * 4 = 92, and the last value, at 92 + 4 * 6 =
        // 116, ends at 120.
        qzsysnet_PutFloat32(out + 92 + 4 * i, sky[i]);
    }
}

void qzsysnet_gameconditions::Read(const uint8_t* in)
{
    std::memcpy(model_name, in + 0, 32);
    model_scale = qzsysnet_GetFloat32(in + 32);
    std::memcpy(scenery_name, in + 36, 32);
    time_of_day = qzsysnet_GetFloat32(in + 68);
    for (uint32_t i = 0; i < 5; ++i)
    {
        wind[i] = qzsysnet_GetFloat32(in + 72 + 4 * i);
    }
    for (uint32_t i = 0; i < 7; ++i)
    {
        sky[i] = qzsysnet_GetFloat32(in + 92 + 4 * i);
    }
}

qzsysnet_playerinfo qzsysnet_playerinfo::Build(const qzstring& playerName, bool isMaster, int32_t modelId,
                                               double stateInterval, const qzstring& sessionPassword,
                                               const qzsysnet_gameconditions& gameConditions)
{
    qzsysnet_playerinfo record;
    record.master = isMaster ? 1 : 0;
    record.model_id = modelId;
    record.interval = stateInterval;
    qzsysnet_PutText(record.name, sizeof(record.name), 31, playerName, 32);
    qzsysnet_PutText(record.password, sizeof(record.password), 8, sessionPassword, 32);
    record.conditions = gameConditions;
    return record;
}

void qzsysnet_playerinfo::Write(uint8_t* out) const
{
    // No field below covers bytes 1 to 3 or, as the conditions end at 112 + 120 = 232, bytes 232
    // to 367.
    std::memset(out, 0, kBytes);
    out[0] = master;
    qzsysnet_PutInt32(out + 4, model_id);
    qzsysnet_PutFloat64(out + 8, interval);
    std::memcpy(out + 16, name, 32);
    std::memcpy(out + 48, password, 64);
    conditions.Write(out + 112);
}

void qzsysnet_playerinfo::Read(const uint8_t* in)
{
    master = in[0];
    model_id = qzsysnet_GetInt32(in + 4);
    interval = qzsysnet_GetFloat64(in + 8);
    std::memcpy(name, in + 16, 32);
    std::memcpy(password, in + 48, 64);
    conditions.Read(in + 112);
}

qzstring qzsysnet_playerinfo::GetName() const
{
    return qzsysnet_GetText(name, sizeof(name));
}
