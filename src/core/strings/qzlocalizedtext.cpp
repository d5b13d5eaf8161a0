/*
 * Keeps the process-wide list of translatable texts. Constructing an entry fills its strings and
 * adds its address to the list, destroying it takes the address out again, and the reset walks the
 * list to put default texts back. The list holds bare pointers and owns none of the entries, so an
 * entry must stay at its address while it is listed.
 */
#include "core/strings/qzlocalizedtext.h"

#include <cstring>
#include <utility>

namespace
{
uint64_t Utf16Length(const char16_t* text)
{
    uint64_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    return length;
}

// The file part of a path written with either separator; a path without one stays whole.
const char* FilePart(const char* path)
{
    const char* part = path;
    for (const char* at = path; *at != 0; ++at)
    {
        // Each separator moves part just behind it, so the last one wins: "src/ui/menu.cpp" ends
        // as "menu.cpp", and a path ending in a separator gives an empty string.
        if (*at == '\\' || *at == '/')
        {
            part = at + 1;
        }
    }
    return part;
}

void AssignText(qzstring& target, const char* text)
{
    // A null text leaves the target untouched, which in the constructor means empty.
    if (text != nullptr)
    {
        target.AssignChars(std::strlen(text), text);
    }
}

void Unregister(qzlocalizedtext* entry)
{
    qzlocalizedtext::list_type& list = qzlocalizedtext::GetList();
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list.data[i] == entry)
        {
            list.RemoveAt(i);
            return;
        }
    }
}
} // namespace

qzlocalizedtext::qzlocalizedtext(const char* sourcePath, const char* context, const char* key,
                                 const char16_t* defaultText)
{
    if (defaultText != nullptr)
    {
        m_DefaultText = qzstring::ConstructFromUtf16(Utf16Length(defaultText), defaultText);
        m_Text.Assign(m_DefaultText);
    }
    if (sourcePath != nullptr)
    {
        AssignText(m_SourceFile, FilePart(sourcePath));
    }
    AssignText(m_Context, context);
    AssignText(m_Key, key);
    GetList().PushBack(this);
}

qzlocalizedtext::qzlocalizedtext(qzlocalizedtext&& other) noexcept
    : m_Text(std::move(other.m_Text))
    , m_DefaultText(std::move(other.m_DefaultText))
    , m_SourceFile(std::move(other.m_SourceFile))
    , m_Context(std::move(other.m_Context))
    , m_Key(std::move(other.m_Key))
{
    // This entry has an address of its own and needs its own listing; other takes out only its own
    // pointer when it dies.
    GetList().PushBack(this);
}

qzlocalizedtext::~qzlocalizedtext()
{
    Unregister(this);
}

qzlocalizedtext qzlocalizedtext::ConstructMove(qzlocalizedtext& other)
{
    return qzlocalizedtext(std::move(other));
}

qzlocalizedtext::list_type& qzlocalizedtext::GetList()
{
    // Built by the first entry, so it outlives every global entry: statics die in reverse order.
    static list_type list;
    return list;
}

void qzlocalizedtext::ResetAllToDefault()
{
    for (qzlocalizedtext* entry : GetList())
    {
        if (!(entry->m_Text == entry->m_DefaultText))
        {
            entry->m_Text.Assign(entry->m_DefaultText);
        }
    }
}
