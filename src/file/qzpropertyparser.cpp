/*
 * A recursive descent reader: ParseFile loads the text, ParseText finds the first "<", and
 * ParseBlock reads one block and calls itself for each block nested in it. Handlers receive events
 * while the text is being read, so their work up to an error has already happened. The next
 * position comes back as the return value; a failure comes back as -1 through every open level,
 * with the error text written where it was found.
 */
#include "file/qzpropertyparser.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzpropertyfield.h"
#include "file/qzpropertyhandler.h"

#include <charconv>

namespace
{
constexpr qzstring_view kParserModule = "qzfile_properties";

bool IsLineBreak(char16_t unit)
{
    return unit == u'\n' || unit == u'\r';
}

// From the first "/" of a "//": past the end of the line and every line break after it.
uint64_t SkipComment(const char16_t* units, uint64_t length, uint64_t position)
{
    // Both loops stop at length, so a comment on a last line without a line break returns length.
    while (position < length && !IsLineBreak(units[position]))
    {
        ++position;
    }
    while (position < length && IsLineBreak(units[position]))
    {
        ++position;
    }
    return position;
}

bool IsComment(const char16_t* units, uint64_t length, uint64_t position)
{
    // The bounds test comes first, so a single "/" at the end of the text is no comment and
    // nothing past it is read.
    return position + 1 < length && units[position] == u'/' && units[position + 1] == u'/';
}

void AppendDecimal(qzstring& text, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits. It writes no
    // terminator, hence the length taken from the end pointer.
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value);
    text.AppendChars(static_cast<uint64_t>(result.ptr - digits), digits);
}

template <size_t N> void AppendLiteral(qzstring& text, const char (&literal)[N])
{
    text.AppendChars(N - 1, literal);
}

template <size_t N> void SetError(qzstring& errorText, const char (&prefix)[N], uint64_t position)
{
    errorText.Clear();
    AppendLiteral(errorText, prefix);
    AppendDecimal(errorText, position);
}
} // namespace

bool qzpropertyparser::ParseFile(const qzstring_path& path)
{
    qzstring text;
    const int64_t result = qzsysfile_ReadTextFile(path, text);
    if (result <= 0)
    {
        qzsysdebug::Debug(true, kParserModule, "(error loading '%s'=%d)\n", path, result);
        return false;
    }
    return ParseText(text, path);
}

bool qzpropertyparser::ParseText(const qzstring& text, const qzstring_path& name)
{
    if (m_Stack.IsEmpty())
    {
        qzsysdebug::Debug(true, kParserModule, "(file '%s' has no handler to read it)\n", name);
        return false;
    }
    // Called before the text is looked at, so the handler also sees a document start for text
    // without any "<".
    GetTop()->BeginDocument();
    const char16_t* units = text.GetData();
    uint64_t open = 0;
    while (open < text.GetLength() && units[open] != u'<')
    {
        ++open;
    }
    if (open == text.GetLength())
    {
        qzsysdebug::Debug(true, kParserModule, "(file '%s' is malformed. no opening '<')\n", name);
        return false;
    }
    qzstring errorText;
    m_Depth = 0;
    if (ParseBlock(text, open + 1, errorText) < 0)
    {
        qzsysdebug::Debug(true, kParserModule, "(file '%s' is malformed. error=%s)\n", name, errorText);
        return false;
    }
    return true;
}

int64_t qzpropertyparser::ParseBlock(const qzstring& text, uint64_t position, qzstring& errorText)
{
    const uint64_t start = position;
    // The first block has depth 0, so 256 nested levels pass and the next is refused before a
    // handler hears of it.
    if (m_Depth >= kMaxDepth)
    {
        SetError(errorText, "blocks nested too deeply at file position ", start);
        return -1;
    }
    const char16_t* units = text.GetData();
    const uint64_t length = text.GetLength();

    // Only three fields are ever used; further ones are counted for the message.
    qzpropertyfield fields[3];
    uint64_t fieldCount = 0;
    // Stops on "<" or ">" without consuming it, since the second loop has to act on that unit.
    // Other text outside brackets is skipped.
    while (position < length && units[position] != u'<' && units[position] != u'>')
    {
        // Tested before the bracket, so brackets and angle marks in a comment have no effect.
        // Inside a field "//" is ordinary text.
        if (IsComment(units, length, position))
        {
            position = SkipComment(units, length, position);
            continue;
        }
        if (units[position] != u'[')
        {
            ++position;
            continue;
        }
        // The field ends at the "]" that closes its "[", so values may hold balanced brackets.
        const uint64_t first = position + 1;
        uint64_t bracketDepth = 1;
        uint64_t close = first;
        for (; close < length; ++close)
        {
            if (units[close] == u'[')
            {
                ++bracketDepth;
            }
            else if (units[close] == u']' && --bracketDepth == 0)
            {
                break;
            }
        }
        if (close == length)
        {
            position = length; // an unclosed field runs to the end of the text
            break;
        }
        if (fieldCount < 3)
        {
            // For "[a[0]]" the depth goes 1, 2, 1, 0, so the field is "a[0]" with length 4.
            fields[fieldCount] = qzpropertyfield{units, first, close - first};
        }
        ++fieldCount;
        position = close + 1;
    }
    // An unclosed third field leaves the count at 2 and fails here. An unclosed fourth leaves it
    // at 3 and fails at the end for the missing ">".
    if (fieldCount != 3)
    {
        errorText.Clear();
        AppendLiteral(errorText, "wrong number of data blocks (");
        AppendDecimal(errorText, fieldCount);
        AppendLiteral(errorText, ", should be 3) at file position ");
        AppendDecimal(errorText, start);
        return -1;
    }
    if (qzpropertyhandler* top = GetTop())
    {
        top->BeginBlock(fields);
    }

    while (position < length)
    {
        const char16_t unit = units[position];
        if (unit == u'<')
        {
            ++m_Depth;
            const int64_t next = ParseBlock(text, position + 1, errorText);
            --m_Depth;
            if (next < 0)
            {
                return -1;
            }
            position = static_cast<uint64_t>(next);
        }
        else if (unit == u'>')
        {
            // Fetched again rather than kept from the block's start: a handler pushed by
            // BeginBlock or by a nested block may now be on top, and it is the one that must see
            // this end.
            qzpropertyhandler* top = GetTop();
            if (top != nullptr && top->EndBlock())
            {
                Pop();
            }
            return static_cast<int64_t>(position + 1);
        }
        else if (IsComment(units, length, position))
        {
            position = SkipComment(units, length, position);
        }
        else
        {
            ++position;
        }
    }
    // The innermost open block reaches the end of the text first, so the message gives its start
    // and not that of an outer block.
    SetError(errorText, "no closing bracket '>' found at file position ", start);
    return -1;
}

void qzpropertyparser::Push(qzpropertyhandler* handler)
{
    if (handler != nullptr)
    {
        m_Stack.PushBack(handler);
    }
}

void qzpropertyparser::Pop()
{
    if (!m_Stack.IsEmpty())
    {
        qzpropertyhandler* top = m_Stack.Back();
        // The pointer leaves the stack before the delete, so the stack never holds a deleted
        // handler.
        m_Stack.PopBack();
        delete top;
    }
}

void qzpropertyparser::DeleteHandlers()
{
    while (!m_Stack.IsEmpty())
    {
        Pop();
    }
    m_Stack.FreeAll();
}
