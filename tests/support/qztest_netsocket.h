#pragma once
#include "net/qzsysnet_socket.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

// An in-memory datagram socket: records what is sent, hands out datagrams the test injects, and fails a chosen
// send. Lets every engine test run without the network and step by step. Tests only.
class qztest_netsocket : public qzsysnet_socket
{
public:
    struct Datagram
    {
        std::vector<uint8_t> bytes;
        uint32_t address = 0; // sent: destination; received: source
        int32_t port = 0;
    };

    int64_t SendTo(const uint8_t* data, uint32_t length, uint32_t address, int32_t port) override
    {
        ++sendCalls;
        if (failSendCall != 0 && sendCalls == failSendCall)
        {
            lastError = failError;
            return -1;
        }
        sent.push_back(Datagram{std::vector<uint8_t>(data, data + length), address, port});
        return int64_t(length);
    }

    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
    {
        if (inbound.empty())
        {
            lastError = kWouldBlock;
            return -1;
        }
        const Datagram datagram = inbound.front();
        inbound.pop_front();
        const size_t stored = datagram.bytes.size() < capacity ? datagram.bytes.size() : capacity;
        if (stored > 0)
        {
            std::memcpy(buffer, datagram.bytes.data(), stored);
        }
        address = datagram.address;
        port = datagram.port;
        return int64_t(datagram.bytes.size()); // the real length, as a truncating receive reports it
    }

    int32_t GetLastError() const override { return lastError; }

    void Inject(const std::vector<uint8_t>& bytes, uint32_t address, int32_t port)
    {
        inbound.push_back(Datagram{bytes, address, port});
    }

    // Moves everything sent so far into other's inbound queue, as coming from this socket's address and port.
    void DeliverTo(qztest_netsocket& other, uint32_t fromAddress, int32_t fromPort)
    {
        for (const Datagram& datagram : sent)
        {
            other.Inject(datagram.bytes, fromAddress, fromPort);
        }
        sent.clear();
    }

    std::vector<Datagram> sent;
    std::deque<Datagram> inbound;
    uint32_t sendCalls = 0;
    uint32_t failSendCall = 0; // 1-based send call that fails; 0 = none
    int32_t failError = 10055;
    int32_t lastError = 0;
};
