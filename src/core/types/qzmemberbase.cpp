/*
 * Supplies the neutral answer for every operation a kind of member does not override, so generic
 * code can call any operation on any descriptor without first asking its kind. Queries answer
 * null, zero, false or empty, and the reading, writing and connecting operations leave their
 * arguments untouched. A caller therefore cannot tell an unsupported operation from an empty
 * result by the answer alone. The type name is the one operation without a default here.
 */
#include "core/types/qzmemberbase.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"

// The name is kept as a view, so its characters must live as long as the descriptor, as a
// literal's do.
qzmemberbase::qzmemberbase(const qzstring_view& name, uint32_t flags)
    : m_Name(name)
    , m_Flags(flags)
{
}

qzstring_u8 qzmemberbase::GetElementName(const void*) const
{
    return qzstring_u8();
}

qztype* qzmemberbase::GetDynamicType(const void*) const
{
    return nullptr;
}

qztype* qzmemberbase::GetValueType() const
{
    return nullptr;
}

qztyped_pointer qzmemberbase::FindLinkTarget(void*, const qzstring&) const
{
    return {};
}

void* qzmemberbase::GetElementAddress(void*, uint64_t) const
{
    return nullptr;
}

// Null stands for no storage; the text and binary operations of qzmember_value test for it before
// touching a value.
void* qzmemberbase::GetAddress(void*) const
{
    return nullptr;
}

void* qzmemberbase::ReservedSlot() const
{
    return nullptr;
}

uint64_t qzmemberbase::GetCount(const void*) const
{
    return 0;
}

void qzmemberbase::ToBinary(qzlist<uint8_t>&, const void*) const
{
}

void qzmemberbase::FromBinary(const uint8_t*, uint64_t, uint64_t, void*) const
{
}

void qzmemberbase::ToText(qzstring&, const void*) const
{
}

// Refuses without writing to the context, so this default leaves no error text of its own.
bool qzmemberbase::Link(void*, const qzstring&, qzlink_context&, uint64_t) const
{
    return false;
}

void qzmemberbase::FromText(void*, const qzstring&) const
{
}

void qzmemberbase::ConnectInput(void*, const qzmemberbase&, void*) const
{
}

void qzmemberbase::ConnectGraphics(void*) const
{
}

qztyped_pointer qzmemberbase::CreateElementByName(const qzstring_u8&, const qzstring_u8&) const
{
    return {};
}

qztyped_pointer qzmemberbase::CreateElementById(void*, uint64_t) const
{
    return {};
}

qztyped_pointer qzmemberbase::ReservedPairSlot() const
{
    return {};
}

void* qzmemberbase::AppendNew(void*) const
{
    return nullptr;
}

void qzmemberbase::Clear(void*) const
{
}

void qzmemberbase::Reserve(void*, uint64_t) const
{
}

uint64_t qzmemberbase::GetListCount(const void*) const
{
    return 0;
}

qztyped_pointer qzmemberbase::CreateObjectById(void*, uint64_t) const
{
    return {};
}

qztyped_pointer qzmemberbase::CreateObjectByName(void*, const qzstring_u8&) const
{
    return {};
}

qztyped_pointer qzmemberbase::GetPointee(void*) const
{
    return {};
}

bool qzmemberbase::ConnectInputIfType(void*, void*, const qztype*) const
{
    return false;
}

bool qzmemberbase::ConnectOutputIfType(void*, void*, const qztype*) const
{
    return false;
}

bool qzmemberbase::IsComposite() const
{
    return false;
}

bool qzmemberbase::IsList() const
{
    return false;
}

bool qzmemberbase::IsArray() const
{
    return false;
}

bool qzmemberbase::IsPointer() const
{
    return false;
}

bool qzmemberbase::IsNotSaved() const
{
    return false;
}

bool qzmemberbase::IsLink() const
{
    return false;
}

void qzmember_SetLinkError(const qzmemberbase& member, qzlink_context& context, const qzstring& text)
{
    // For a member named Mass and the link text Engine.Power the error reads "Mass Engine.Power".
    qzstring error;
    error.AppendChars(member.GetName().length, member.GetName().text);
    error.AppendChar(u' ');
    error.Append(text);
    context.SetErrorText(error);
}

const qztype* qzmemberbase::GetReferenceTarget() const
{
    return nullptr;
}

// A span owns nothing, so an override must return hashes that outlive the call.
std::span<const uint64_t> qzmemberbase::GetInputsRead() const
{
    return {};
}
