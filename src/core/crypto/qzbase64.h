#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzstring_u8;

// Base64 (RFC 4648) with the standard alphabet, "=" padding and no line breaks. Any thread.
void qzbase64_Encode(qzstring_u8& out, const qzlist<uint8_t>& input);
