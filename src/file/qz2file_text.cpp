// The text form of property files: the writer and the tolerant reader.
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile_utf8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"

namespace
{
constexpr char16_t kLineFeed = u'\n';

void AppendSpaces(qzstring& text, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        text.AppendChar(u' ');
    }
}

// Each byte becomes one unit. The cast through unsigned char keeps bytes above 127 positive, so
// 0xE9 becomes unit 0x00E9; with a signed char it would turn into 0xFFE9.
void AppendTextBytes(qzstring& text, const char* bytes, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i)
    {
        text.AppendChar(char16_t(static_cast<unsigned char>(bytes[i])));
    }
}

template <size_t N> void AppendTextLiteral(qzstring& text, const char (&literal)[N])
{
    AppendTextBytes(text, literal, N - 1);
}

// Digits come out lowest first and are appended backwards: 120 is stored as "0", "2", "1" and
// written as "120". The do loop runs at least once, so 0 gives "0". The largest 64-bit value has
// 20 digits, which the buffer holds.
void AppendTextDecimal(qzstring& text, uint64_t value)
{
    char digits[24];
    int count = 0;
    do
    {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
    {
        text.AppendChar(char16_t(digits[--count]));
    }
}

void WriteTextMembers(qzstring& text, const qztype& type, void* object, uint32_t indent);

// A plain member takes one line, such as "<[int][size][5]>". A record or sequence leaves the third
// field empty and puts its content on the following lines, indented, before a closing ">" of its
// own.
void WriteTextMember(qzstring& text, const qzmemberbase& member, void* object, uint32_t indent)
{
    const bool composite = member.IsComposite();
    const bool sequence = member.IsList() || member.IsArray();
    // A single record without an address is left out altogether, so the reader finds no block for
    // it and leaves that member as it was. Sequences pass this test, since their elements are
    // looked up one at a time below.
    if (member.IsNotSaved() || (composite && !sequence && member.GetAddress(object) == nullptr))
    {
        return;
    }
    AppendSpaces(text, indent);
    AppendTextLiteral(text, "<[");
    const qzstring_u8 typeName = member.GetTypeName();
    AppendTextBytes(text, typeName.GetData(), typeName.GetLength());
    AppendTextLiteral(text, "][");
    AppendTextBytes(text, member.GetName().GetText(), member.GetName().GetLength());
    AppendTextLiteral(text, "][");
    if (!composite)
    {
        const uint64_t valueStart = text.GetLength();
        member.ToText(text, object);
        qz2file::WarnUnreadableValue(member, text, valueStart);
        AppendTextLiteral(text, "]>\n");
        return;
    }
    AppendTextLiteral(text, "]\n");
    const qztype* valueType = member.GetValueType();
    if (!sequence)
    {
        if (valueType != nullptr)
        {
            WriteTextMembers(text, *valueType, member.GetAddress(object), indent + 4);
        }
    }
    else
    {
        const uint64_t count = member.GetCount(object);
        for (uint64_t n = 0; n < count; ++n)
        {
            AppendSpaces(text, indent + 4);
            AppendTextLiteral(text, "<[");
            if (valueType != nullptr)
            {
                AppendTextBytes(text, valueType->GetName().GetText(), valueType->GetName().GetLength());
            }
            // The third field holds the element's index, but ParseElements steps over it and takes
            // the children in the order of the text.
            AppendTextLiteral(text, "][element][");
            AppendTextDecimal(text, n);
            AppendTextLiteral(text, "]\n");
            void* element = member.GetElementAddress(object, n);
            // An element without an address still gets its empty block, which keeps one block per
            // index.
            if (valueType != nullptr && element != nullptr)
            {
                WriteTextMembers(text, *valueType, element, indent + 8);
            }
            AppendSpaces(text, indent + 4);
            AppendTextLiteral(text, ">\n");
        }
    }
    AppendSpaces(text, indent);
    AppendTextLiteral(text, ">\n");
}

// Bases first (each with its own bases first), then the class's own members in registration order.
void WriteTextMembers(qzstring& text, const qztype& type, void* object, uint32_t indent)
{
    for (const qztype* base : type.GetBases())
    {
        WriteTextMembers(text, *base, object, indent);
    }
    for (const qzmemberbase* member : type.GetMembers())
    {
        WriteTextMember(text, *member, object, indent);
    }
}

// Parses the decoded, normalised text in place. Positions are unit indices; every search is bounded by
// the text's length, and a missing mark answers the length, which ends every open content.
class text_reader
{
public:
    // The reader keeps a pointer to the text's units and a reference to the path, so both must
    // outlive it and the text must not change while it reads.
    text_reader(const qzstring& text, const qzstring_path& path)
        : m_Units(text.GetData())
        , m_Length(text.GetLength())
        , m_Path(path)
    {
    }

    // False when the text ends inside a block (a cut file): what was read stays, but the caller must not take it
    // for the whole file.
    bool ReadFile(const qztyped_pointer& target)
    {
        // The file block's three fields, then the first block inside it.
        uint64_t position = 0;
        for (int field = 0; field < 3; ++field)
        {
            // For "<[file][][]" the three rounds end just after the last "]". Once a mark is
            // missing, position becomes the length and stays there, so no round needs a check of
            // its own.
            position = SkipField(Find(position, u'['));
        }
        const uint64_t objectBlock = Find(position, u'<');
        if (objectBlock >= m_Length)
        {
            // A file block without an object block is complete once it closes.
            return position < m_Length && Find(position, u'>') < m_Length;
        }
        // The object block's own fields are not read: the caller's class is the one filled.
        position = objectBlock;
        for (int field = 0; field < 3; ++field)
        {
            // Starting from the "<" and adding 1 each round leaves position on the third "]"
            // itself, not after it, which is why the content begins at position + 1.
            position = Find(position + 1, u']');
        }
        if (position >= m_Length)
        {
            return false;
        }
        // An unclosed block anywhere below runs the reading to the end of the text; the file block closes after.
        const uint64_t objectEnd = ParseContent(position + 1, *target.type, target.object, 0);
        return objectEnd < m_Length && Find(objectEnd, u'>') < m_Length;
    }

private:
    // A start beyond the length is allowed and answers the length, so callers may add 1 to a
    // missing mark without a test.
    uint64_t Find(uint64_t from, char16_t unit) const
    {
        for (uint64_t i = from; i < m_Length; ++i)
        {
            if (m_Units[i] == unit)
            {
                return i;
            }
        }
        return m_Length;
    }

    // From a "[" (or the end): the position after its "]".
    uint64_t SkipField(uint64_t open) const
    {
        const uint64_t close = open < m_Length ? Find(open + 1, u']') : m_Length;
        return close < m_Length ? close + 1 : m_Length;
    }

    bool IsComment(uint64_t position) const
    {
        return m_Units[position] == u'/' && position + 1 < m_Length && m_Units[position + 1] == u'/';
    }

    // To the next line feed and over every consecutive line feed.
    uint64_t SkipComment(uint64_t position) const
    {
        position = Find(position, kLineFeed);
        while (position < m_Length && m_Units[position] == kLineFeed)
        {
            ++position;
        }
        return position;
    }

    qzstring Slice(uint64_t first, uint64_t end) const
    {
        return qzstring::ConstructFromUtf16(end - first, m_Units + first);
    }

    // The content of an object up to its closing ">"; answers the position after it.
    uint64_t ParseContent(uint64_t position, const qztype& type, void* object, uint32_t depth)
    {
        // Every branch moves position forward, so the loop ends on any input. Units that open
        // nothing, such as blanks, line feeds or stray letters, are passed one at a time.
        while (position < m_Length)
        {
            const char16_t unit = m_Units[position];
            if (unit == u'<')
            {
                position = ParseMemberBlock(position, type, object, depth);
            }
            else if (unit == u'>')
            {
                return position + 1;
            }
            else if (unit == u'[')
            {
                position = ParseCompactPair(position, type, object);
            }
            else if (IsComment(position))
            {
                position = SkipComment(position);
            }
            else
            {
                ++position;
            }
        }
        return m_Length;
    }

    // Finds the marks of one block, looks the member up by the hash of its name and either stores
    // the value or descends. For "<[int][size][5]>" with "<" at 0, nameOpen is 6, nameClose 11,
    // valueOpen 12 and valueClose 14, so the name is 4 units long, the value is the unit at 13 and
    // the answer is 16. The type field is stepped over and not compared with the member's type.
    uint64_t ParseMemberBlock(uint64_t open, const qztype& type, void* object, uint32_t depth)
    {
        const uint64_t typeOpen = Find(open, u'[');
        const uint64_t nameOpen = Find(SkipField(typeOpen), u'[');
        const uint64_t nameClose = nameOpen < m_Length ? Find(nameOpen + 1, u']') : m_Length;
        const uint64_t valueOpen = nameClose < m_Length ? Find(nameClose + 1, u'[') : m_Length;
        const uint64_t valueClose = valueOpen < m_Length ? Find(valueOpen + 1, u']') : m_Length;
        // A missing mark carries through each later search, so testing the last one covers them
        // all.
        if (valueClose >= m_Length)
        {
            return m_Length;
        }
        const char16_t* name = m_Units + nameOpen + 1;
        const uint64_t nameLength = nameClose - nameOpen - 1;
        const uint64_t hash = qzstringhash::FromUtf16(name, nameLength).value;
        const qzmemberbase* member = type.FindPropertyByHash(hash);
        if (member == nullptr)
        {
            qzsysdebug::Debug(false, "qzfile_properties",
                              "WARNING:  property '%s' is not a member of type '%s'  hash=%u.\n",
                              Slice(nameOpen + 1, nameClose), type.GetName(), hash);
            // The unknown member may hold blocks of its own; SkipRest passes them too, so the
            // siblings behind it are still read.
            return SkipRest(valueClose + 1);
        }
        if (!member->IsComposite())
        {
            if (!member->IsLink())
            {
                member->FromText(object, Slice(valueOpen + 1, valueClose));
            }
            const uint64_t close = Find(valueClose + 1, u'>');
            return close < m_Length ? close + 1 : m_Length;
        }
        const qztype* valueType = member->GetValueType();
        // A missing value type and a refused level both drop the block's content but keep the
        // reading aligned on the next sibling. EnterLevel is asked before each descent, with
        // m_DepthWarned carried along for the whole file.
        if (valueType == nullptr || !qz2file::EnterLevel(depth + 1, m_DepthWarned, m_Path))
        {
            return SkipRest(valueClose + 1);
        }
        if (member->IsList() || member->IsArray())
        {
            return ParseElements(valueClose + 1, *member, *valueType, object, depth + 1);
        }
        void* record = member->GetAddress(object);
        if (record == nullptr)
        {
            return SkipRest(valueClose + 1);
        }
        return ParseContent(valueClose + 1, *valueType, record, depth + 1);
    }

    // The children of a list or array of records: one element each, lists emptied first, surplus
    // children of an array skipped.
    uint64_t ParseElements(uint64_t position, const qzmemberbase& member, const qztype& elementType, void* object,
                           uint32_t depth)
    {
        if (member.IsList())
        {
            // Emptying makes the text replace the old elements instead of adding to them. A list
            // that has no block in the text never gets here and keeps its elements.
            member.Clear(object);
        }
        uint64_t index = 0;
        while (position < m_Length)
        {
            const char16_t unit = m_Units[position];
            if (unit == u'<')
            {
                uint64_t fieldsEnd = position;
                for (int field = 0; field < 3 && fieldsEnd < m_Length; ++field)
                {
                    fieldsEnd = Find(fieldsEnd + 1, u']');
                }
                if (fieldsEnd >= m_Length)
                {
                    return m_Length;
                }
                // A null element means that this child has no place to go; its block is skipped
                // and the loop goes on to the sequence's own ">".
                void* element = qz2file::NextElement(member, object, index);
                position = element != nullptr ? ParseContent(fieldsEnd + 1, elementType, element, depth)
                                              : SkipRest(fieldsEnd + 1);
            }
            else if (unit == u'>')
            {
                return position + 1;
            }
            else if (IsComment(position))
            {
                position = SkipComment(position);
            }
            else
            {
                ++position;
            }
        }
        return m_Length;
    }

    // Reads the short form "[name][value]", which has no "<" and no type field. For "[size][5]"
    // with the first "[" at 0, nameClose is 5, valueOpen 6, valueClose 8 and the answer 9.
    uint64_t ParseCompactPair(uint64_t open, const qztype& type, void* object)
    {
        const uint64_t nameClose = Find(open + 1, u']');
        const uint64_t valueOpen = nameClose < m_Length ? Find(nameClose + 1, u'[') : m_Length;
        const uint64_t valueClose = valueOpen < m_Length ? Find(valueOpen + 1, u']') : m_Length;
        if (nameClose >= m_Length)
        {
            return m_Length;
        }
        const uint64_t hash = qzstringhash::FromUtf16(m_Units + open + 1, nameClose - open - 1).value;
        const qzmemberbase* member = type.FindPropertyByHash(hash);
        if (member == nullptr)
        {
            qzsysdebug::Debug(false, "qzfile_properties", "WARNING:  property '%s' is not a member of type '%s'.\n",
                              Slice(open + 1, nameClose), type.GetName());
        }
        if (valueClose >= m_Length)
        {
            return m_Length;
        }
        // Records and sequences cannot be given in this form; like links and unknown names, their
        // pair is passed without effect.
        if (member != nullptr && !member->IsComposite() && !member->IsLink())
        {
            member->FromText(object, Slice(valueOpen + 1, valueClose));
        }
        return valueClose + 1;
    }

    // The rest of a block whose fields were read: up to its ">", nested blocks skipped whole. Counted
    // rather than recursive, so any nesting is skipped in constant stack.
    uint64_t SkipRest(uint64_t position) const
    {
        // Counts the nested blocks still open. In "<[a][b][c]>>" the "<" raises it to 1, the first
        // ">" lowers it to 0 and the second one ends the skipped block.
        uint64_t nesting = 0;
        while (position < m_Length)
        {
            const char16_t unit = m_Units[position];
            if (unit == u'>')
            {
                if (nesting == 0)
                {
                    return position + 1;
                }
                --nesting;
                ++position;
            }
            else if (unit == u'<')
            {
                ++nesting;
                ++position;
            }
            else if (nesting > 0 && unit == u'[')
            {
                // Jumping over a nested field as a whole keeps a "<" or ">" inside a value, as in
                // "[a>b]", out of the count.
                position = SkipField(position);
            }
            else if (nesting > 0 && IsComment(position))
            {
                position = Find(position, kLineFeed);
            }
            else
            {
                ++position;
            }
        }
        return m_Length;
    }

    const char16_t* m_Units = nullptr;
    uint64_t m_Length = 0; // units
    const qzstring_path& m_Path;
    bool m_DepthWarned = false; // one warning per file
};

// Carriage returns become line feeds and tabs blanks; then every line whose first visible units are "//"
// is blanked up to its line feed, also inside a field that spans lines.
void Normalise(qzstring& text)
{
    // Edited in place without changing the length. This pass has to come first, since the second
    // one knows only line feeds and blanks; a "\r\n" pair simply becomes two line feeds.
    char16_t* units = text.GetData();
    const uint64_t length = text.GetLength();
    for (uint64_t i = 0; i < length; ++i)
    {
        if (units[i] == u'\r')
        {
            units[i] = kLineFeed;
        }
        else if (units[i] == u'\t')
        {
            units[i] = u' ';
        }
    }
    uint64_t i = 0;
    while (i + 1 < length)
    {
        // Each round handles one line: leading blanks and empty lines are passed, the first
        // visible units decide, and the rest of the line is blanked or left. A "//" further along
        // a line is not touched.
        while (i < length && (units[i] == kLineFeed || units[i] == u' '))
        {
            ++i;
        }
        const bool comment = i + 1 < length && units[i] == u'/' && units[i + 1] == u'/';
        while (i < length && units[i] != kLineFeed)
        {
            if (comment)
            {
                units[i] = u' ';
            }
            ++i;
        }
    }
}
} // namespace

// The frame is the one ReadFile expects: a file block with three fields, then one object block
// with three fields. With a null object both blocks are still written, just without members.
void qz2file::WriteText(qzstring& text, const qztyped_pointer& target)
{
    if (target.type == nullptr)
    {
        return;
    }
    AppendTextLiteral(text, "<[file][][]\n    <[");
    AppendTextBytes(text, target.type->GetName().GetText(), target.type->GetName().GetLength());
    AppendTextLiteral(text, "][][]\n");
    if (target.object != nullptr)
    {
        WriteTextMembers(text, *target.type, target.object, 8);
    }
    AppendTextLiteral(text, "    >\n>\n");
}

bool qz2file::ReadText(const uint8_t* data, uint64_t size, const qztyped_pointer& target) const
{
    // Nothing to fill or nothing to read counts as success; false is kept for a text that was read
    // and found cut off.
    if (target.type == nullptr || target.object == nullptr || data == nullptr)
    {
        return true;
    }
    qzstring text;
    qzsysfile_DecodeText(data, data + size, text);
    Normalise(text);
    text_reader reader(text, m_Path);
    if (!reader.ReadFile(target))
    {
        qzsysdebug::Debug(true, "qzfile_properties", "(file '%s' is damaged: it ends inside a block)\n", m_Path);
        return false;
    }
    return true;
}

// Values are written without escaping and the reader ends a value at its first "]", so "a]b" would
// come back as "a". The text is not changed, and one warning is given however many such marks the
// value has.
void qz2file::WarnUnreadableValue(const qzmemberbase& member, const qzstring& text, uint64_t valueStart)
{
    // Said rather than lost silently.
    for (uint64_t i = valueStart; i < text.GetLength(); ++i)
    {
        if (text[i] == u']')
        {
            qzsysdebug::Debug(false, "qzfile_properties",
                              "WARNING:  value of property '%s' contains ']' and will not read back whole\n",
                              member.GetName());
            return;
        }
    }
}
