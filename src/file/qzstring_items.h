#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

// Splits the text of a list property (geometry names, plain lists) into items appended to items: tab,
// line feed, carriage return and space separate plain items; "..." and (...) make one item each, without
// the marks and without nesting; an item open at the end runs to the end. Empty quoted items count.
void qzstring_SplitItems(const qzstring& text, qzlist<qzstring>& items);
