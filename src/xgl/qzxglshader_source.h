#pragma once
#include "core/qzstring_u8.h"

// Shader source files of the OpenGL back end: a source ".tsh" or include ".tsi" in text form, or ".tsd" / ".tsm" in
// property form (a qzshader_file), found in the shader folder; and the expansion of their include lines. Messages
// go to "qzxglshader". Any thread; includes are looked for in qzxglshader_folder.

// The source at path, its extension replaced: the property form when that file holds bytes, else the text form
// (strict UTF-8, a byte-order mark skipped). False for a missing file (logged), a failed property read, malformed
// UTF-8 or an empty text; text is then empty, or as far as a failed property read got.
bool qzxglshader_LoadSource(const qzstring_u8& path, bool include, qzstring_u8& text);

// Appends the text to out with every line stripped of leading spaces, comment lines and blank lines dropped, and
// each "#include "name"" line replaced by the expansion of the include file shader folder + name. Every line out
// ends in one line feed. A missing include is logged and left out; so is one nested deeper than kMaxIncludeDepth,
// and every include after the first kMaxIncludes files of one expansion (logged once).
void qzxglshader_ExpandIncludes(const qzstring_u8& text, qzstring_u8& out);

// Nested includes beyond this depth are refused, so a file that includes itself cannot exhaust the stack.
inline constexpr int qzxglshader_kMaxIncludeDepth = 16;
// Include files one expansion reads at most, so that files including each other twice or more cannot take hours;
// the program's shaders read 6 at most.
inline constexpr int qzxglshader_kMaxIncludes = 256;
