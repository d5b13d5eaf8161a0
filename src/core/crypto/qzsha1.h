#pragma once
#include <cstdint>

// SHA-1 digest (FIPS 180-1) of a byte string in one call. No shared state; any thread.
// out[0..19] receives the digest in the standard byte order; out[20] is 1 when it was computed and 0 when
// the length does not fit the 64-bit bit count. Null data hashes the empty message.
void qzsha1_Digest(uint8_t out[21], const char* data, uint64_t length);
