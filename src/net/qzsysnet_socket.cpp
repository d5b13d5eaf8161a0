/*
 * Sends datagrams through the abstract socket and turns refusals into logged texts. The single
 * send works on a finished record and folds its outcome into one signed result. The list send
 * drives SendBatch in rounds, stepping over each datagram that SendBatch stops at. The base
 * SendBatch needs nothing but SendTo and GetLastError, so an implementation without a batch call
 * of its own still works. Error codes pass from the socket through these functions to the text
 * table.
 */
#include "net/qzsysnet_socket.h"

#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet_message.h"

#include <cstring>
#include <string>

// Looks the code up in the table first. A code that is not listed gets a sentence built from the
// function name and the number: 113 from sendto gives "a call to function sendto returned error
// 113!". The error line is logged on each call.
qzstring qzsysnet_ReportSocketError(int32_t code, const char* function)
{
    struct Known
    {
        int32_t code;
        const char* text;
    };

    // clang-format off
    static const Known kKnown[] = {
        {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
        {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
        {10022, "An invalid argument was supplied."},
        {10024, "Too many open sockets."},
        {10035, "A non-blocking socket operation could not be completed immediately."},
        {10036, "A blocking operation is currently executing."},
        {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
        {10038, "An operation was attempted on something that is not a socket."},
        {10039, "A required address was omitted from an operation on a socket."},
        {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other "
                "network limit, or the buffer used to receive a datagram into was smaller than the datagram itself."},
        {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
        {10049, "The requested address is not valid in its context."},
        {10050, "A socket operation encountered a dead network."},
        {10053, "An established connection was aborted by the software in your host machine."},
        {10054, "An existing connection was forcibly closed by the remote host."},
        {10055, "No buffer space available."},
        {10057, "Socket is not connected."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10064, "Host is down."},
        {10093, "WSA not initialized."},
    };
    // clang-format on
    qzstring text;
    for (const Known& known : kKnown)
    {
        if (known.code == code)
        {
            text.AssignChars(1024, known.text);
        }
    }
    if (text.IsEmpty())
    {
        const std::string other =
            std::string("a call to function ") + function + " returned error " + std::to_string(code) + "!";
        text.AssignChars(other.size(), other.c_str());
    }
    qzsysdebug::Debug(true, "qzsysnet", "%s failed (%d=%s)\n", function, code, text);
    return text;
}

// The record keeps its header and payload in one run of bytes, so a single SendTo covers both. The
// sign of the result tells the outcome: a refused connection comes back as -10061, a short send as
// -10040.
int64_t qzsysnet_SendDatagram(qzsysnet_socket& socket, const qzsysnet_message& record)
{
    const uint32_t length = qzsysnet_kHeaderBytes + record.GetPayloadLength();
    const int64_t sent = socket.SendTo(record.bytes, length, record.destination_address, record.destination_port);
    if (sent == int64_t(length))
    {
        return sent;
    }
    // A short send leaves no socket error: it is a datagram the network would not take whole.
    const int32_t code = sent < 0 ? socket.GetLastError() : qzsysnet_socket::kMessageTooLong;
    qzsysnet_ReportSocketError(code, "sendto");
    return -int64_t(code);
}

// SendTo takes one contiguous range, so head and body are joined in a local buffer first. Stopping
// at the first failure makes the index i equal to the number of datagrams already sent.
uint32_t qzsysnet_socket::SendBatch(const qzsysnet_outdatagram* datagrams, uint32_t count, int32_t& error)
{
    uint8_t joined[qzsysnet_kHeaderBytes + qzsysnet_kReceiveLimit];
    for (uint32_t i = 0; i < count; ++i)
    {
        const qzsysnet_outdatagram& datagram = datagrams[i];
        const uint32_t length = datagram.head_length + datagram.body_length;
        if (length > sizeof(joined))
        {
            error = kMessageTooLong;
            return i;
        }
        // An empty part may have a null pointer, and memcpy must not be given null even for zero
        // bytes.
        if (datagram.head_length > 0)
        {
            std::memcpy(joined, datagram.head, datagram.head_length);
        }
        if (datagram.body_length > 0)
        {
            std::memcpy(joined + datagram.head_length, datagram.body, datagram.body_length);
        }
        const int64_t sent = SendTo(joined, length, datagram.address, datagram.port);
        if (sent != int64_t(length))
        {
            error = sent < 0 ? GetLastError() : kMessageTooLong;
            return i;
        }
    }
    return count;
}

// Each round sends as many as it can, then skips the refused one. With five datagrams and the
// third refused, the first round sends 2, done moves to 3, the second round sends the last 2, and
// the result is 4.
uint32_t qzsysnet_SendDatagrams(qzsysnet_socket& socket, const qzsysnet_outdatagram* datagrams, uint32_t count)
{
    uint32_t done = 0;
    uint32_t sent = 0;
    while (done < count)
    {
        int32_t error = 0;
        const uint32_t went = socket.SendBatch(datagrams + done, count - done, error);
        sent += went;
        done += went;
        // SendBatch sets error only when it stops early, so the code is read only while datagrams
        // remain.
        if (done < count)
        {
            // One copy refused (its target gone, a buffer full) must not keep the rest from going out.
            qzsysnet_ReportSocketError(error, "sendto");
            // Without this step the next round would begin at the same refused datagram and could
            // repeat without end.
            ++done;
        }
    }
    return sent;
}
