#pragma once
#include "core/types/qzmemberbase.h"

#include <bit>
#include <cstddef>
#include <cstdint>

class qzstring;
class qzstring_u8;
class qztype;

// A member descriptor with a place: where the value lives or how it is computed. The kinds
// (qzmember_value, qzmember_list, ...) derive from it; see qzmemberbase for the operations.
class qzmember : public qzmemberbase
{
public:
    // The five addressing forms.
    enum class Form : uint8_t
    {
        Offset,       // object address + byte offset: ordinary members
        Static,       // a static address; the object is ignored: records that exist once (settings)
        Accessor,     // getter and setter callbacks with the object: computed members, side effects
        OutputGetter, // a callback computing the value from the object: published outputs
        SetterTarget, // a callback taking a new value for the object: inputs that are pushed to
    };

    using Callback = void (*)(); // stored generically; each kind casts back to the signature it stored

    // offset: the value at object + offset (null for a null object); static: the stored address; else null.
    void* GetAddress(void* object) const override;

    Form GetForm() const { return m_Form; }

    int32_t GetOffset() const { return m_Form == Form::Offset ? m_Place.offset : 0; }

protected:
    qzmember(const qzstring_view& name, uint32_t flags, int32_t offset);
    qzmember(const qzstring_view& name, uint32_t flags, void* address);
    qzmember(const qzstring_view& name, uint32_t flags, Form callbackForm, Callback function, Callback setter);

    Callback GetCallback() const { return m_Place.function; }

    Callback GetSetter() const { return m_Setter; }

private:
    union place
    {
        int32_t offset;
        void* address;
        Callback function;
    };

    place m_Place{};
    Callback m_Setter = nullptr; // accessor kinds only
    Form m_Form = Form::Offset;
};

// Byte offset of a data member inside its class, from the member pointer itself (no object and no
// offsetof, which classes with virtual functions do not allow). The Itanium ABI stores a data member
// pointer as exactly that offset.
// Type names of the kinds: the value type's name, or prefix + name + suffix ("list_float64", "float64()").
qzstring_u8 qzmember_TypeName(const qztype& type);
qzstring_u8 qzmember_TypeName(const char* prefix, const qztype& type, const char* suffix);

// True when every unit is a digit or one of "()+-.": the text of a constant input (also for an empty text).
bool qzmember_IsNumberText(const qzstring& text);

// The text of members that have no text form.
inline constexpr char qzmember_kNoConversion[] = "no conversion defined";

template <typename C, typename T> int32_t qzmember_OffsetOf(T C::*field)
{
    static_assert(sizeof(field) == sizeof(std::ptrdiff_t), "a data member pointer is its offset");
    return static_cast<int32_t>(std::bit_cast<std::ptrdiff_t>(field));
}
