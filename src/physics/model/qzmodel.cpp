#include "physics/model/qzmodel.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_input.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyparser.h"
#include "physics/aero/aircraft.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzmodel_utilities.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/visual/pointer.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"

#include <cassert>
#include <cstring>
#include <string_view>

namespace
{
// The reader creates objects under the root it was given, and every class below a root has that root as its
// first and only base, so the object's address is that of its base part.
template <typename Root> Root* AsRoot(const qztyped_pointer& object)
{
    assert(object.object == nullptr || (object.type != nullptr && object.type->IsDerivedFrom(Root::GetType())));
    return static_cast<Root*>(object.object);
}

constexpr char kModelModule[] = "qzmodelmanager";

// Any flag at or above bit 10 marks a reference or link kind; arrays and lists are linked elementwise.
bool IsDeferred(const qzmemberbase& member)
{
    return (member.GetFlags() & ~uint32_t{1023}) != 0 || member.IsArray() || member.IsList();
}

bool HasFlag(const qzmemberbase& member, uint32_t flag)
{
    return (member.GetFlags() & flag) != 0;
}

// A constant instead of a link: not empty, and only digits and ".+-()".
bool IsNumericText(const qzstring& text)
{
    return !text.IsEmpty() && qzmember_IsNumberText(text);
}

bool IsAsciiLetter(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

int64_t FindUnit(const qzstring& text, char16_t unit)
{
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        if (text.GetData()[i] == unit)
        {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

qzstring Slice(const qzstring& text, uint64_t first, uint64_t end)
{
    return qzstring::ConstructFromUtf16(end - first, text.GetData() + first);
}

// The object part of a path: the text before the first ".", the whole path without one.
qzstring GetObjectName(const qzstring& path)
{
    const int64_t dot = FindUnit(path, u'.');
    return dot < 0 ? path : Slice(path, 0, static_cast<uint64_t>(dot));
}

template <typename T> T* FindByName(const qzlist<T*>& objects, const qzstring& name)
{
    for (T* object : objects)
    {
        if (object != nullptr && object->GetName() == name)
        {
            return object;
        }
    }
    return nullptr;
}

template <typename T>
int32_t FindProperty(const qzlist<T*>& objects, const qzstring& path, T*& object, const qzmemberbase*& member)
{
    object = FindByName(objects, GetObjectName(path));
    member = nullptr;
    if (object == nullptr)
    {
        return 0;
    }
    member = object->GetObjectType().FindProperty(qzstring_u8::ConstructFromString(qzmodel_GetPathProperty(path)));
    return member != nullptr ? 2 : 1;
}

enum class ReferenceMatch : uint8_t
{
    Found,
    Missing, // no component of the name, or no such member of it
    Refused, // of the wrong class; logged
};

// The name of the object of the list that holds a link, for log lines; empty for an object embedded in one.
template <typename T> qzstring HolderName(const qzlist<T*>& objects, const void* object)
{
    for (const T* candidate : objects)
    {
        if (candidate != nullptr && candidate == object)
        {
            return candidate->GetName();
        }
    }
    return qzstring();
}

std::string_view ViewOf(const qzstring_view& name)
{
    return std::string_view(name.text, name.length);
}

// One token of a component reference: the component of that name when it is of the member's target class, or
// for "Name.Member" the address of the member when its value type is the target type. Components use what a
// reference holds as their target class (a body reference as a rigidbody), so anything else from a damaged
// file is refused with an error line, and so is every token of a member that names no target class.
ReferenceMatch MatchComponentReference(const qzlist<qzuniverse*>& components, const qzmodel_link& link,
                                       const qzstring& token, void*& address)
{
    address = nullptr;
    qzuniverse* component = FindByName(components, GetObjectName(token));
    if (component == nullptr)
    {
        return ReferenceMatch::Missing;
    }
    const qztype* target = link.member->GetReferenceTarget();
    std::string_view found;
    qzstring_u8 foundTypeName; // backs found when the member has no type record
    if (token == component->GetName())
    {
        const qztype& type = component->GetObjectType();
        if (target != nullptr && type.IsDerivedFrom(*target))
        {
            address = component;
            return ReferenceMatch::Found;
        }
        found = ViewOf(type.GetName());
    }
    else
    {
        const qzmemberbase* property =
            component->GetObjectType().FindProperty(qzstring_u8::ConstructFromString(qzmodel_GetPathProperty(token)));
        void* value = property != nullptr ? property->GetAddress(component) : nullptr;
        if (value == nullptr)
        {
            return ReferenceMatch::Missing;
        }
        const qztype* type = property->GetValueType();
        // A member may hold a value of a class other than the one it binds inputs as (a receiver channel is a
        // float64 to inputs and a plugable to references).
        const qztype* held = property->GetDynamicType(component);
        const bool holdsTarget =
            target != nullptr && (type == target || (held != nullptr && held->IsDerivedFrom(*target)));
        if (holdsTarget && !property->IsArray() && !property->IsList())
        {
            address = value;
            return ReferenceMatch::Found;
        }
        foundTypeName = property->GetTypeName();
        found = std::string_view(foundTypeName.GetData(), foundTypeName.GetLength());
    }
    const std::string_view wanted = target != nullptr ? ViewOf(target->GetName()) : std::string_view("typed reference");
    qzsysdebug::Debug(true, kModelModule, "(cannot link '%s.%s' to '%s': a %s is not a %s)\n",
                      HolderName(components, link.object), link.member->GetName(), token, found, wanted);
    return ReferenceMatch::Refused;
}

// Splits a value as the definition reader splits list values, but keeps the UTF-16 units, so that names
// compare exactly: blanks, tabs, line feeds and carriage returns separate; "..." and (...) make one token
// without nesting; a token left open runs to the end.
void SplitTokens(const qzstring& text, qzlist<qzstring>& tokens)
{
    const char16_t* units = text.GetData();
    const uint64_t length = text.GetLength();
    const auto isSeparator = [](char16_t unit)
    { return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r'; };
    uint64_t i = 0;
    while (i < length)
    {
        const char16_t unit = units[i];
        if (isSeparator(unit))
        {
            ++i;
            continue;
        }
        if (unit == u'"' || unit == u'(')
        {
            const char16_t close = unit == u'"' ? u'"' : u')';
            uint64_t end = i + 1;
            while (end < length && units[end] != close)
            {
                ++end;
            }
            tokens.PushBack(Slice(text, i + 1, end));
            i = end + 1;
            continue;
        }
        const uint64_t start = i;
        while (i < length && !isSeparator(units[i]))
        {
            ++i;
        }
        tokens.PushBack(Slice(text, start, i));
    }
}

bool SameGeometryName(const qzxglgeometry_base& geometry, const qzstring& name)
{
    const qzstring_u8& own = geometry.GetName();
    if (own.GetLength() != name.GetLength())
    {
        return false;
    }
    for (uint64_t i = 0; i < own.GetLength(); ++i)
    {
        if (static_cast<char16_t>(static_cast<unsigned char>(own.GetData()[i])) != name.GetData()[i])
        {
            return false;
        }
    }
    return true;
}

// The value type an input-link member reads (or pushes), so that a source of another type is refused before it
// is connected; null for kinds the model does not know, which are handed to the source unchecked.
const qztype* GetInputValueType(const qzmemberbase& member)
{
    const qztype* type = member.GetValueType();
    if (type == &qztype::Get<qzgetinput<double>>() || type == &qztype::Get<qzsetoutput<double>>())
    {
        return &qztype::Get<double>();
    }
    if (type == &qztype::Get<qzgetinput<qzvector3d>>())
    {
        return &qztype::Get<qzvector3d>();
    }
    if (type == &qztype::Get<qzgetinput<qzmatrix4d>>())
    {
        return &qztype::Get<qzmatrix4d>();
    }
    if (type == &qztype::Get<qzgetinput<qzstring>>())
    {
        return &qztype::Get<qzstring>();
    }
    return nullptr;
}

// ConnectInput of the found source; false, nothing connected, when it carries another value type.
bool Connect(const qzmemberbase& source, void* sourceObject, const qzmemberbase& input, void* inputObject)
{
    const qztype* wanted = GetInputValueType(input);
    if (wanted != nullptr && (source.IsList() || source.IsArray() || source.GetValueType() != wanted))
    {
        return false;
    }
    source.ConnectInput(sourceObject, input, inputObject);
    return true;
}

// An input link takes a number as its constant, otherwise the output that the text names through find. An output
// that would come back to read this very input is refused with an error line (its first read would recurse without
// end); the input keeps what it held, and the link counts as handled.
template <typename Source>
bool LinkInput(const qzmodel& model, qzmodel_inputgraph& graph, const qzlist<Source*>& objects,
               const qzmodel_link& link,
               int32_t (qzmodel::*find)(const qzstring&, Source*&, const qzmemberbase*&) const)
{
    if (IsNumericText(link.value))
    {
        link.member->FromText(link.object, link.value);
        graph.Disconnect(link.object, *link.member);
        return true;
    }
    Source* source = nullptr;
    const qzmemberbase* output = nullptr;
    if ((model.*find)(link.value, source, output) != 2)
    {
        return false;
    }
    if (graph.ClosesLoop(link.object, *link.member, source, *output))
    {
        qzsysdebug::Debug(true, kModelModule, "(input '%s' of '%s' would read itself through '%s'; left unconnected)\n",
                          link.member->GetName(), HolderName(objects, link.object), source->GetName());
        return true;
    }
    if (!Connect(*output, source, *link.member, link.object))
    {
        return false;
    }
    graph.Connect(link.object, *link.member, source, *output);
    return true;
}

// A list of float64 inputs takes one element per item of its text, in order: a number makes a constant, anything
// else names an output as for a single input. An item that cannot be linked, or would close a loop, keeps its place
// unbound (it reads 0) so that the positions of the others stay those of the text; it is logged when warnings are on.
template <typename Source>
bool LinkInputList(const qzmodel& model, qzmodel_inputgraph& graph, const qzlist<Source*>& objects,
                   const qzmodel_link& link,
                   int32_t (qzmodel::*find)(const qzstring&, Source*&, const qzmemberbase*&) const, bool warnings)
{
    const qzmemberbase& member = *link.member;
    if (member.GetValueType() != &qztype::Get<qzgetinput<double>>())
    {
        return false;
    }
    qzlist<qzstring> tokens;
    SplitTokens(link.value, tokens);
    member.Clear(link.object);
    graph.Disconnect(link.object, member);
    for (const qzstring& token : tokens)
    {
        auto* element = static_cast<qzgetinput<double>*>(member.AppendNew(link.object));
        if (element == nullptr)
        {
            break;
        }
        if (IsNumericText(token))
        {
            qzmember_SetConstantInput(*element, token);
            continue;
        }
        Source* source = nullptr;
        const qzmemberbase* output = nullptr;
        bool linked = false;
        if ((model.*find)(token, source, output) == 2 && !output->IsList() && !output->IsArray())
        {
            if (graph.ClosesLoop(link.object, member, source, *output))
            {
                qzsysdebug::Debug(true, kModelModule,
                                  "(input '%s' of '%s' would read itself through '%s'; left unconnected)\n",
                                  member.GetName(), HolderName(objects, link.object), source->GetName());
                continue;
            }
            linked = output->ConnectInputIfType(source, element, &qztype::Get<double>());
            if (linked)
            {
                graph.Add(link.object, member, source, *output);
            }
        }
        if (!linked && warnings)
        {
            qzsysdebug::Debug(false, kModelModule, "WARNING:  LinkGraphicsProperty unknown %s -> %s not found\n",
                              member.GetName(), token);
        }
    }
    tokens.FreeAll();
    return true;
}

// Message identifiers are 32-bit integers; a member of another type is never written through.
bool IsMessageIdSlot(const qzmemberbase& member)
{
    const qztype* type = member.GetValueType();
    return !member.IsArray() && !member.IsList() &&
           (type == &qztype::Get<int32_t>() || type == &qztype::Get<uint32_t>() ||
            type == &qztype::Get<qzmessagepumpid>());
}
} // namespace

qzmodel::qzmodel()
    : m_AirData(qzmemory_Create<aircraft>())
{
}

qzmodel::~qzmodel()
{
    Clear();
}

qzxglscene_base& qzmodel::GetGeometry()
{
    if (m_Geometry == nullptr)
    {
        m_Geometry = qzxglscene_base::Create();
    }
    assert(m_Geometry != nullptr && "out of memory for the geometry scene");
    return *m_Geometry;
}

const qztype* qzmodel::GetComponentRoot() const
{
    return &qzuniverse::GetType();
}

const qztype* qzmodel::GetGraphicsRoot() const
{
    return &qzgraphics::GetType();
}

const qztype* qzmodel::GetSoundRoot() const
{
    return &qzsound::GetType();
}

void qzmodel::SetCurrentComponent(const qztyped_pointer& object)
{
    m_CurrentComponent = AsRoot<qzuniverse>(object);
}

void qzmodel::SetCurrentGraphics(const qztyped_pointer& object)
{
    m_CurrentGraphics = AsRoot<qzgraphics>(object);
}

void qzmodel::SetCurrentSound(const qztyped_pointer& object)
{
    m_CurrentSound = AsRoot<qzsound>(object);
}

void qzmodel::AppendComponent(const qztyped_pointer& object)
{
    if (qzuniverse* component = AsRoot<qzuniverse>(object); component != nullptr)
    {
        m_Components.PushBack(component);
    }
}

void qzmodel::AppendGraphics(const qztyped_pointer& object)
{
    if (qzgraphics* node = AsRoot<qzgraphics>(object); node != nullptr)
    {
        m_VisualNodes.PushBack(node);
    }
}

void qzmodel::AppendSound(const qztyped_pointer& object)
{
    if (qzsound* sound = AsRoot<qzsound>(object); sound != nullptr)
    {
        m_Sounds.PushBack(sound);
    }
}

qzstring qzmodel_GetPathProperty(const qzstring& path)
{
    const int64_t dot = FindUnit(path, u'.');
    const uint64_t first = dot < 0 ? 0 : static_cast<uint64_t>(dot) + 1;
    const int64_t bracket = FindUnit(path, u'[');
    const uint64_t end = bracket < 0 ? path.GetLength() : static_cast<uint64_t>(bracket);
    return end <= first ? qzstring() : Slice(path, first, end);
}

void qzmodel::SetComponentProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value)
{
    if (object == nullptr)
    {
        return;
    }
    const qzmemberbase* member = type.FindProperty(qzstring_u8::ConstructFromString(name));
    if (member == nullptr)
    {
        qzsysdebug::Debug(false, kModelModule, "\nWARNING: property %s not found (%s)\n", name, value);
        return;
    }
    // Components name their message identifiers themselves when they register their messages.
    if (IsDeferred(*member))
    {
        m_ComponentLinks.PushBack(qzmodel_link{object, member, value});
        return;
    }
    member->FromText(object, value);
}

void qzmodel::SetGraphicsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value)
{
    const qzmemberbase* member =
        object != nullptr ? type.FindProperty(qzstring_u8::ConstructFromString(name)) : nullptr;
    if (member == nullptr)
    {
        qzsysdebug::Debug(false, kModelModule, "\nWARNING:  property %s not found\n", name);
        return;
    }
    SetNodeProperty(object, *member, value, m_GraphicsLinks);
}

void qzmodel::SetControlsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value)
{
    if (object == nullptr)
    {
        return;
    }
    const qzmemberbase* member = type.FindProperty(qzstring_u8::ConstructFromString(name));
    if (member == nullptr)
    {
        qzsysdebug::Debug(false, kModelModule, "\nWARNING:  property %s not found\n", name);
        return;
    }
    SetNodeProperty(object, *member, value, m_ControlsLinks);
}

void qzmodel::SetSoundProperty(const qzstring& name, const qzstring& value)
{
    // After a sound class that could not be created its properties have no object.
    if (m_CurrentSound == nullptr)
    {
        return;
    }
    const qzmemberbase* member = m_CurrentSound->GetObjectType().FindProperty(qzstring_u8::ConstructFromString(name));
    if (member == nullptr)
    {
        qzsysdebug::Debug(false, kModelModule, "\nWARNING: sound property %s not found\n", name);
        return;
    }
    SetNodeProperty(m_CurrentSound, *member, value, m_SoundLinks);
}

void qzmodel::SetNodeProperty(void* object, const qzmemberbase& member, const qzstring& value, qzmodel_linklist& links)
{
    if (HasFlag(member, qzmemberbase::kFlagMessageId))
    {
        // A value that does not start with a letter is no message name; the default stays.
        if (!value.IsEmpty() && IsAsciiLetter(value.GetData()[0]) && IsMessageIdSlot(member))
        {
            if (void* slot = member.GetAddress(object))
            {
                const int32_t id = GetMessageID(value);
                std::memcpy(slot, &id, sizeof(id));
            }
        }
        return;
    }
    if (IsDeferred(member))
    {
        links.PushBack(qzmodel_link{object, &member, value});
        return;
    }
    member.FromText(object, value);
}

int32_t qzmodel::GetMessageID(const qzstring& name)
{
    uint64_t index = 0;
    while (index < m_MessageNames.GetCount() && !(m_MessageNames[index] == name))
    {
        ++index;
    }
    if (index == m_MessageNames.GetCount())
    {
        m_MessageNames.PushBack(name);
    }
    // Unsigned arithmetic: a model id of -1 gives 0 in the high half, and no shift overflows.
    const uint32_t high = (static_cast<uint32_t>(m_ModelID) + 1u) << 16;
    return static_cast<int32_t>(high | (1024u + static_cast<uint32_t>(index)));
}

bool qzmodel::LoadDynamics(const qzstring_path& path)
{
    m_WarningFlag = true;
    qzmodel_link::ClearList(m_ComponentLinks);
    qzmodel_link::ClearList(m_GraphicsLinks);
    qzmodel_link::ClearList(m_SoundLinks);
    qzmodel_link::ClearList(m_ControlsLinks);
    m_InputGraph.Clear();
    qzpropertyparser parser;
    qzpropertyhandler_model* root = qzmemory_Create<qzpropertyhandler_model>(parser, *this);
    parser.Push(root);
    bool read = parser.GetHandlerCount() != 0 && parser.ParseFile(path);
    if (read && root->GetSectionCount() == 0)
    {
        qzsysdebug::Debug(true, kModelModule,
                          "(definition '%s' holds no dynamics, graphics, sound or controls block)\n", path);
        read = false;
    }
    parser.DeleteHandlers();
    return read;
}

qzuniverse* qzmodel::FindComponent(const qzstring& path) const
{
    const qzstring name = GetObjectName(path);
    if (qzuniverse* component = FindByName(m_Components, name))
    {
        return component;
    }
    return FindByName(m_MergedBodies, name);
}

int32_t qzmodel::FindComponentProperty(const qzstring& path, qzuniverse*& object, const qzmemberbase*& member) const
{
    return FindProperty(m_Components, path, object, member);
}

int32_t qzmodel::FindGraphicsProperty(const qzstring& path, qzgraphics*& object, const qzmemberbase*& member) const
{
    return FindProperty(m_VisualNodes, path, object, member);
}

int32_t qzmodel::FindSoundProperty(const qzstring& path, qzsound*& object, const qzmemberbase*& member) const
{
    return FindProperty(m_Sounds, path, object, member);
}

bool qzmodel::LinkVisualNode(const qzmodel_link& link)
{
    if (link.member->GetValueType() == &qztype::Get<pointer>())
    {
        // A node-pointer property resolves itself and leaves its error text in the context. Every model has a link
        // context of its own, so the resolver over its visual nodes needs no scope (the properties ask with their
        // node as the scope); it is added on the first such link and goes when the model is emptied.
        if (m_LinkContext.FindResolver(&qztype::Get<pointer>(), nullptr) == nullptr)
        {
            m_LinkContext.AddResolver(&qztype::Get<pointer>(), nullptr,
                                      [this](const qzstring& name) -> qzlink_target
                                      {
                                          qzgraphics* node = FindByName(m_VisualNodes, name);
                                          if (node == nullptr)
                                          {
                                              return {};
                                          }
                                          return {&node->GetObjectType(), node};
                                      });
        }
        void* slot = link.member->GetAddress(link.object);
        const bool linked = link.member->Link(link.object, link.value, m_LinkContext, 0);
        return linked && slot != nullptr && *static_cast<qzgraphics**>(slot) != nullptr;
    }
    const qzstring name = GetObjectName(link.value);
    if (name.IsEmpty() || name == qzstring(" "))
    {
        return false;
    }
    qzgraphics* node = FindByName(m_VisualNodes, name);
    void* slot = link.member->GetAddress(link.object);
    if (node == nullptr || !(link.value == name) || slot == nullptr)
    {
        return false;
    }
    *static_cast<qzgraphics**>(slot) = node;
    return true;
}

bool qzmodel::LinkGeometry(const qzmodel_link& link) const
{
    void* slot = link.member->GetAddress(link.object);
    bool found = false;
    if (m_Geometry == nullptr)
    {
        return false;
    }
    for (qzxglgeometry_base* geometry : m_Geometry->geometries)
    {
        // Every match is stored in scene order, so the last one stays.
        if (geometry != nullptr && SameGeometryName(*geometry, link.value) && slot != nullptr)
        {
            *static_cast<qzxglgeometry_base**>(slot) = geometry;
            found = true;
        }
    }
    return found;
}

bool qzmodel::LinkGeometryList(const qzmodel_link& link, const qzstring_view& warning) const
{
    qzlist<qzstring> tokens;
    SplitTokens(link.value, tokens);
    auto* list = static_cast<qzlist<qzxglgeometry_base*>*>(link.member->GetAddress(link.object));
    for (const qzstring& token : tokens)
    {
        bool found = false;
        for (uint64_t i = 0; m_Geometry != nullptr && i < m_Geometry->geometries.count; ++i)
        {
            qzxglgeometry_base* geometry = m_Geometry->geometries.data[i];
            if (geometry != nullptr && SameGeometryName(*geometry, token) && list != nullptr)
            {
                list->PushBack(geometry);
                found = true;
            }
        }
        if (!found && m_WarningFlag)
        {
            qzsysdebug::Debug(false, kModelModule, warning, link.member->GetName(), token);
        }
    }
    const bool any = !tokens.IsEmpty();
    tokens.FreeAll();
    return any;
}

bool qzmodel::LinkElements(const qzmodel_link& link, bool lists)
{
    const qzmemberbase& member = *link.member;
    if (!member.IsArray() && !(lists && member.IsList()))
    {
        return false;
    }
    qzlist<qzstring> tokens;
    SplitTokens(link.value, tokens);
    if (member.IsArray())
    {
        for (uint64_t k = 0; k < tokens.GetCount(); ++k)
        {
            member.Link(link.object, tokens[k], m_LinkContext, k);
        }
    }
    else
    {
        member.Clear(link.object);
        for (uint64_t k = 0; k < tokens.GetCount(); ++k)
        {
            member.AppendNew(link.object);
            member.Link(link.object, tokens[k], m_LinkContext, k);
        }
    }
    tokens.FreeAll();
    return true;
}

void qzmodel::LinkComponentArray(const qzmodel_link& link) const
{
    const qzmemberbase& member = *link.member;
    void** slots = static_cast<void**>(member.GetAddress(link.object));
    const uint64_t count = member.GetCount(link.object);
    qzlist<qzstring> tokens;
    SplitTokens(link.value, tokens);
    for (uint64_t k = 0; k < tokens.GetCount(); ++k)
    {
        const qzstring& token = tokens[k];
        // Tokens beyond the array's elements would be written past its end.
        if (slots == nullptr || k >= count)
        {
            qzsysdebug::Debug(false, kModelModule, "WARNING:  universe %s -> %s not found\n", member.GetName(), token);
            continue;
        }
        void* target = nullptr;
        const ReferenceMatch match = MatchComponentReference(m_Components, link, token, target);
        if (match == ReferenceMatch::Missing)
        {
            qzsysdebug::Debug(false, kModelModule, "WARNING:  universe %s -> %s not found\n", member.GetName(), token);
            continue;
        }
        if (match == ReferenceMatch::Refused)
        {
            slots[k] = nullptr;
            continue;
        }
        slots[k] = target;
    }
    tokens.FreeAll();
}

bool qzmodel::LinkComponentReference(const qzmodel_link& link) const
{
    void** slot = static_cast<void**>(link.member->GetAddress(link.object));
    if (slot == nullptr)
    {
        return false;
    }
    if (link.value.IsEmpty())
    {
        *slot = nullptr;
        return false;
    }
    void* target = nullptr;
    const ReferenceMatch match = MatchComponentReference(m_Components, link, link.value, target);
    if (match == ReferenceMatch::Missing)
    {
        return false;
    }
    // A refused target has had its error line; the reference is left null rather than as it was.
    *slot = target;
    return true;
}

void qzmodel::LinkComponentProperty(const qzmodel_link& link)
{
    if (link.object == nullptr || link.member == nullptr)
    {
        return;
    }
    const qzmemberbase& member = *link.member;
    bool done = false;
    if (HasFlag(member, qzmemberbase::kFlagInputLink))
    {
        done = LinkInput(*this, m_InputGraph, m_Components, link, &qzmodel::FindComponentProperty);
    }
    else if (HasFlag(member, qzmemberbase::kFlagComponentReference) && member.IsArray())
    {
        // Every failure has been logged per token, whatever the warning flag says.
        LinkComponentArray(link);
        return;
    }
    else if (HasFlag(member, qzmemberbase::kFlagComponentReference))
    {
        done = LinkComponentReference(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagVisualNodeReference))
    {
        done = LinkVisualNode(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagGeometryReference))
    {
        done = LinkGeometry(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagGeometryList))
    {
        done = LinkGeometryList(link, "WARNING: gl_list %s -> %s not found\n");
    }
    else
    {
        done = LinkElements(link, true);
    }
    if (!done && m_WarningFlag)
    {
        qzsysdebug::Debug(false, kModelModule, "WARNING:  unknown %s -> %s not found\n", member.GetName(), link.value);
    }
}

void qzmodel::LinkGraphicsProperty(const qzmodel_link& link)
{
    if (link.object == nullptr || link.member == nullptr)
    {
        return;
    }
    const qzmemberbase& member = *link.member;
    bool done = false;
    if (HasFlag(member, qzmemberbase::kFlagInputLink) && member.IsList())
    {
        done = LinkInputList(*this, m_InputGraph, m_VisualNodes, link, &qzmodel::FindGraphicsProperty, m_WarningFlag);
    }
    else if (HasFlag(member, qzmemberbase::kFlagInputLink))
    {
        done = LinkInput(*this, m_InputGraph, m_VisualNodes, link, &qzmodel::FindGraphicsProperty);
    }
    else if (HasFlag(member, qzmemberbase::kFlagVisualNodeReference))
    {
        done = LinkVisualNode(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagGeometryReference))
    {
        done = LinkGeometry(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagGeometryList))
    {
        done = LinkGeometryList(link, "WARNING: geom_list %s -> %s not found\n");
    }
    else
    {
        done = LinkElements(link, true);
    }
    if (!done && m_WarningFlag)
    {
        qzsysdebug::Debug(false, kModelModule, "WARNING:  LinkGraphicsProperty unknown %s -> %s not found\n",
                          member.GetName(), link.value);
    }
}

bool qzmodel::LinkSoundInput(const qzmodel_link& link)
{
    return LinkInput(*this, m_InputGraph, m_Sounds, link, &qzmodel::FindSoundProperty);
}

void qzmodel::LinkSoundProperty(const qzmodel_link& link)
{
    if (link.object == nullptr || link.member == nullptr)
    {
        return;
    }
    const qzmemberbase& member = *link.member;
    const bool done = HasFlag(member, qzmemberbase::kFlagInputLink) ? LinkSoundInput(link) : LinkElements(link, true);
    if (!done && m_WarningFlag)
    {
        qzsysdebug::Debug(false, kModelModule, "WARNING:  %s -> %s not found\n", member.GetName(), link.value);
    }
}

void qzmodel::LinkControlsProperty(const qzmodel_link& link)
{
    if (link.object == nullptr || link.member == nullptr)
    {
        return;
    }
    const qzmemberbase& member = *link.member;
    bool done = false;
    if (HasFlag(member, qzmemberbase::kFlagGeometryReference))
    {
        done = LinkGeometry(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagVisualNodeReference))
    {
        done = LinkVisualNode(link);
    }
    else if (HasFlag(member, qzmemberbase::kFlagInputLink))
    {
        done = LinkSoundInput(link);
    }
    else
    {
        // Controls have no growable lists.
        done = LinkElements(link, false);
    }
    if (!done && m_WarningFlag)
    {
        qzsysdebug::Debug(false, kModelModule, "WARNING:  %s -> %s not found\n", member.GetName(), link.value);
    }
}
