#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

struct qzsysnet_message;

// A datagram socket as the message engine uses it: send to an address and port, receive with the source, never
// blocking. Errors are reported as the socket-layer codes of the log texts (10035 would block, ...). The UDP
// implementation is qzsysnet_udpsocket; tests use an in-memory fake. One thread at a time.
class qzsysnet_socket
{
public:
    static constexpr int32_t kWouldBlock = 10035;

    virtual ~qzsysnet_socket() = default;

    // Bytes sent, or -1 (GetLastError tells why). Address 0xFFFFFFFF is the LAN broadcast.
    virtual int64_t SendTo(const uint8_t* data, uint32_t length, uint32_t address, int32_t port) = 0;
    // The datagram's real length (it may exceed capacity: only capacity bytes are stored), or -1 when none
    // waits or the receive failed (GetLastError: kWouldBlock when none waits).
    virtual int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) = 0;
    virtual int32_t GetLastError() const = 0;
};

// The text for a socket-layer code, after one error line "<function> failed (<code>=<text>)".
qzstring qzsysnet_ReportSocketError(int32_t code, const char* function);

// One datagram of the record's header and size payload bytes to its destination address and port. The byte
// count when all went out, otherwise the negated error code (reported for "sendto").
int64_t qzsysnet_SendDatagram(qzsysnet_socket& socket, const qzsysnet_message& record);
