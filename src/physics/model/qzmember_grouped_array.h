#pragma once
#include "core/types/qzmember_array.h"

#include <cstddef>

// A fixed array of N vectors whose text writes each element in parentheses, "(x y z) "; reading fills at
// most N elements from the parenthesised groups in order and leaves the rest unchanged.
template <qzmember_codec_type T, size_t N> using qzmember_grouped_array = qzmember_array<T, N, qzmember_text::Grouped>;
