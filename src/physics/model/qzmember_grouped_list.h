#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qzmember_list.h"

// A growable list of vectors whose text writes each element in parentheses, "(x y z r) ", the form of a
// model's contact points; read back one element per parenthesised group, incomplete groups dropped.
template <qzmember_codec_type T, uint64_t Step = qzlist_kDefaultStep<T>>
using qzmember_grouped_list = qzmember_list<T, Step, qzmember_text::Grouped>;
