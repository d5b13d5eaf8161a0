#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <string_view>

// The name tests by which the scenery loader picks material set-ups and object flags from material and geometry
// names: plain, case-sensitive comparisons; a 16-bit name compares each unit with the literal's character code.
// Any thread.

// First position of the literal in the name, or -1 (also for a name shorter than the literal).
int64_t qzscenery_FindText(const qzstring_u8& name, std::string_view literal);
int64_t qzscenery_FindText(const qzstring& name, std::string_view literal);

// True when the name is exactly the literal: same length, same characters.
bool qzscenery_IsMaterialName(const qzstring_u8& name, std::string_view literal);
bool qzscenery_IsMaterialName(const qzstring& name, std::string_view literal);

// The name followed by "_water" / "__transparent", as a new 8-bit text.
qzstring_u8 qzscenery_AddWaterSuffix(const qzstring_u8& name);
qzstring_u8 qzscenery_AddTransparentSuffix(const qzstring_u8& name);
