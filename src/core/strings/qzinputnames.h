#pragma once
#include <cstdint>

class qzstring;

// The model input names (control functions a component can follow), known by their name hashes so
// that a qzstringhash member can be written back as the name it was read from. Any thread.

// Appends the name whose hash this is; appends nothing for a hash that names no model input.
void qzstring_FromInputNameHash(qzstring& text, uint64_t hash);

// The fixed table, in its order.
uint32_t qzinputnames_GetCount();
const char* qzinputnames_GetName(uint32_t index); // null past the end
