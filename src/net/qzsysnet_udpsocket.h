#pragma once
#include "net/qzsysnet_socket.h"

#include <cstdint>

// A UDP socket on POSIX: bound to an address and port (0: any free port), broadcasts allowed on request,
// receives without blocking. Owned by the network object's loop; one thread at a time.
class qzsysnet_udpsocket : public qzsysnet_socket
{
public:
    static constexpr uint32_t kReceiveBufferBytes = 4u << 20; // asked of the system; it may give less

    qzsysnet_udpsocket() = default;
    ~qzsysnet_udpsocket() override;
    qzsysnet_udpsocket(const qzsysnet_udpsocket&) = delete;
    qzsysnet_udpsocket& operator=(const qzsysnet_udpsocket&) = delete;

    // False (reported) when the socket cannot be made or bound. reuseAddress lets a server rebind its game port
    // at once after a restart.
    bool Open(uint32_t address, int32_t port, bool broadcast, bool reuseAddress = false);
    void Close();

    int64_t SendTo(const uint8_t* data, uint32_t length, uint32_t address, int32_t port) override;
    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override;

    int32_t GetLastError() const override { return m_LastError; }

    // The datagrams in system calls of up to kBatch each.
    uint32_t SendBatch(const qzsysnet_outdatagram* datagrams, uint32_t count, int32_t& error) override;

    int32_t GetLocalPort() const;

    int GetDescriptor() const { return m_Descriptor; } // for select and poll; -1 when closed

    // The socket-layer code of an errno value of the same meaning; the errno itself when none has one.
    static int32_t MapErrno(int value);

private:
    static constexpr uint32_t kBatch = 64;

    int m_Descriptor = -1;
    int32_t m_LastError = 0;
};
