/*
 * Loads shader text from disk and expands its include lines. Expand copies the lines it keeps and
 * passes each quoted include name to ExpandInclude, which loads that file and calls Expand on it
 * again. The depth travels as an argument, while one expansion object is shared by the whole
 * recursion to count the files. Loading alone does not expand anything.
 */
#include "xgl/qzxglshader_source.h"

#include "core/qzstring_path.h"
#include "core/qzsysdebug.h"
#include "core/qzsysfile.h"
#include "core/qzsysfile_utf8.h"
#include "core/qztype.h"
#include "file/qz2file.h"
#include "xgl/qzshader_file.h"
#include "xgl/qztexture_file.h"
#include "xgl/qzxglshader_folder.h"

#include <cstring>

namespace
{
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

void Expand(const char* data, uint64_t size, qzstring_u8& out, int depth, expansion& state);

// One include line's file, expanded at depth (the including text's depth + 1).
void ExpandInclude(const qzstring_u8& name, qzstring_u8& out, int depth, expansion& state)
{
    qzstring_u8 path = qzxglshader_folder::Get();
    path.Append(name);
    // The outer text has depth 0 and its includes depth 1, so depth 16 is still read and 17 is
    // refused.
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
            state.refused = true;
        }
        return;
    }
    // Counted before loading, so missing files use up the limit too. The 256th include is tried,
    // the 257th refused.
    ++state.includes;
    qzstring_u8 included;
    if (!qzxglshader_LoadSource(path, true, included))
    {
        qzsysdebug::Debug(true, "qzxglshader", "(error load shader include '%s')\n", path);
        return;
    }
    // The included string must live until this returns, because Expand reads its bytes through a
    // pointer.
    Expand(included.GetData(), included.GetLength(), out, depth, state);
}

void Expand(const char* data, uint64_t size, qzstring_u8& out, int depth, expansion& state)
{
    static constexpr char kInclude[] = "#include ";
    // Nine characters, including the space: a line with the quote directly after the word is
    // copied as ordinary text.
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
        // Only a comment that starts the line is dropped; one behind code is copied with it.
        if (size - p >= 2 && data[p] == '/' && data[p + 1] == '/')
        {
            p = lineEnd;
            continue;
        }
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
            // An include line without two quotes is dropped without a message.
            if (close != nullptr)
            {
                ExpandInclude(qzstring_u8::ConstructFromChars(uint64_t(close - open - 1), open + 1), out, depth + 1,
                              state);
            }
            p = lineEnd;
            continue;
        }
        // The line end is rewritten as one line feed, even if the last line had none: "
        // a\r\n\r\n// b\r\nc" becomes "a\nc\n".
        out.AppendChars(lineEnd - p, data + p);
        out.AppendChars(1, "\n");
        p = lineEnd;
    }
}
} // namespace

bool qzxglshader_LoadSource(const qzstring_u8& path, bool include, qzstring_u8& text)
{
    text = qzstring_u8();
    const qzstring_path given = qzstring_path::ConstructFromBytes(path);
    const qzstring_path propertyPath = qzstring_ReplaceExtension(given, include ? "tsm" : "tsd");
    // A missing or empty property file falls through to the text form. Once it holds bytes, a
    // failed read ends the load and the text form is not tried.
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
    if (qzsysfile_ReadFile(textPath, bytes) > 0 &&
        qzsysfile_DecodeUtf8(bytes.data, bytes.data + bytes.count, text) != 0)
    {
        qzsysdebug::Debug(true, "qzxglshader", "(shader source '%s' is not valid UTF-8)\n", textPath);
        // Drops whatever was decoded before the error, so that the length test below reports
        // failure.
        text = qzstring_u8();
    }
    return text.GetLength() != 0;
}

void qzxglshader_ExpandIncludes(const qzstring_u8& text, qzstring_u8& out)
{
    // A new count for each call, so the include limit applies to one outer text. The parameters
    // text and out must be different strings, since text is read while out grows.
    expansion state;
    Expand(text.GetData(), text.GetLength(), out, 0, state);
}
