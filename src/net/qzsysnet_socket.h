#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

struct qzsysnet_message;

// One datagram of a batch: head then body, to an address and port. The parts are the caller's, read during the
// send only.
struct qzsysnet_outdatagram
{
    const uint8_t* head = nullptr;
    uint32_t head_length = 0;
    const uint8_t* body = nullptr;
    uint32_t body_length = 0;
    uint32_t address = 0;
    int32_t port = 0;
};

// A datagram socket as the message engine uses it: send to an address and port, receive with the source, never
// blocking. Errors are reported as the socket-layer codes of the log texts (10035 would block, ...). The UDP
// implementation is qzsysnet_udpsocket; tests use an in-memory fake. One thread at a time.
class qzsysnet_socket
{
public:
    static constexpr int32_t kWouldBlock = 10035;
    static constexpr int32_t kMessageTooLong = 10040; // also what a short send reports: the datagram did not go whole

    virtual ~qzsysnet_socket() = default;

    // Bytes sent, or -1 (GetLastError tells why). Address 0xFFFFFFFF is the LAN broadcast.
    virtual int64_t SendTo(const uint8_t* data, uint32_t length, uint32_t address, int32_t port) = 0;
    // The datagram's real length (it may exceed capacity: only capacity bytes are stored), or -1 when none
    // waits or the receive failed (GetLastError: kWouldBlock when none waits).
    virtual int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) = 0;
    virtual int32_t GetLastError() const = 0;
    // Sends the datagrams in order and stops at the first that does not go out whole: how many did, with that
    // one's code in error (kMessageTooLong for a short send). A relay hands over all its copies at once, so that a
    // socket able to may send them in one system call; this one sends them one by one.
    virtual uint32_t SendBatch(const qzsysnet_outdatagram* datagrams, uint32_t count, int32_t& error);
};

// Every datagram of the list, each failure reported (for "sendto") and the rest still sent: how many went out.
uint32_t qzsysnet_SendDatagrams(qzsysnet_socket& socket, const qzsysnet_outdatagram* datagrams, uint32_t count);

// The text for a socket-layer code, after one error line "<function> failed (<code>=<text>)".
qzstring qzsysnet_ReportSocketError(int32_t code, const char* function);

// One datagram of the record's header and size payload bytes to its destination address and port. The byte
// count when all went out, otherwise the negated error code (reported for "sendto").
int64_t qzsysnet_SendDatagram(qzsysnet_socket& socket, const qzsysnet_message& record);
