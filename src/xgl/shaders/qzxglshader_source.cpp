/*
 * Loads shader text and prepares it for the GLSL compiler. Source comes from a property file or a
 * plain text file, and include lines are replaced recursively by the files they name, with one
 * expansion state limiting the whole recursion. Stage sections are found by their comment markers,
 * so splitting has to come before expansion, which drops lines that start with a comment. The
 * remaining functions append macros that map older names to current ones; the mask from the
 * attribute search selects which attribute aliases are written.
 */
#include "xgl/shaders/qzxglshader_source.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/sys/qzsysfile_utf8.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "xgl/shaders/qzshader_file.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/textures/qztexture_file.h"

#include <cstdio>
#include <cstring>

namespace
{
// A NUL counts as a line end because Expand stops at the first one, even when size reaches
// further.
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// What one expansion has used up: include files read so far, and whether the limit was logged.
struct expansion
{
    int includes = 0;
    bool refused = false;
};

// Declared ahead because ExpandInclude and Expand call each other.
void Expand(const char* data, uint64_t size, qzstring_u8& out, int depth, expansion& state);

// One include line's file, expanded at depth (the including text's depth + 1).
void ExpandInclude(const qzstring_u8& name, qzstring_u8& out, int depth, expansion& state)
{
    qzstring_u8 path = qzxglshader_folder::Get();
    path.Append(name);
    // The top text has depth 0 and the files it includes depth 1, so a file that includes itself
    // ends here instead of recursing without end.
    if (depth > qzxglshader_kMaxIncludeDepth)
    {
        qzsysdebug::Debug(true, "qzxglshader", "(shader include nesting too deep '%s')\n", path);
        return;
    }
    // Two includes of a file that includes itself twice would otherwise read 2^16 files, three 3^16.
    if (state.includes >= qzxglshader_kMaxIncludes)
    {
        if (!state.refused)
        {
            qzsysdebug::Debug(true, "qzxglshader", "(too many shader includes at '%s')\n", path);
            // Remembered for the whole expansion, so the message appears once however many more
            // includes reach the limit.
            state.refused = true;
        }
        return;
    }
    // Counted before loading, so a file that fails to load uses up part of the limit too.
    ++state.includes;
    qzstring_u8 included;
    if (!qzxglshader_LoadSource(path, true, included))
    {
        // A failed include adds nothing to the output, and the including text carries on with its
        // next line.
        qzsysdebug::Debug(true, "qzxglshader", "(error load shader include '%s')\n", path);
        return;
    }
    Expand(included.GetData(), included.GetLength(), out, depth, state);
}

// Appends the text line by line without leading spaces, blank lines and lines that start with //,
// ending each kept line with a single newline. For example, "  a\r\n\r\n// b\nc" becomes "a\nc\n".
// A comment after code on the same line is kept.
void Expand(const char* data, uint64_t size, qzstring_u8& out, int depth, expansion& state)
{
    static constexpr char kInclude[] = "#include ";
    // The terminating NUL is left out, which gives 9 characters including the space.
    static constexpr uint64_t kIncludeLength = sizeof(kInclude) - 1;
    uint64_t p = 0;
    while (p < size && data[p] != '\0')
    {
        // Tabs are not skipped: a tab-led line is copied as it is, include or not.
        while (p < size && (data[p] == ' ' || data[p] == '\r' || data[p] == '\n'))
        {
            ++p;
        }
        if (p >= size || data[p] == '\0')
        {
            break;
        }
        uint64_t lineEnd = p;
        while (lineEnd < size && !IsLineEnd(data[lineEnd]))
        {
            ++lineEnd;
        }
        if (size - p >= 2 && data[p] == '/' && data[p + 1] == '/')
        {
            p = lineEnd;
            continue;
        }
        // The size test keeps memcmp inside the text. The matched word holds no line end, so
        // lineEnd is at least p + 9 and the length passed to memchr below cannot wrap around.
        if (size - p >= kIncludeLength && std::memcmp(data + p, kInclude, kIncludeLength) == 0)
        {
            // The name is looked for on the include line only, so a line without quotes cannot take its name
            // (and the lines up to it) from further down.
            const char* open =
                static_cast<const char*>(std::memchr(data + p + kIncludeLength, '"', lineEnd - (p + kIncludeLength)));
            const char* close =
                open != nullptr
                    ? static_cast<const char*>(std::memchr(open + 1, '"', uint64_t(data + lineEnd - open - 1)))
                    : nullptr;
            // An include line without two double quotes is dropped without a message.
            if (close != nullptr)
            {
                ExpandInclude(qzstring_u8::ConstructFromChars(uint64_t(close - open - 1), open + 1), out, depth + 1,
                              state);
            }
            p = lineEnd;
            continue;
        }
        out.AppendChars(lineEnd - p, data + p);
        out.AppendChars(1, "\n");
        // Leaves p on the line end, which the skipping loop passes over in the next round.
        p = lineEnd;
    }
}

bool SourceIsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first occurrence of name as a whole identifier, so that qz_Vertex is not found inside qz_VertexAttrib_00;
// npos when absent.
size_t SourceFindName(std::string_view text, std::string_view name)
{
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1))
    {
        const size_t after = at + name.size();
        // The start and the end of the text count as boundaries; a rejected match moves the search
        // on by one character.
        if ((at == 0 || !SourceIsNameCharacter(text[at - 1])) &&
            (after == text.size() || !SourceIsNameCharacter(text[after])))
        {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

// The extension in path is replaced, so it does not decide which form is read: a property file
// (tsm for an include, tsd otherwise) comes before plain text (tsi or tsh). A property file that
// has content but fails to load ends the call; the text file is not tried then.
bool qzxglshader_LoadSource(const qzstring_u8& path, bool include, qzstring_u8& text)
{
    // Cleared first, so that a failing return leaves none of the caller's earlier text behind.
    text = qzstring_u8();
    const qzstring_path given = qzstring_path::ConstructFromBytes(path);
    const qzstring_path propertyPath = qzstring_ReplaceExtension(given, include ? "tsm" : "tsd");
    if (qzsysfile_GetFileSize(propertyPath) > 0)
    {
        qzshader_file file;
        qz2file loader;
        if (!loader.LoadFile(propertyPath, qztyped_pointer{&qztype::Get<qzshader_file>(), &file}))
        {
            return false;
        }
        text = file.shader_source;
        return true;
    }
    const qzstring_path textPath = qzstring_ReplaceExtension(given, include ? "tsi" : "tsh");
    if (!qzsysfile_PathExists(textPath))
    {
        qzsysdebug::Debug(true, "qzxglshader", "(failed to load shader '%s': shader file not found)\n", path);
        return false;
    }
    qzlist<uint8_t> bytes;
    // Decoding runs only when something was read, and a nonzero result means failure. An empty
    // file skips the message and fails at the return below.
    if (qzsysfile_ReadFile(textPath, bytes) > 0 &&
        qzsysfile_DecodeUtf8(bytes.data, bytes.data + bytes.count, text) != 0)
    {
        qzsysdebug::Debug(true, "qzxglshader", "(shader source '%s' is not valid UTF-8)\n", textPath);
        text = qzstring_u8();
    }
    return text.GetLength() != 0;
}

void qzxglshader_ExpandIncludes(const qzstring_u8& text, qzstring_u8& out)
{
    // Each call starts with fresh limits; the output is appended to, not cleared.
    expansion state;
    Expand(text.GetData(), text.GetLength(), out, 0, state);
}

// A section runs from its begin marker, included, up to its end marker, excluded. Without a
// complete compute pair, both vertex markers must be present or nothing is added and the result is
// false.
bool qzxglshader_SplitSections(std::string_view text, qzlist<qzxglshader_sourcesection>& sections)
{
    constexpr size_t npos = std::string_view::npos;
    const size_t vertexBegin = text.find("// vertex shader - begin");
    const size_t vertexEnd = text.find("// vertex shader - end");
    const size_t pixelBegin = text.find("// pixel shader - begin");
    const size_t pixelEnd = text.find("// pixel shader - end");
    const size_t computeBegin = text.find("// compute shader - begin");
    const size_t computeEnd = text.find("// compute shader - end");
    // A complete compute pair wins: vertex and pixel markers in the same text are then ignored.
    if (computeBegin != npos && computeEnd != npos && computeBegin < computeEnd)
    {
        sections.PushBack(
            {qzxglshader_sourcesection::kStageCompute, text.substr(computeBegin, computeEnd - computeBegin)});
        return true;
    }
    if (vertexBegin == npos || vertexEnd == npos)
    {
        return false;
    }
    // A vertex end before its begin leaves the program without a vertex stage; the back end decides.
    if (vertexBegin < vertexEnd)
    {
        sections.PushBack({qzxglshader_sourcesection::kStageVertex, text.substr(vertexBegin, vertexEnd - vertexBegin)});
    }
    const bool pixel = pixelBegin != npos && pixelEnd != npos && pixelBegin < pixelEnd;
    // A pixel section is added even without a usable marker pair; an empty main then takes its
    // place.
    sections.PushBack({qzxglshader_sourcesection::kStagePixel,
                       pixel ? text.substr(pixelBegin, pixelEnd - pixelBegin) : std::string_view("void main() {}\n")});
    return true;
}

void qzxglshader_AppendMatrixMacros(qzstring_u8& text)
{
    // The continuation lines line up under the first argument.
    const char* const indent = "                                          ";
    // GLSL fills a mat3 column by column, so listing the x components of all three columns first
    // turns row 0 into the first column, which gives the transpose. The backslashes hold the three
    // rows together as one define.
    text.AppendChars(UINT64_MAX,
                     "#define qz_ModelviewMatrix3  mat3( qz_ModelviewMatrix )\n"
                     "#define qz_ModelviewMatrixZ  vec3( qz_ModelviewMatrix[2].x, qz_ModelviewMatrix[2].y, "
                     "qz_ModelviewMatrix[2].z )\n"
                     "#define qz_ModelviewMatrixTranspose3 mat3(qz_ModelviewMatrix[0].x, qz_ModelviewMatrix[1].x, "
                     "qz_ModelviewMatrix[2].x, \\\n");
    text.AppendChars(UINT64_MAX, indent);
    text.AppendChars(UINT64_MAX, "qz_ModelviewMatrix[0].y, qz_ModelviewMatrix[1].y, qz_ModelviewMatrix[2].y, \\\n");
    text.AppendChars(UINT64_MAX, indent);
    text.AppendChars(UINT64_MAX, "qz_ModelviewMatrix[0].z, qz_ModelviewMatrix[1].z, qz_ModelviewMatrix[2].z)\n"
                                 "#define mul(a,b)  ( a * b )\n");
}

// The texture function is overloaded on the sampler type, so the five plain lookup names can share
// it.
void qzxglshader_AppendTextureAliases(qzstring_u8& text)
{
    text.AppendChars(UINT64_MAX, "#define texture1D texture\n"
                                 "#define texture2D texture\n"
                                 "#define texture3D texture\n"
                                 "#define texture2DArray texture\n"
                                 "#define textureCube texture\n"
                                 "#define textureCubeLod textureLod\n"
                                 "#define texture2DOffset textureOffset\n"
                                 "#define texture2DArrayGrad textureGrad\n"
                                 "#define texelFetch1D texelFetch\n"
                                 "#define texelFetch2D texelFetch\n");
}

// Bit n stands for attribute n in both masks. A legacy name counts anywhere in the body, a generic
// one when its first whole occurrence lies after "main()", or anywhere if that text is absent.
// With qz_Vertex and qz_TexCoord0 present, legacyMask is 0x11; qz_VertexAttrib_07 first appearing
// inside main makes the result 0x91.
uint32_t qzxglshader_FindVertexAttributes(std::string_view body, uint32_t& legacyMask)
{
    static constexpr std::string_view kLegacy[8] = {"qz_Vertex",    "qz_Normal",    "qz_Color",     "qz_Weights",
                                                    "qz_TexCoord0", "qz_TexCoord1", "qz_TexCoord2", "qz_TexCoord3"};
    legacyMask = 0;
    for (uint32_t n = 0; n < 8; ++n)
    {
        if (SourceFindName(body, kLegacy[n]) != std::string_view::npos)
        {
            legacyMask |= 1u << n;
        }
    }
    uint32_t used = legacyMask;
    const size_t mainAt = body.find("main()");
    for (uint32_t n = 0; n < 16; ++n)
    {
        char generic[32]; // room for any unsigned, which is all the compiler knows of n
        // Two digits with a leading zero, as in qz_VertexAttrib_07, to match the names the aliases
        // expand to.
        std::snprintf(generic, sizeof(generic), "qz_VertexAttrib_%02u", n);
        const size_t genericAt = SourceFindName(body, generic);
        if (genericAt != std::string_view::npos && (mainAt == std::string_view::npos || genericAt > mainAt))
        {
            used |= 1u << n;
        }
    }
    return used;
}

// Takes the legacy mask, not the combined result: 0x11 writes the aliases of qz_Vertex and
// qz_TexCoord0 alone. Bits above 7 have no alias and are ignored.
void qzxglshader_AppendAttributeAliases(qzstring_u8& text, uint32_t legacyMask)
{
    static constexpr const char* kAliases[8] = {
        "#define qz_Vertex     qz_VertexAttrib_00\n", "#define qz_Normal     qz_VertexAttrib_01.xyz\n",
        "#define qz_Color      qz_VertexAttrib_02\n", "#define qz_Weights    qz_VertexAttrib_03\n",
        "#define qz_TexCoord0  qz_VertexAttrib_04\n", "#define qz_TexCoord1  qz_VertexAttrib_05\n",
        "#define qz_TexCoord2  qz_VertexAttrib_06\n", "#define qz_TexCoord3  qz_VertexAttrib_07\n"};
    for (uint32_t n = 0; n < 8; ++n)
    {
        if ((legacyMask & (1u << n)) != 0)
        {
            text.AppendChars(UINT64_MAX, kAliases[n]);
        }
    }
}
