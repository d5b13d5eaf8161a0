/*
 * Describes the information record to the type system, loads and saves it through that
 * description, and looks up its texts by language. DeclareMembers ties file keys to fields; Load
 * fills the fields through them, then derives what the file does not hold in its final form,
 * namely the line breaks and the flag word. The description getters share one fallback chain:
 * requested language, then "en", then a fixed text.
 */
#include "physics/model/modelinformation.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"
#include "physics/model/qzmember_grouped_list.h"

namespace
{
bool IsLanguage(const string_ml& entry, const qzstring& language)
{
    return entry.m_Language.Compare(language) == 0;
}

const qzstring& English()
{
    // A function-local static is built on the first call, so it does not depend on the
    // initialisation order of other files' globals.
    static const qzstring english("en");
    return english;
}

const qzstring& NoDescription()
{
    // GetDescription hands this out by reference, so it has to outlive the call and every record.
    static const qzstring text("no description");
    return text;
}

// The file writes descriptions on one line: "#" stands for a line break.
void ExpandLineBreaks(qzstring& text)
{
    // Replaces one character by one, so length and positions stay as they are while the loop runs.
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] == u'#')
        {
            text[i] = u'\n';
        }
    }
}
} // namespace

void modelinformation::DeclareMembers(qztype& type)
{
    using M = modelinformation;
    // The member is given by its offset because the grouped list type is created directly instead
    // of through qzmember_Declare. Fields missing from this table, such as m_Flags and the camera
    // names, are neither loaded nor saved.
    type.AddMember(qzmemory_Create<qzmember_grouped_list<qzvector4d, 4>>("ContactPoints", 0u,
                                                                         qzmember_OffsetOf(&M::m_ContactPoints)));
    type.AddMember(qzmember_Declare("Scale", &M::m_Scale));
    type.AddMember(qzmember_Declare("Mass", &M::m_Mass));
    type.AddMember(qzmember_Declare("WingSpan", &M::m_WingSpan));
    type.AddMember(qzmember_Declare("MinimumSpeed", &M::m_MinimumSpeed));
    type.AddMember(qzmember_Declare("MaximumSpeed", &M::m_MaximumSpeed));
    type.AddMember(qzmember_Declare("Airplane", &M::m_Airplane));
    type.AddMember(qzmember_Declare("Helicopter", &M::m_Helicopter));
    type.AddMember(qzmember_Declare("Quadcopter", &M::m_Quadcopter));
    type.AddMember(qzmember_Declare("Glider", &M::m_Glider));
    type.AddMember(qzmember_Declare("FloatPlane", &M::m_FloatPlane));
    type.AddMember(qzmember_Declare("Jet", &M::m_Jet));
    type.AddMember(qzmember_Declare("ScaleModel", &M::m_ScaleModel));
    type.AddMember(qzmember_Declare("TrueScale", &M::m_TrueScale));
    type.AddMember(qzmember_Declare("Aerobatic", &M::m_Aerobatic));
    type.AddMember(qzmember_Declare("Special", &M::m_Special));
    type.AddMember(qzmember_Declare("Gear", &M::m_Gear));
    type.AddMember(qzmember_Declare("Retracts", &M::m_Retracts));
    type.AddMember(qzmember_Declare("Flaps", &M::m_Flaps));
    type.AddMember(qzmember_Declare("GliderEngine", &M::m_GliderEngine));
    type.AddMember(qzmember_Declare("ThrustReverse", &M::m_ThrustReverse));
    type.AddMember(qzmember_Declare("ExtendedStall", &M::m_ExtendedStall));
    type.AddMember(qzmember_Declare("DisplayName", &M::m_DisplayName));
    type.AddMember(qzmember_Declare("DescriptionText", &M::m_DescriptionText));
}

QZ_REGISTER_TYPE(modelinformation);

bool modelinformation::Load(modelinformation& record, const qzstring_path& path)
{
    // Clears everything a previously loaded model left behind, runtime fields included, so that a
    // key absent from the new file reads as its default.
    record = modelinformation();
    qz2file loader;
    // The pair names the type and the object's address; the two must match, because the members
    // are reached through offsets into that object.
    const bool loaded = loader.LoadFile(path, {&qztype::Get<modelinformation>(), &record});
    // Runs after a failed load too, so descriptions read before the failure get the same
    // treatment.
    for (string_ml& description : record.m_DescriptionText)
    {
        ExpandLineBreaks(description.m_Text);
    }
    // Has to follow the load, since it reads the booleans. A record left at its defaults has
    // Airplane and Gear set and gets 0x1 | 0x100 = 0x101.
    record.m_Flags = record.ComputeFlags();
    return loaded;
}

bool modelinformation::Save(const qzstring_path& path, const modelinformation& record)
{
    // The writer only reads the object; the target pair is not const-qualified.
    const qz2file saver{};
    return saver.SaveFile(path, {&qztype::Get<modelinformation>(), const_cast<modelinformation*>(&record)});
}

// The reference points into the record or to the shared text; it must not be kept beyond a change
// to the descriptions.
const qzstring& modelinformation::GetDescription(const modelinformation& record)
{
    for (const string_ml& description : record.m_DescriptionText)
    {
        if (IsLanguage(description, English()))
        {
            return description.m_Text;
        }
    }
    return NoDescription();
}

void modelinformation::SetDescription(modelinformation& record, const qzstring& text)
{
    for (string_ml& description : record.m_DescriptionText)
    {
        if (IsLanguage(description, English()))
        {
            description.m_Text = text;
            return;
        }
    }
    // Reached only when no "en" entry exists, so repeated calls do not add duplicates. If
    // EmplaceBack returns null, the record stays without the text.
    if (string_ml* description = record.m_DescriptionText.EmplaceBack())
    {
        description->m_Language = English();
        description->m_Text = text;
    }
}

// With only an "en" entry, a request for "de" returns the "en" text; with neither, it returns "no
// description".
const qzstring& modelinformation::GetDescriptionIn(const modelinformation& record, const qzstring& language)
{
    for (const string_ml& description : record.m_DescriptionText)
    {
        if (IsLanguage(description, language))
        {
            return description.m_Text;
        }
    }
    return GetDescription(record);
}

uint32_t modelinformation::ComputeFlags() const
{
    // clang-format off
    const struct { bool set; uint32_t bit; } flags[] = {
        {m_Airplane, kAirplane},     {m_Helicopter, kHelicopter},       {m_Quadcopter, kQuadcopter},
        {m_Glider, kGlider},         {m_Jet, kJet},                     {m_ScaleModel, kScaleModel},
        {m_FloatPlane, kFloatPlane}, {m_Special, kSpecial},             {m_Gear, kGear},
        {m_Aerobatic, kAerobatic},   {m_TrueScale, kTrueScale},         {m_Retracts, kRetracts},
        {m_Flaps, kFlaps},           {m_GliderEngine, kGliderEngine},   {m_ThrustReverse, kThrustReverse},
        {m_ExtendedStall, kExtendedStall},
    };

    // clang-format on
    uint32_t word = 0;
    // The order of the table does not matter, because the bits are combined with OR. A new boolean
    // needs its own row here as well as its line in DeclareMembers.
    for (const auto& flag : flags)
    {
        if (flag.set)
        {
            word |= flag.bit;
        }
    }
    return word;
}
