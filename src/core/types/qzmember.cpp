/*
 * Stores where a member's value lives and turns that into an address, and supplies text helpers
 * for the member kinds. Each constructor fills one field of the m_Place union and records the form
 * beside it. GetAddress reads the field that the form names, so the two must always agree.
 */
#include "core/types/qzmember.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

#include <cstring>

qzmember::qzmember(const qzstring_view& name, uint32_t flags, int32_t offset)
    : qzmemberbase(name, flags)
    , m_Form(Form::Offset)
{
    m_Place.offset = offset;
}

qzmember::qzmember(const qzstring_view& name, uint32_t flags, void* address)
    : qzmemberbase(name, flags)
    , m_Form(Form::Static)
{
    m_Place.address = address;
}

qzmember::qzmember(const qzstring_view& name, uint32_t flags, Form callbackForm, Callback function, Callback setter)
    : qzmemberbase(name, flags)
    , m_Setter(setter)
    , m_Form(callbackForm)
{
    m_Place.function = function;
}

void* qzmember::GetAddress(void* object) const
{
    switch (m_Form)
    {
    case Form::Offset:
        // The offset counts bytes, hence the char pointer: offset 16 gives the address 16 bytes
        // past the object's start.
        return object == nullptr ? nullptr : static_cast<char*>(object) + m_Place.offset;
    case Form::Static:
        return m_Place.address;
    // The callback forms have no address; their value is reached through the stored functions.
    default:
        return nullptr;
    }
}

qzstring_u8 qzmember_TypeName(const qztype& type)
{
    qzstring_u8 name;
    name.AppendRaw(type.GetName().text, type.GetName().length);
    return name;
}

qzstring_u8 qzmember_TypeName(const char* prefix, const qztype& type, const char* suffix)
{
    qzstring_u8 name;
    name.AppendRaw(prefix, std::strlen(prefix));
    name.AppendRaw(type.GetName().text, type.GetName().length);
    name.AppendRaw(suffix, std::strlen(suffix));
    return name;
}

// Checks characters, not syntax: "(1.5)" passes and so does "-.", while "1e5" fails on the letter
// and "1 2" on the blank.
bool qzmember_IsNumberText(const qzstring& text)
{
    for (char16_t unit : text)
    {
        const bool digit = unit >= u'0' && unit <= u'9';
        if (!digit && unit != u'(' && unit != u')' && unit != u'+' && unit != u'-' && unit != u'.')
        {
            return false;
        }
    }
    return true;
}
