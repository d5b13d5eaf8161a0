#pragma once
#include <cstdint>

class qzstring;

// The last multiplayer join address: the four numbers of a dotted IPv4 text and the port, all 0 until the
// first join. Written by the join just before it sends, read by the host and join windows when they open;
// both run on the render thread.
namespace qzsim
{
// Stores the port and the address's numbers, read from the last one to the first: each of the last three is
// the number behind the last remaining dot (or the whole remaining text when no dot is left, which then
// stays), the first is read from what remains. Numbers are not limited to 255; no digits read as 0, a number
// beyond 32 bits as 4294967295.
void SetJoinAddress(const qzstring& address, int32_t port);

uint32_t GetJoinAddressNumber(int index); // 0 to 3 in text order; 0 outside
int32_t GetJoinPort();
} // namespace qzsim
