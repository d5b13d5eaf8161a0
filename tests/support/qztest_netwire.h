#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A scripted wire client: datagrams of the session protocol built byte by byte from the format (32-byte header,
// little-endian fields, zlib's CRC-32 over the covered bytes in their order), well-formed or deliberately not,
// sent from a UDP socket of its own on a loopback address. It knows nothing of the message engine, so that floods
// and forgeries do not depend on the code they attack. Tests only.
struct qztest_netwire_header
{
    uint32_t size = 0; // 0: the payload's length
    uint32_t id = 0;
    uint32_t dest_ip = 0x7F000001;
    int32_t dest_port = 0;
    int8_t from_player = 0;
    int8_t to_player = 0;
    uint8_t frag_index = 0;
    uint8_t frag_count = 1;
    uint8_t type = 0;
    uint8_t subtype = 0;
    uint8_t marker = 12;
    uint8_t reliable = 0;
    uint32_t raw_size = 0;
    bool good_crc = true;
};

class qztest_netwire
{
public:
    // A socket on address (host order) at a free port; check IsOpen.
    explicit qztest_netwire(uint32_t address = 0x7F000001)
    {
        m_Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        if (m_Socket >= 0 && ::bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        {
            ::close(m_Socket);
            m_Socket = -1;
        }
        socklen_t length = sizeof(local);
        if (m_Socket >= 0 && ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        {
            m_Port = ntohs(local.sin_port);
        }
    }

    ~qztest_netwire()
    {
        if (m_Socket >= 0)
        {
            ::close(m_Socket);
        }
    }

    qztest_netwire(const qztest_netwire&) = delete;
    qztest_netwire& operator=(const qztest_netwire&) = delete;

    bool IsOpen() const { return m_Socket >= 0; }

    int32_t GetPort() const { return m_Port; }

    static void PutUInt32(uint8_t* at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            at[i] = uint8_t(value >> (8 * i));
        }
    }

    static uint32_t GetUInt32(const uint8_t* at)
    {
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    }

    // The CRC of a whole datagram: payload, size (unless 0), id and dest_ip, marker, type, subtype, from and to
    // player, raw_size.
    static uint32_t Crc(const uint8_t* datagram, uint32_t payloadLength)
    {
        uLong crc = ::crc32(0L, Z_NULL, 0);
        crc = ::crc32(crc, datagram + 32, payloadLength);
        if (GetUInt32(datagram + 4) != 0)
        {
            crc = ::crc32(crc, datagram + 4, 4);
        }
        crc = ::crc32(crc, datagram + 8, 8);
        const uint8_t middle[5] = {datagram[26], datagram[24], datagram[25], datagram[20], datagram[21]};
        crc = ::crc32(crc, middle, 5);
        crc = ::crc32(crc, datagram + 28, 4);
        return uint32_t(crc);
    }

    // Header and payload as one datagram; the CRC over them unless header.good_crc is false (then it is wrong).
    static std::vector<uint8_t> Build(const qztest_netwire_header& header, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> datagram(32 + payload.size());
        uint8_t* d = datagram.data();
        PutUInt32(d + 4, header.size != 0 ? header.size : uint32_t(payload.size()));
        PutUInt32(d + 8, header.id);
        PutUInt32(d + 12, header.dest_ip);
        PutUInt32(d + 16, uint32_t(header.dest_port));
        d[20] = uint8_t(header.from_player);
        d[21] = uint8_t(header.to_player);
        d[22] = header.frag_index;
        d[23] = header.frag_count;
        d[24] = header.type;
        d[25] = header.subtype;
        d[26] = header.marker;
        d[27] = header.reliable;
        PutUInt32(d + 28, header.raw_size);
        if (!payload.empty())
        {
            std::memcpy(d + 32, payload.data(), payload.size());
        }
        const uint32_t crc = Crc(d, uint32_t(payload.size()));
        PutUInt32(d, header.good_crc ? crc : ~crc);
        return datagram;
    }

    bool SendTo(const std::vector<uint8_t>& datagram, uint32_t address, int32_t port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        to.sin_port = htons(uint16_t(port));
        return ::sendto(m_Socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
               ssize_t(datagram.size());
    }

    // The next datagram within waitMs, with its source; empty when none came.
    std::vector<uint8_t> Receive(int waitMs, uint32_t* fromAddress = nullptr, int32_t* fromPort = nullptr)
    {
        pollfd entry{m_Socket, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) != 1)
        {
            return {};
        }
        std::vector<uint8_t> buffer(70000);
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got =
            ::recvfrom(m_Socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        buffer.resize(got > 0 ? size_t(got) : 0);
        if (fromAddress != nullptr)
        {
            *fromAddress = ntohl(from.sin_addr.s_addr);
        }
        if (fromPort != nullptr)
        {
            *fromPort = ntohs(from.sin_port);
        }
        return buffer;
    }

    // A 368-byte player record: master flag, model id 1, interval 0.05 s, name and password, an empty game.
    static std::vector<uint8_t> PlayerRecord(const char* name, const char* password, bool master)
    {
        std::vector<uint8_t> record(368, 0);
        record[0] = master ? 1 : 0;
        record[4] = 1;
        const double interval = 0.05;
        std::memcpy(record.data() + 8, &interval, 8);
        std::strncpy(reinterpret_cast<char*>(record.data() + 16), name, 31);
        std::strncpy(reinterpret_cast<char*>(record.data() + 48), password, 8);
        return record;
    }

    // The id of a header: sequence number and sender slot.
    static uint32_t Id(uint16_t sequence, uint16_t slot) { return uint32_t(slot) << 16 | sequence; }

private:
    int m_Socket = -1;
    int32_t m_Port = 0;
};
