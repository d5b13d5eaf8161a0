/*
 * Binds the keys of a scenery conditions file to the fields of one staging record and writes its
 * high scores so that they read back bit for bit. DeclareMembers registers static members that
 * hold addresses inside the record GetStaging() returns, so data passes between file and staging,
 * and the caller copies it on from there. The two score lists use a list member of their own,
 * which overrides the text output and forwards the other forms to a plain list member at the same
 * address.
 */
#include "sim/settings/config_scenery.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmember_list.h"

#include <charconv>
#include <cmath>

namespace
{
using score_plain = qzmember_list<double, qzlist_kDefaultStep<double>>;

// A float64 list like any other, except that a value "%.15g" would round is written with 17 digits: a best
// result read back must equal the one saved to the last bit, or repeating it would count as a new record.
class config_scenery_scorelist final : public qzmember_list_storage<double, qzlist_kDefaultStep<double>>
{
public:
    // Name, flags and address go to the base and to m_Plain alike, so List() in ToText and the
    // forwarded calls reach the same list.
    config_scenery_scorelist(const qzstring_view& name, uint32_t flags, void* address)
        : qzmember_list_storage(name, flags, address)
        , m_Plain(name, flags, address)
    {
    }

    qzstring_u8 GetTypeName() const override { return m_Plain.GetTypeName(); }

    qztype* GetValueType() const override { return m_Plain.GetValueType(); }

    void ToBinary(qzlist<uint8_t>& bytes, const void* object) const override { m_Plain.ToBinary(bytes, object); }

    void FromBinary(const uint8_t* data, uint64_t offset, uint64_t size, void* object) const override
    {
        m_Plain.FromBinary(data, offset, size, object);
    }

    void FromText(void* object, const qzstring& text) const override { m_Plain.FromText(object, text); }

    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const override
    {
        return m_Plain.Link(object, text, context, index);
    }

    void ToText(qzstring& text, const void* object) const override
    {
        // With no list to write, the text is left as it was.
        if (const list_type* list = List(object))
        {
            for (double value : *list)
            {
                AppendExact(text, value);
                // The space follows every value, the last one included; an empty list adds
                // nothing.
                text.AppendChar(u' ');
            }
        }
    }

private:
    static void AppendExact(qzstring& text, double value)
    {
        // The longest 17-digit result has 24 characters, such as -1.2345678901234567e-308, so 40
        // always suffice and the error code needs no check.
        char buffer[40];
        std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
        double back = 0.0;
        std::from_chars(buffer, written.ptr, back, std::chars_format::general);
        // 0.1 survives as "0.1", but 0.1 + 0.2 becomes "0.3" at 15 digits, which is another
        // double, so it is written again as 0.30000000000000004. NaN never equals itself; the
        // second test spares it a pointless second pass.
        if (back != value && !std::isnan(value))
        {
            // 17 significant digits identify every float64 uniquely.
            written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
        }
        // std::to_chars writes no terminating zero, so the length has to come from the end
        // pointer.
        text.AppendChars(uint64_t(written.ptr - buffer), buffer);
    }

    score_plain m_Plain; // every form but the written text
};

qzmemberbase* DeclareScores(const qzstring_view& name, qzlist<double>* scores)
{
    return qzmemory_Create<config_scenery_scorelist>(name, 0u, static_cast<void*>(scores));
}
} // namespace

qzsettings_simulator& config_scenery::GetStaging()
{
    static qzsettings_simulator staging;
    return staging;
}

void config_scenery::DeclareMembers(qztype& type)
{
    // The members keep raw addresses into this record, so it must stay where it is for as long as
    // the type is used; a static does. Assigning or swapping the contents of its lists leaves the
    // bindings valid.
    qzsettings_simulator& s = GetStaging();
    qzsceneryconditions& c = s.conditions;
    type.AddMember(qzmember_DeclareStatic("time_of_day", &s.time_of_day));
    type.AddMember(qzmember_DeclareStatic("wind_direction", &c.wind_direction));
    type.AddMember(qzmember_DeclareStatic("wind_speed", &c.wind_speed));
    type.AddMember(qzmember_DeclareStatic("wind_variation", &c.wind_variation));
    type.AddMember(qzmember_DeclareStatic("wind_turbulence", &c.wind_turbulence));
    type.AddMember(qzmember_DeclareStatic("wind_thermals", &c.wind_thermals));
    type.AddMember(qzmember_DeclareStatic("wind_thermal_max_height", &c.wind_thermal_max_height));
    type.AddMember(qzmember_DeclareStatic("visibility", &c.visibility));
    type.AddMember(qzmember_DeclareStatic("clouds", &c.clouds));
    type.AddMember(DeclareScores("hiscores", &s.hiscores));
    type.AddMember(DeclareScores("hiscores_heli_precision", &s.hiscores_heli_precision));
}
