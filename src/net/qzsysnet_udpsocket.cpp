/*
 * Implements the datagram socket on Linux UDP calls. Open creates the descriptor, sets its options
 * and binds it; sending and receiving then work on that descriptor until Close. Callers give
 * addresses and ports in host order, and the conversion to network order happens here. A failed
 * system call has its errno translated at once into a socket-layer code and kept for GetLastError.
 * Batches go out through sendmmsg, with head and body gathered by the kernel instead of being
 * copied together.
 */
#include "net/qzsysnet_udpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Converts from host to network byte order: 0x7F000001 with port 51000 is stored as the bytes 7F
// 00 00 01 and C7 38.
sockaddr_in UdpSocketAddress(uint32_t address, int32_t port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address);
    target.sin_port = htons(uint16_t(port));
    return target;
}
} // namespace

qzsysnet_udpsocket::~qzsysnet_udpsocket()
{
    Close();
}

int32_t qzsysnet_udpsocket::MapErrno(int value)
{
    struct Pair
    {
        int errnoValue;
        int32_t code;
    };

    // EAGAIN and EWOULDBLOCK are the same number on Linux, which a table allows and switch labels
    // would not. The first match wins, and both give 10035.
    static const Pair kPairs[] = {
        {EACCES, 10013},      {EFAULT, 10014},      {EINVAL, 10022},        {EMFILE, 10024},    {EAGAIN, 10035},
        {EWOULDBLOCK, 10035}, {EINPROGRESS, 10036}, {EALREADY, 10037},      {ENOTSOCK, 10038},  {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},    {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},  {ECONNABORTED, 10053},
        {ECONNRESET, 10054},  {ENOBUFS, 10055},     {ENOTCONN, 10057},      {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061},
        {EHOSTDOWN, 10064},
    };
    for (const Pair& pair : kPairs)
    {
        if (pair.errnoValue == value)
        {
            return pair.code;
        }
    }
    // An errno without a pair, such as EHOSTUNREACH, passes through unchanged and gets the generic
    // text in qzsysnet_ReportSocketError.
    return value;
}

// Closes an earlier descriptor first, so reopening does not leak it. After a failure the object is
// closed again, with the reason still in m_LastError.
bool qzsysnet_udpsocket::Open(uint32_t address, int32_t port, bool broadcast, bool reuseAddress)
{
    Close();
    m_Descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_Descriptor < 0)
    {
        // errno is saved before anything else runs, because logging or closing may overwrite it.
        m_LastError = MapErrno(errno);
        qzsysnet_ReportSocketError(m_LastError, "socket");
        return false;
    }
    const int on = 1;
    // Without SO_BROADCAST the kernel refuses a send to a broadcast address with EACCES, reported
    // as 10013.
    if (broadcast && ::setsockopt(m_Descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
    {
        m_LastError = MapErrno(errno);
        qzsysnet_ReportSocketError(m_LastError, "setsockopt");
        Close();
        return false;
    }
    // Has to come before bind, which is where the kernel checks whether the address may be shared.
    if (reuseAddress && ::setsockopt(m_Descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
    {
        m_LastError = MapErrno(errno);
        qzsysnet_ReportSocketError(m_LastError, "setsockopt");
        Close();
        return false;
    }
    // A full session relays hundreds of datagrams a second, and the kernel charges each at least a page: the
    // default receive buffer holds well under a second of them, so a loop held up briefly would lose states. A
    // wish only: the system caps it, and a refusal leaves the default.
    // A system limit below its own default would make the wish a cut: then the default stays.
    int before = 0;
    socklen_t beforeLength = sizeof(before);
    const bool known = ::getsockopt(m_Descriptor, SOL_SOCKET, SO_RCVBUF, &before, &beforeLength) == 0;
    const int receiveBytes = int(kReceiveBufferBytes);
    ::setsockopt(m_Descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
    int after = 0;
    socklen_t afterLength = sizeof(after);
    if (known && ::getsockopt(m_Descriptor, SOL_SOCKET, SO_RCVBUF, &after, &afterLength) == 0 && after < before)
    {
        const int restore = before / 2; // the system reports twice what it was asked for
        ::setsockopt(m_Descriptor, SOL_SOCKET, SO_RCVBUF, &restore, sizeof(restore));
    }
    // Address 0 binds to all local interfaces. With port 0 the kernel picks a free port, which
    // GetLocalPort can then tell.
    const sockaddr_in local = UdpSocketAddress(address, port);
    if (::bind(m_Descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
    {
        m_LastError = MapErrno(errno);
        qzsysnet_ReportSocketError(m_LastError, "bind");
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly. Resetting to -1 matters because the kernel reuses descriptor numbers,
// and a second close could hit an unrelated file. m_LastError is left alone, so a failure in Open
// stays readable.
void qzsysnet_udpsocket::Close()
{
    if (m_Descriptor >= 0)
    {
        ::close(m_Descriptor);
        m_Descriptor = -1;
    }
}

int64_t qzsysnet_udpsocket::SendTo(const uint8_t* data, uint32_t length, uint32_t address, int32_t port)
{
    const sockaddr_in target = UdpSocketAddress(address, port);
    const ssize_t sent =
        ::sendto(m_Descriptor, data, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    // m_LastError changes only on failure, so it has meaning right after a -1 and may be stale
    // after a success.
    if (sent < 0)
    {
        m_LastError = MapErrno(errno);
        return -1;
    }
    return int64_t(sent);
}

uint32_t qzsysnet_udpsocket::SendBatch(const qzsysnet_outdatagram* datagrams, uint32_t count, int32_t& error)
{
    // The headers hold pointers into parts and targets, so these arrays must stay in place until
    // sendmmsg returns.
    mmsghdr headers[kBatch];
    iovec parts[2 * kBatch];
    sockaddr_in targets[kBatch];
    uint32_t done = 0;
    while (done < count)
    {
        // For 150 datagrams, with each call accepting its whole chunk, the chunks are 64, 64 and
        // 22.
        const uint32_t chunk = count - done < kBatch ? count - done : kBatch;
        for (uint32_t i = 0; i < chunk; ++i)
        {
            const qzsysnet_outdatagram& datagram = datagrams[done + i];
            targets[i] = UdpSocketAddress(datagram.address, datagram.port);
            // Datagram i owns parts 2i and 2i + 1. iovec has no const form, hence the cast;
            // sending only reads the bytes.
            parts[2 * i] = iovec{const_cast<uint8_t*>(datagram.head), datagram.head_length};
            parts[2 * i + 1] = iovec{const_cast<uint8_t*>(datagram.body), datagram.body_length};
            // Clears what an earlier chunk left in this header, including msg_len.
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &targets[i];
            headers[i].msg_hdr.msg_namelen = sizeof(targets[i]);
            headers[i].msg_hdr.msg_iov = &parts[2 * i];
            headers[i].msg_hdr.msg_iovlen = datagram.body_length > 0 ? 2 : 1;
        }
        // The kernel may accept fewer than asked and then gives no reason. The loop goes round and
        // starts at the refused datagram, so the next call fails on its first entry and sets
        // errno. If the fourth of ten is refused, the first call returns 3 and the second -1.
        const int sent = ::sendmmsg(m_Descriptor, headers, chunk, 0);
        if (sent <= 0)
        {
            m_LastError = MapErrno(errno);
            error = m_LastError;
            return done;
        }
        // done moves in step with i, so datagrams[done] is the one that headers[i] described.
        for (int i = 0; i < sent; ++i)
        {
            const qzsysnet_outdatagram& datagram = datagrams[done];
            if (headers[i].msg_len != datagram.head_length + datagram.body_length)
            {
                error = kMessageTooLong;
                return done;
            }
            ++done;
        }
    }
    return done;
}

// address and port are written only when a datagram was received. A result of 0 is an empty
// datagram, not an end of stream.
int64_t qzsysnet_udpsocket::ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port)
{
    // Never blocks: select may call the socket readable for a datagram the kernel then drops for its checksum.
    // MSG_TRUNC answers the datagram's real length, so an oversized one is seen for what it is.
    sockaddr_in source{};
    // Passed in as the room available and overwritten with the length used, so it is set anew for
    // each call.
    socklen_t sourceLength = sizeof(source);
    const ssize_t received = ::recvfrom(m_Descriptor, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received < 0)
    {
        m_LastError = MapErrno(errno);
        return -1;
    }
    address = ntohl(source.sin_addr.s_addr);
    port = int32_t(ntohs(source.sin_port));
    return int64_t(received);
}

// Asks the kernel instead of remembering Open's argument, which may have been 0. Returns 0 when
// closed.
int32_t qzsysnet_udpsocket::GetLocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (m_Descriptor < 0 || ::getsockname(m_Descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        return 0;
    }
    return int32_t(ntohs(local.sin_port));
}
