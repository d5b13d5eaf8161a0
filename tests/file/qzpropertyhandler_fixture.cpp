/*
 * Supplies the classes and the recording owner with which the reader tests run real definition
 * texts. The classes are registered so that they can be looked up by name and their members found.
 * Read pushes the model handler on a parser and runs the text; the handlers then call back into
 * the owner, which stores created objects in three lists and sink calls in m_Calls. Tests compare
 * those records afterwards, so the owner must outlive the checks on the objects.
 */
#include "file/qzpropertyhandler_fixture.h"

#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmemberbase.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyparser.h"

#include <cstring>

void qztest_rib::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Chord", &qztest_rib::m_Chord));
}

void qztest_part::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Mass", &qztest_part::m_Mass));
}

// Covers the member kinds a handler has to tell apart: a plain number, an embedded record, a list,
// a fixed array and a flagged list.
void qztest_wing::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Span", &qztest_wing::m_Span));
    type.AddMember(qzmember_Declare("Root", &qztest_wing::m_Root));
    type.AddMember(qzmember_Declare("Ribs", &qztest_wing::m_Ribs));
    type.AddMember(qzmember_Declare("Spars", &qztest_wing::m_Spars));
    // Same element type as Ribs; the flag alone makes the handler pass the text on whole instead
    // of filling elements.
    type.AddMember(qzmember_Declare("Meshes", &qztest_wing::m_Meshes, qzmemberbase::kFlagGeometryList));
}

void qztest_engine::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Power", &qztest_engine::m_Power));
}

void qztest_visual::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Scale", &qztest_visual::m_Scale));
}

// Nothing of its own to declare: Scale, set on a mesh in the graphics test, is declared by the
// base class.
void qztest_mesh::DeclareMembers(qztype&)
{
}

void qztest_noise::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Volume", &qztest_noise::m_Volume));
}

void qztest_beep::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(qztest_rib);
QZ_REGISTER_TYPE(qztest_part);
QZ_REGISTER_TYPE(qztest_wing);
QZ_REGISTER_TYPE(qztest_engine);
QZ_REGISTER_TYPE(qztest_visual);
QZ_REGISTER_TYPE(qztest_mesh);
QZ_REGISTER_TYPE(qztest_noise);
QZ_REGISTER_TYPE(qztest_beep);

// Keeps the low 256 code units as single bytes, so text made by qztest_Widen comes back unchanged.
// Higher units become '?', which keeps one byte per unit.
std::string qztest_Narrow(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(text[i] < 256 ? static_cast<char>(text[i]) : '?');
    }
    return out;
}

qzstring qztest_Widen(const std::string& text)
{
    qzstring out;
    for (const char c : text)
    {
        // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise
        // be sign-extended to 0xFFE9 instead of 0x00E9.
        out.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

qztest_recordingowner::~qztest_recordingowner()
{
    // Every test class derives from its root first, so the object's address is the root's.
    for (const qztyped_pointer& created : m_Components)
    {
        // The lists hold untyped pointers, so the cast has to name the root of the right family;
        // its virtual destructor then destroys the derived object.
        delete static_cast<qztest_part*>(created.object);
    }
    for (const qztyped_pointer& created : m_Graphics)
    {
        delete static_cast<qztest_visual*>(created.object);
    }
    for (const qztyped_pointer& created : m_Sounds)
    {
        delete static_cast<qztest_noise*>(created.object);
    }
}

void qztest_recordingowner::SetComponentProperty(void* object, const qztype& type, const qzstring& name,
                                                 const qzstring& value)
{
    // The leading number tells which sink was called and is not read from m_Mode, so a test can
    // compare the two. The type name is copied by its stated length.
    m_Calls.push_back({0, object, std::string(type.GetName().text, type.GetName().length), qztest_Narrow(name),
                       qztest_Narrow(value), nullptr});
}

void qztest_recordingowner::SetGraphicsProperty(void* object, const qztype& type, const qzstring& name,
                                                const qzstring& value)
{
    m_Calls.push_back({1, object, std::string(type.GetName().text, type.GetName().length), qztest_Narrow(name),
                       qztest_Narrow(value), nullptr});
}

void qztest_recordingowner::SetControlsProperty(void* object, const qztype& type, const qzstring& name,
                                                const qzstring& value)
{
    m_Calls.push_back({3, object, std::string(type.GetName().text, type.GetName().length), qztest_Narrow(name),
                       qztest_Narrow(value), nullptr});
}

void qztest_recordingowner::SetSoundProperty(const qzstring& name, const qzstring& value)
{
    // This sink receives no object, so the current sound is noted at the time of the call; a later
    // sound would otherwise hide which one was meant.
    m_Calls.push_back({-1, nullptr, "", qztest_Narrow(name), qztest_Narrow(value), m_CurrentSound});
}

// Returns the parser's verdict on the text. Objects and calls recorded before an error stay in the
// owner. Bytes are widened one by one, not decoded as UTF-8.
bool qztest_recordingowner::Read(const char* text)
{
    qzpropertyparser parser;
    parser.Push(qzmemory_Create<qzpropertyhandler_model>(parser, *this));
    const bool read = parser.ParseText(qztest_Widen(text), qzstring_path("test.qzd"));
    parser.DeleteHandlers();
    return read;
}
