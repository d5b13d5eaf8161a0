// Joins to a hosted session: the checks with their refusals, admission with the accept reply, and the
// introductions between the new player and those already there.
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_startup.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t kJoinPasswordChars = 8; // what the host window lets a password have
// JoinName and JoinNameHash share this bound, so the duplicate-name check and the wrong-password
// count look at the same stretch of the name field.
constexpr uint32_t kJoinNameChars = 31;

qzstring JoinName(const qzsysnet_playerinfo& record)
{
    return qzsysnet_GetText(record.name, kJoinNameChars);
}

// The name as the wire carries it, to its first zero: bytes past it must not make a guesser someone new.
uint32_t JoinNameHash(const qzsysnet_playerinfo& record)
{
    uint32_t length = 0;
    while (length < kJoinNameChars && record.name[length] != 0)
    {
        ++length;
    }
    // The low bit keeps the result from being 0, the value that marks a port's entry in StrikeKey.
    // A CRC of 0 becomes 1, so a name's key can't equal a port's key.
    return qzsysnet_Crc32(0, reinterpret_cast<const uint8_t*>(record.name), length) | 1u;
}

qzstring JoinText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

bool qzsysnet_serverloop::PasswordMatches(const qzsysnet_playerinfo& record) const
{
    // Both sides as the wire carries them: the text, then zeros to the end of the field. One more character than
    // a host allows is kept, so that a longer password never matches.
    uint8_t expected[kJoinPasswordChars + 1] = {};
    qzsysnet_PutText(expected, sizeof(expected), kJoinPasswordChars, m_Net.session_password, 32);
    uint8_t given[kJoinPasswordChars + 1] = {};
    bool ended = false;
    for (uint32_t i = 0; i < sizeof(given); ++i)
    {
        // Once a zero is seen, ended stays true and the later bytes count as zeros, so leftovers
        // behind a short password make no difference: 'a', 'b', 0, 'x' becomes "ab" and seven
        // zeros.
        ended = ended || record.password[i] == 0;
        given[i] = ended ? 0 : record.password[i];
    }
    // Differences are gathered over all nine bytes without an early exit, so the time taken does
    // not tell how many leading characters were right. A nine-character password whose first eight
    // match still fails, because its last byte meets a zero in expected.
    uint8_t difference = 0;
    for (uint32_t i = 0; i < sizeof(given); ++i)
    {
        difference |= uint8_t(expected[i] ^ given[i]);
    }
    return difference == 0;
}

// A hit on either key is enough. The block needs no clearing: it ends by itself once now reaches
// blocked_until.
bool qzsysnet_serverloop::PasswordBlocked(const StrikeKey& byPort, const StrikeKey& byName, double now) const
{
    for (const PasswordStrikes& entry : m_Strikes)
    {
        if ((entry.key == byPort || entry.key == byName) && now < entry.blocked_until)
        {
            return true;
        }
    }
    return false;
}

// The minute is fixed from the first wrong password; it does not slide. Wrong passwords at 0, 10,
// 20, 30 and 40 s return 1 to 5, and the fifth sets blocked_until to 100 and the count back to 0.
// One at 0 s and the next at 61 s both return 1.
int32_t qzsysnet_serverloop::CountWrongPassword(const StrikeKey& key, double now)
{
    // The key's entry, else a free one, else the one counted longest ago.
    PasswordStrikes* slot = nullptr;
    // The whole table is searched for the key before a free entry is taken, else one key could get
    // two entries and its count would be split. Entries with neither a count nor a running block
    // are passed over here: they are free, whatever key they still hold.
    for (PasswordStrikes& entry : m_Strikes)
    {
        slot = slot == nullptr && (entry.count > 0 || entry.blocked_until > now) && entry.key == key ? &entry : slot;
    }
    for (PasswordStrikes& entry : m_Strikes)
    {
        slot = slot == nullptr && entry.count == 0 && entry.blocked_until <= now ? &entry : slot;
    }
    if (slot == nullptr)
    {
        slot = &m_Strikes[0];
        for (PasswordStrikes& entry : m_Strikes)
        {
            slot = entry.first < slot->first ? &entry : slot;
        }
    }
    // A slot taken over from another key starts with no count and no block. The same key past its
    // minute restarts its count but keeps blocked_until, so a block still running is not cut
    // short.
    if (!(slot->key == key) || now - slot->first > kWrongPasswordWindow)
    {
        *slot = PasswordStrikes{key, now, 0, slot->key == key ? slot->blocked_until : 0.0};
    }
    // Copied before the reset below, so that the caller logs the fifth wrong password as 5 and not
    // as 0.
    const int32_t count = ++slot->count;
    if (count >= kWrongPasswordLimit)
    {
        slot->blocked_until = now + kWrongPasswordWindow;
        slot->count = 0;
    }
    return count;
}

// The refusal is built in m_Scratch and overwrites what was there, so don't call this while
// another message in it is still needed. It goes to the source address and port, as the sender has
// no player id yet. Without a socket nothing is sent.
void qzsysnet_serverloop::Refuse(const qzsysnet_message& message, const qzstring& reason)
{
    if (m_Socket == nullptr)
    {
        return;
    }
    qzsysnet_message& refusal = *m_Scratch;
    refusal.Clear();
    refusal.SetRefusal(reason);
    m_Net.SendMessage(refusal, *m_Socket, message.source_address, message.source_port, false);
}

// The first check that fails sends its refusal and ends the join. The result tells whether the
// message was handled, not whether the player got in: a refusal returns true, and only a record
// too short to read returns false. The mutex is taken here in short blocks and is not recursive,
// so the caller must not hold it.
bool qzsysnet_serverloop::OnJoin(qzsysnet_message& message, int32_t size, double now)
{
    qzsysnet_playerinfo record;
    if (!message.ReadPlayerInfo(0, record))
    {
        qzsysdebug::Debug(true, "qzsysnet", "server:  join message too short (%u bytes)  (ip=%s:%d)\n",
                          message.GetPayloadLength(), qzsysnet_IpToText(message.source_address), message.source_port);
        return false;
    }
    const qzstring name = JoinName(record);
    int32_t listed = 0;
    bool nameTaken = false;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        listed = int32_t(m_Net.GetPlayers().GetCount());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            // Both names pass through JoinName, so they are compared within the same length limit.
            // The result is only acted on after the password check: in a session with a password,
            // a sender with a wrong one is not told that the name is in use.
            nameTaken = nameTaken || JoinName(player->record) == name;
        }
    }
    if (listed >= m_Net.max_players)
    {
        qzsysdebug::Debug(true, "qzsysnet", "server:  WARNING:  too many players (%u)\n", uint32_t(m_Net.max_players));
        Refuse(message, JoinText("Maximum number of allowed players (" + std::to_string(m_Net.max_players) +
                                 ") already connected."));
        return true;
    }
    // One player a socket, and a few an address (players behind one NAT share it): a single sender must not
    // fill the session.
    int32_t fromSocket = 0;
    int32_t fromAddress = 0;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            // A player on the same port counts in both totals. With players on ports 5000 and 5001
            // of one address, a join from its port 5002 finds fromAddress 2 and fromSocket 0, and
            // only the address limit can refuse it.
            fromAddress += player->address == message.source_address ? 1 : 0;
            fromSocket += player->address == message.source_address && player->port == message.source_port ? 1 : 0;
        }
    }
    if (fromSocket > 0)
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "server:  WARNING:  join of '%s' refused: a player has joined from this port already "
                          "(ip=%s:%d)\n",
                          qzsysnet_Printable(name), qzsysnet_IpToText(message.source_address), message.source_port);
        Refuse(message, qzstring("A player has joined from this port already."));
        return true;
    }
    if (fromAddress >= m_Net.max_players_per_address)
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "server:  WARNING:  join of '%s' refused: %d players from this address already "
                          "(ip=%s:%d)\n",
                          qzsysnet_Printable(name), fromAddress, qzsysnet_IpToText(message.source_address),
                          message.source_port);
        Refuse(message, JoinText("Too many players from your address (" +
                                 std::to_string(m_Net.max_players_per_address) + ") already connected."));
        return true;
    }
    if (!m_Net.session_password.IsEmpty())
    {
        // A port or a name that keeps guessing is refused without a check for a while, with its own text: a
        // right password is never told it is wrong, and a player elsewhere on the address is not held up.
        const StrikeKey byPort{message.source_address, message.source_port, 0};
        const StrikeKey byName{message.source_address, 0, JoinNameHash(record)};
        // This comes before the comparison and the counting, so attempts during a block do not
        // prolong it: with a block set at 40 s, a try at 70 s is refused and one at 100 s is
        // checked again.
        if (PasswordBlocked(byPort, byName, now))
        {
            qzsysdebug::Debug(true, "qzsysnet",
                              "server:  WARNING:  join of '%s' refused: too many wrong passwords (ip=%s:%d)\n",
                              qzsysnet_Printable(name), qzsysnet_IpToText(message.source_address), message.source_port);
            Refuse(message, qzstring("Too many wrong passwords. Please wait a minute."));
            return true;
        }
        if (!PasswordMatches(record))
        {
            // Both keys are counted, so a sender who changes only the name still adds to the
            // port's count, and one who changes only the port adds to the name's. A right password
            // resets neither.
            const int32_t byPortCount = CountWrongPassword(byPort, now);
            const int32_t byNameCount = CountWrongPassword(byName, now);
            qzsysdebug::Debug(true, "qzsysnet",
                              "server:  WARNING:  wrong password from '%s' (%d from this port, %d under this name in "
                              "a minute) (ip=%s:%d)\n",
                              qzsysnet_Printable(name), byPortCount, byNameCount,
                              qzsysnet_IpToText(message.source_address), message.source_port);
            Refuse(message, qzstring("Wrong password. Please try again."));
            return true;
        }
    }
    if (nameTaken)
    {
        qzsysdebug::Debug(true, "qzsysnet", "server:  player with name '%s' already in list (ip=%s:%d)\n",
                          qzsysnet_Printable(name), qzsysnet_IpToText(message.source_address), message.source_port);
        qzstring reason("Player with name '");
        reason.Append(name);
        reason.AppendChars(64, "' already exists.");
        Refuse(message, reason);
        return true;
    }
    Admit(message, record, size, now);
    return true;
}

// Expects a join that has passed the checks in OnJoin. The record is taken by value, so wiping the
// password and setting the master flag leave the caller's copy alone. The mutex must not be held
// here either.
void qzsysnet_serverloop::Admit(qzsysnet_message& message, qzsysnet_playerinfo record, int32_t size, double now)
{
    (void)now;
    // Checked, the password is gone: no record that leaves the server or is kept by it carries it.
    std::memset(record.password, 0, sizeof(record.password));
    // Read before AddPlayer, which puts the newcomer in the list. Whoever finds the list empty
    // becomes master, and that record becomes the session's game info.
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        first = m_Net.GetPlayers().IsEmpty();
    }
    record.master = first ? 1 : 0;
    if (first)
    {
        {
            std::lock_guard<std::mutex> lock(m_Net.GetMutex());
            m_Net.master_game_info = record;
        }
        qzsysdebug::Debug(false, "qzsysnet", "server:  setting mastergameinfo=(scenery=%s)  (timeofday=%f)\n",
                          qzsysnet_Printable(
                              qzsysnet_GetText(record.conditions.scenery_name, sizeof(record.conditions.scenery_name))),
                          double(record.conditions.time_of_day));
    }
    const int32_t id = m_Net.AddPlayer(-1, message.source_address, message.source_port, record, first);
    // A negative id means that no player was added; the sender then gets the same text as for a
    // full session in OnJoin.
    if (id < 0)
    {
        Refuse(message, JoinText("Maximum number of allowed players (" + std::to_string(m_Net.max_players) +
                                 ") already connected."));
        return;
    }
    const qzstring name = qzsysnet_Printable(JoinName(record));
    qzsysdebug::Debug(false, "qzsysnet", "server:  join message from '%s'  (size=%d)  (id=%d)  (ip=%s:%d)\n", name,
                      size, id, qzsysnet_IpToText(message.source_address), message.source_port);

    qzsysnet_playerinfo master;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        master = m_Net.master_game_info;
    }
    qzsysnet_message& accept = *m_Scratch;
    accept.Clear();
    // The first player gets only its own record, which was just stored as the master game info. A
    // later one gets the master's as well.
    accept.AppendRecords(qzsysnet_type::kJoinAccepted, record, first ? nullptr : &master, id);
    const uint32_t acceptSize = accept.GetPayloadLength();
    if (m_Socket != nullptr)
    {
        m_Net.SendMessage(accept, *m_Socket, message.source_address, message.source_port, true);
    }
    qzsysdebug::Debug(false, "qzsysnet",
                      "server:  send server player join accepted =  msgdatasize=%d  client_id=%d  ip=%s  port=%d\n",
                      acceptSize, id, qzsysnet_IpToText(message.source_address), message.source_port);

    struct Present
    {
        int32_t id;
        int32_t modelId;
        uint32_t address;
        int32_t port;
        qzsysnet_playerinfo record;
    };

    // Copies taken under the mutex, so the sends below run without it and don't touch the player
    // objects.
    qzlist<Present> players;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            players.PushBack({player->id, player->local_model_id, player->address, player->port, player->record});
        }
    }
    // The newcomer is in the list already, so fewer than two entries means there is nobody to
    // introduce.
    if (players.GetCount() < 2)
    {
        return;
    }
    // The join as the new player sent it, under its new id and without the password.
    message.SetFromPlayer(id);
    // Overwrites the received record in place with the one whose password was zeroed and whose
    // master flag the server chose. OnJoin has read a whole record from this payload, so there is
    // room for it.
    record.Write(message.GetPayload());
    auto introduction = std::make_unique<qzsysnet_message>();
    qzsysdebug::Debug(false, "qzsysnet", "server:  playerlist:\n");
    for (uint64_t i = 0; i < players.GetCount(); ++i)
    {
        const Present& present = players[i];
        // Each pair is introduced both ways: with four players listed, three get the newcomer's
        // join and the newcomer gets three, six messages in all. The newcomer's own entry is only
        // logged.
        if (present.id != id && m_Socket != nullptr)
        {
            introduction->Clear();
            message.CopyTo(*introduction);
            m_Net.SendMessage(*introduction, *m_Socket, present.address, present.port, true);
            introduction->Clear();
            introduction->AppendRecords(qzsysnet_type::kJoin, present.record, nullptr, present.id);
            m_Net.SendMessage(*introduction, *m_Socket, message.source_address, message.source_port, true);
        }
        qzsysdebug::Debug(false, "qzsysnet", "server:    player %d of %d: id=%d  modelid=%d  '%s'\n", int32_t(i + 1),
                          int32_t(players.GetCount()), present.id, present.modelId,
                          qzsysnet_Printable(JoinName(present.record)));
    }
}
