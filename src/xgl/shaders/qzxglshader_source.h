#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <string_view>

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

// One stage of a source file: the text from its begin marker to its end marker. Stage codes as the back ends
// number them: 1 vertex, 2 pixel, 4 compute.
struct qzxglshader_sourcesection
{
    static constexpr int32_t kStageVertex = 1;
    static constexpr int32_t kStagePixel = 2;
    static constexpr int32_t kStageCompute = 4;

    int32_t stage = kStageVertex;
    std::string_view body; // a view into the split text
};

// The stages of a source text, shared by every back end's completion: the compute section alone when its markers
// are in order; otherwise the vertex section (when its markers are in order) and then the pixel section, an empty
// main when the pixel markers are missing or out of order. False, with nothing added, when the text has no compute
// section and lacks a vertex marker.
bool qzxglshader_SplitSections(std::string_view text, qzlist<qzxglshader_sourcesection>& sections);

// The macros over the two matrices of "qz" and the multiply helper that every completed section has.
void qzxglshader_AppendMatrixMacros(qzstring_u8& text);
// The texture lookups of older GLSL named as the overloaded ones of GLSL 1.30 and later.
void qzxglshader_AppendTextureAliases(qzstring_u8& text);

// The generic vertex attributes 0 to 15 that a raw vertex body reads (bit n for qz_VertexAttrib_n), named
// directly inside main() or through the legacy names qz_Vertex … qz_TexCoord3, which also set their bits in
// legacyMask. A generic name met only before main() is the body's own declaration and does not count.
uint32_t qzxglshader_FindVertexAttributes(std::string_view body, uint32_t& legacyMask);
// The "#define" lines that alias the legacy names of legacyMask to the generic attributes.
void qzxglshader_AppendAttributeAliases(qzstring_u8& text, uint32_t legacyMask);
