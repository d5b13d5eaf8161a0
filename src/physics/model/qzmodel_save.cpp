/*
 * Writes a model back to definition text and saves its separate information file. SaveDefinition
 * returns the model to its initial state, picks the objects to write, takes the load scale off
 * them, and lets definition_writer build the dynamics, graphics and sound sections in one string
 * before scaling back and writing the file. The writer walks an object's class and bases and
 * chooses a form for each member by its flags. SaveInformation takes the scale off the contact
 * points alone.
 */
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/visual/qzgraphics.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr char kModelSaveModule[] = "qzmodelmanager";

// Scale factors this close to 1 were never applied by the loader, so they are not undone either.
constexpr double kSaveScaleTolerance = 0.001;

// A plain member the editor shows but the definition does not carry.
constexpr uint32_t kFlagNotWritten = 0x80000;

// 1.0005 counts as 1 and 1.002 does not. The limit has to stay the same as the loader's, or a
// scale would be undone that was never applied, or be left in the file.
bool IsScaled(double factor)
{
    return std::fabs(factor - 1.0) > kSaveScaleTolerance;
}

void AppendAscii(qzstring& text, const char* ascii)
{
    text.AppendChars(std::strlen(ascii), ascii);
}

void AppendSpaces(qzstring& text, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        text.AppendChar(u' ');
    }
}

void AppendView(qzstring& text, const qzstring_view& view)
{
    text.AppendChars(view.GetLength(), view.GetText());
}

void AppendU8(qzstring& text, const qzstring_u8& bytes)
{
    text.Append(qzstring::ConstructFromBytes(bytes));
}

// Writes definition text for the objects of one model, in the form its reader takes back.
class definition_writer
{
public:
    // Both are held by reference, so the model and the text must outlive the writer. Text is only
    // appended, so SaveDefinition can add its section lines between objects.
    definition_writer(qzmodel& model, qzstring& text)
        : m_Model(model)
        , m_Text(text)
    {
    }

    // Writes one block: a head line with the class name, the members four columns further in, and
    // a closing bracket. Components, visual nodes and sounds all pass through here, each with the
    // link list of its own section.
    template <typename T> void WriteObject(T& object, const qzmodel_linklist& links)
    {
        const qztype& type = object.GetObjectType();
        AppendSpaces(m_Text, 8);
        AppendAscii(m_Text, "<[string8][object][");
        AppendView(m_Text, type.GetName());
        AppendAscii(m_Text, "]\n");
        WriteMembers(type, &object, links);
        AppendSpaces(m_Text, 8);
        AppendAscii(m_Text, ">\n");
    }

private:
    // Bases first, each with its own bases before it, then the class's own members.
    void WriteMembers(const qztype& type, void* object, const qzmodel_linklist& links)
    {
        for (const qztype* base : type.GetBases())
        {
            if (base != nullptr)
            {
                WriteMembers(*base, object, links);
            }
        }
        for (const qzmemberbase* member : type.GetMembers())
        {
            if (member != nullptr)
            {
                WriteMember(*member, object, links);
            }
        }
    }

    // Opens a member's line with its kind and name and notes where the value will start. The line
    // must be closed by EndLine before the next is opened, as the writer has a single
    // m_ValueStart.
    void BeginLine(const qzstring_u8& kind, const qzmemberbase& member)
    {
        AppendSpaces(m_Text, 12);
        AppendAscii(m_Text, "<[");
        AppendU8(m_Text, kind);
        AppendAscii(m_Text, "][");
        AppendView(m_Text, member.GetName());
        AppendAscii(m_Text, "][");
        m_ValueStart = m_Text.GetLength();
    }

    void EndLine(const qzmemberbase& member)
    {
        // Checked before the closing bracket is added, while the text from m_ValueStart to the end
        // is exactly the value.
        qz2file::WarnUnreadableValue(member, m_Text, m_ValueStart);
        AppendAscii(m_Text, "]>\n");
    }

    // For values whose text form differs from the member's own type: a reference is written as a
    // name, so the caller gives the kind. WriteValue takes both kind and text from the member
    // itself.
    void WriteLine(const char* kind, const qzmemberbase& member, const qzstring& value)
    {
        BeginLine(qzstring_u8::ConstructFromCString(kind), member);
        m_Text.Append(value);
        EndLine(member);
    }

    void WriteValue(const qzmemberbase& member, void* object)
    {
        BeginLine(member.GetTypeName(), member);
        member.ToText(m_Text, object);
        EndLine(member);
    }

    // The order of the tests decides the form. Links come before arrays, so a list of links is
    // written from its records, and kFlagNotWritten is looked at last, so it holds back only
    // members that no earlier test has taken.
    void WriteMember(const qzmemberbase& member, void* object, const qzmodel_linklist& links)
    {
        const uint32_t flags = member.GetFlags();
        if ((flags & qzmemberbase::kFlagOutput) != 0)
        {
            return;
        }
        if ((flags & (qzmemberbase::kFlagInputLink | qzmemberbase::kFlagGeometryReference |
                      qzmemberbase::kFlagGeometryList)) != 0)
        {
            // As read: a link made only at run time has no text and is not written.
            for (const qzmodel_link& link : links)
            {
                // Members are matched by name hash rather than by descriptor address. A list with
                // three records gives three lines, in the order of the records.
                if (link.object == object && link.member != nullptr &&
                    link.member->GetNameHash() == member.GetNameHash())
                {
                    WriteLine("string8", member, link.value);
                }
            }
            return;
        }
        // Stands before the plain array test, which would hand the pointers to ToText instead of
        // writing names.
        if (member.IsArray() && (flags & qzmemberbase::kFlagComponentReference) != 0)
        {
            WriteReferenceArray(member, object);
            return;
        }
        if (member.IsArray())
        {
            WriteValue(member, object);
            return;
        }
        if ((flags & qzmemberbase::kFlagMessageId) != 0)
        {
            // With no name for the id the line is still written, with an empty value.
            WriteLine("uint32", member, MessageName(member, object));
            return;
        }
        if ((flags & qzmemberbase::kFlagComponentReference) != 0)
        {
            WriteReference(member, object);
            return;
        }
        if ((flags & qzmemberbase::kFlagVisualNodeReference) != 0)
        {
            void* const* slot = static_cast<void* const*>(member.GetAddress(object));
            if (slot != nullptr && *slot != nullptr)
            {
                WriteLine("string8", member, static_cast<const qzgraphics*>(*slot)->GetName());
            }
            return;
        }
        if ((flags & kFlagNotWritten) != 0)
        {
            return;
        }
        WriteValue(member, object);
    }

    // The model's name of the stored identifier; empty when none was assigned.
    qzstring MessageName(const qzmemberbase& member, void* object) const
    {
        const void* slot = member.GetAddress(object);
        if (slot == nullptr)
        {
            return qzstring();
        }
        uint32_t id = 0;
        std::memcpy(&id, slot, sizeof(id));
        // The index is the low 16 bits less 1024: for 0x30402 the low part is 0x402, or 1026, and
        // names[2] is returned. Testing for less than 1024 first keeps the unsigned subtraction
        // from wrapping round.
        const uint32_t low = id & 0xFFFFu;
        const qzlist<qzstring, 4>& names = m_Model.GetMessageNames();
        if (low < 1024 || low - 1024 >= names.GetCount())
        {
            return qzstring();
        }
        return names[low - 1024];
    }

    // The Names of the components an array refers to, blank-separated in order, as the reader splits them; empty
    // entries close up, and an array of none is left out. Entries have no text of their own.
    void WriteReferenceArray(const qzmemberbase& member, void* object)
    {
        qzstring names;
        // Slots holding A, null and B give "A B", so positions in the array are not kept. A
        // pointer to something outside the model's two lists is dropped like a null one.
        for (uint64_t i = 0; i < member.GetCount(object); ++i)
        {
            void* const* slot = static_cast<void* const*>(member.GetElementAddress(object, i));
            const qzuniverse* target = slot != nullptr ? FindComponent(*slot) : nullptr;
            if (target == nullptr)
            {
                continue;
            }
            if (!names.IsEmpty())
            {
                names.AppendChar(u' ');
            }
            names.Append(target->GetName());
        }
        if (!names.IsEmpty())
        {
            WriteLine("string8", member, names);
        }
    }

    // Compares addresses only, so target is not read through until it is known to be one of the
    // model's components.
    const qzuniverse* FindComponent(const void* target) const
    {
        if (target == nullptr)
        {
            return nullptr;
        }
        for (qzlist<qzuniverse*>* list : {&m_Model.GetComponents(), &m_Model.GetMergedBodies()})
        {
            for (const qzuniverse* component : *list)
            {
                if (component == target)
                {
                    return component;
                }
            }
        }
        return nullptr;
    }

    // A component by its Name; a member inside a component as "Name.Member", once per matching member.
    void WriteReference(const qzmemberbase& member, void* object)
    {
        void* const* slot = static_cast<void* const*>(member.GetAddress(object));
        if (slot == nullptr || *slot == nullptr)
        {
            return;
        }
        const void* target = *slot;
        // Whole components are looked for first, so an address that is both a component and its
        // first member is written as the component.
        for (qzlist<qzuniverse*>* list : {&m_Model.GetComponents(), &m_Model.GetMergedBodies()})
        {
            for (const qzuniverse* component : *list)
            {
                if (component == target)
                {
                    WriteLine("string8", member, component->GetName());
                    return;
                }
            }
        }
        for (qzuniverse* component : m_Model.GetComponents())
        {
            if (component == nullptr)
            {
                continue;
            }
            // If the slot holds the address of member Shaft in component Motor, the value becomes
            // Motor.Shaft.
            for (const qzmemberbase* own : component->GetObjectType().GetMembers())
            {
                if (own != nullptr && own->GetAddress(component) == target)
                {
                    qzstring path = component->GetName();
                    path.AppendChar(u'.');
                    AppendView(path, own->GetName());
                    WriteLine("string8", member, path);
                }
            }
        }
    }

    qzmodel& m_Model;
    qzstring& m_Text;
    uint64_t m_ValueStart = 0;
};

// objects must hold no null entries, which SaveDefinition sees to; the nodes come straight from
// the model and are checked here.
void ScaleAll(qzlist<qzuniverse*>& objects, qzlist<qzgraphics*>& nodes, double size, double mass)
{
    for (qzuniverse* object : objects)
    {
        object->ApplyScale(size, mass);
    }
    for (qzgraphics* node : nodes)
    {
        if (node != nullptr)
        {
            node->ApplyScale(size, 0);
        }
    }
}

void WriteSectionStart(qzstring& text, const char* name)
{
    AppendSpaces(text, 4);
    AppendAscii(text, "<[int32][");
    AppendAscii(text, name);
    AppendAscii(text, "][0]\n");
}

void WriteSectionEnd(qzstring& text)
{
    AppendSpaces(text, 4);
    AppendAscii(text, ">\n");
}
} // namespace

bool qzmodel::SaveDefinition(const qzstring_path& path)
{
    m_WarningFlag = true;
    // Written from the initial state, in which the model stays.
    if (m_InitialState != nullptr)
    {
        m_InitialState->Restore(m_Components);
    }
    if (m_InitialMergedState != nullptr)
    {
        m_InitialMergedState->Restore(m_MergedBodies);
    }
    // What the loader made itself is made again when the file is read; the bodies merged into it are not.
    qzlist<qzuniverse*> objects;
    for (qzuniverse* body : m_MergedBodies)
    {
        if (body != nullptr)
        {
            objects.PushBack(body);
        }
    }
    for (qzuniverse* component : m_Components)
    {
        if (component != nullptr && !component->IsAutoCreated())
        {
            objects.PushBack(component);
        }
    }

    // The file holds the model at its own size, whatever it was loaded at.
    const bool scaled = IsScaled(m_SizeScale) || IsScaled(m_MassScale);
    if (scaled)
    {
        // A model loaded at size 2 is scaled by 0.5 here and by 2 after the text is built. Both
        // factors are applied even if only one of them is off 1.
        ScaleAll(objects, m_VisualNodes, 1.0 / m_SizeScale, 1.0 / m_MassScale);
    }
    qzstring text;
    definition_writer writer(*this, text);
    AppendAscii(text, "<[file][][]\n");
    WriteSectionStart(text, "dynamics");
    for (qzuniverse* object : objects)
    {
        writer.WriteObject(*object, m_ComponentLinks);
    }
    WriteSectionEnd(text);
    WriteSectionStart(text, "graphics");
    for (qzgraphics* node : m_VisualNodes)
    {
        if (node != nullptr && !node->IsAutoCreated())
        {
            writer.WriteObject(*node, m_GraphicsLinks);
        }
    }
    WriteSectionEnd(text);
    WriteSectionStart(text, "sound");
    for (qzsound* sound : m_Sounds)
    {
        if (sound != nullptr)
        {
            writer.WriteObject(*sound, m_SoundLinks);
        }
    }
    WriteSectionEnd(text);
    AppendAscii(text, ">\n");
    if (scaled)
    {
        // Scaled back before the file is written, so a failed save leaves the model at its loaded
        // size too.
        ScaleAll(objects, m_VisualNodes, m_SizeScale, m_MassScale);
    }
    objects.FreeAll();

    if (!qzsysfile_WriteTextFile(path, text))
    {
        qzsysdebug::Debug(true, kModelSaveModule, "(unable to save model file '%s')\n", path);
        return false;
    }
    return true;
}

bool qzmodel::SaveInformation(const qzstring_path& path)
{
    // Only the contact points are kept at the loaded size; the file holds them at the model's own.
    const bool scaled = IsScaled(m_SizeScale);
    qzlist<qzvector4d, 4> kept;
    if (scaled)
    {
        // The loaded points are put back from this copy, not multiplied back, so saving brings in
        // no rounding. At size 2 the point (4, 2, 6, 1) is written as (2, 1, 3, 0.5).
        kept = m_Information.m_ContactPoints;
        for (qzvector4d& point : m_Information.m_ContactPoints)
        {
            point.x /= m_SizeScale;
            point.y /= m_SizeScale;
            point.z /= m_SizeScale;
            point.w /= m_SizeScale;
        }
    }
    const bool saved = modelinformation::Save(path, m_Information);
    if (scaled)
    {
        // Done before the result is looked at, so a failed save restores the points as well.
        m_Information.m_ContactPoints = kept;
    }
    if (!saved)
    {
        qzsysdebug::Debug(true, kModelSaveModule, "(unable to save model file '%s')\n", path);
    }
    return saved;
}
