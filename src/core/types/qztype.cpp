/*
 * Holds the graph of type descriptors and the searches over it. Building a class links it to its
 * base in both directions: member lookup and derivation tests walk up through the bases, while
 * creation by name walks down through the derived types. Value types are built here too, one
 * static descriptor each, but they are linked to no base, so a search that starts at a class does
 * not reach them. The searches take no lock, so the graph has to be complete before threads start
 * reading it.
 */
#include "core/types/qztype.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qzproperty_qualified.h"
#include "core/types/qzsetoutput.h"

#include <cstring>
#include <mutex>

namespace
{
// Builds normally run one after another in the static initialisers; this keeps two threads that build
// sibling classes late from growing one base's derived list at the same time.
std::mutex& LinkMutex()
{
    // A function-local static is built on first use, so the mutex is ready even when another
    // source file's static initialiser gets here before this file's own have run.
    static std::mutex mutex;
    return mutex;
}

// Exact, case-sensitive comparison. Checking the lengths first keeps memcmp inside both texts:
// "Mass" against "Mas" stops at 4 != 3. Two empty texts match without memcmp, whose pointers must
// be valid even for zero bytes.
bool SameText(const qzstring_view& name, const char* text, uint64_t length)
{
    if (name.length != length)
    {
        return false;
    }
    return length == 0 || std::memcmp(name.text, text, length) == 0;
}

// A value type: its CreateInstance makes one default value (matrices and quaternions default to the
// identity through their own initialisers, strings count themselves as live).
template <typename T> class qztype_value final : public qztype
{
public:
    using qztype::qztype;

    void* CreateInstance() const override { return qzmemory_Create<T>(); }
};

// Types whose id in stored data is the name hash of their name.
template <typename T, size_t N> qztype_value<T> MakeHashed(const char (&name)[N])
{
    const qzstring_view view(name);
    // Descriptors cannot be copied or moved. Returning the temporary directly builds it in place
    // in the caller's static; a named local returned from here would not compile.
    return qztype_value<T>(view.hash.value, view);
}
} // namespace

// Starts with empty lists; bases and members are added afterwards, for a registered class from the
// constructor body of qztype_class.
qztype::qztype(uint64_t typeId, const qzstring_view& name, uint32_t category)
    : m_TypeId(typeId)
    , m_Name(name)
    , m_Category(category)
{
}

qztype::~qztype()
{
    // Only the members are owned. The other two lists hold borrowed pointers that are dropped
    // without being followed. A base finishes building before its derived class and so is
    // destroyed after it, which means its derived list names dead descriptors for a while; no
    // search may run during exit.
    for (qzmemberbase* member : m_Members)
    {
        delete member;
    }
    m_Members.FreeAll();
    m_Derived.FreeAll();
    m_Bases.FreeAll();
}

void* qztype::CreateInstance() const
{
    return nullptr;
}

bool qztype::IsDerivedFrom(const qztype& other) const
{
    // Each type has a single descriptor, so comparing addresses is enough. With C derived from B
    // and B from A, asking C about A climbs C, B, A and answers true; asking A about C finds no
    // bases and answers false.
    if (this == &other)
    {
        return true;
    }
    for (const qztype* base : m_Bases)
    {
        if (base->IsDerivedFrom(other))
        {
            return true;
        }
    }
    return false;
}

qzmemberbase* qztype::FindProperty(const qzstring_u8& name) const
{
    return FindProperty(name.GetData(), name.GetLength());
}

// The name needs no terminator, so it may be a slice of a longer text, such as the last four
// characters of "Engine.Mass". If one type declares a name twice, the first declared wins.
qzmemberbase* qztype::FindProperty(const char* name, uint64_t length) const
{
    for (qzmemberbase* member : m_Members)
    {
        if (SameText(member->GetName(), name, length))
        {
            return member;
        }
    }
    for (const qztype* base : m_Bases)
    {
        if (qzmemberbase* found = base->FindProperty(name, length))
        {
            return found;
        }
    }
    return nullptr;
}

// Follows the same order as FindProperty but compares hashes alone, so names with equal hashes
// resolve to the first one met.
qzmemberbase* qztype::FindPropertyByHash(uint64_t nameHash) const
{
    for (qzmemberbase* member : m_Members)
    {
        if (member->GetName().hash.value == nameHash)
        {
            return member;
        }
    }
    for (const qztype* base : m_Bases)
    {
        if (qzmemberbase* found = base->FindPropertyByHash(nameHash))
        {
            return found;
        }
    }
    return nullptr;
}

qztyped_pointer qztype::CreateByName(const char* name, uint64_t length) const
{
    // The name decides here even if no object can be made: asked for its own name, an abstract
    // class returns its type with a null object. Callers should test the object, not the type.
    if (SameText(m_Name, name, length))
    {
        // Descriptors are never const objects; lookups are const only because they do not change them.
        return {const_cast<qztype*>(this), CreateInstance()};
    }
    for (const qztype* derived : m_Derived)
    {
        const qztyped_pointer made = derived->CreateByName(name, length);
        // A derived type that matched but made no object is passed over, and the search goes on
        // with its siblings.
        if (made.object != nullptr)
        {
            return made;
        }
    }
    return {};
}

qztyped_pointer qztype::CreateByName(const qzstring_u8& name) const
{
    return CreateByName(name.GetData(), name.GetLength());
}

void qztype::AddBase(qztype& base)
{
    // The base was built before this call, while its reference was being obtained. Building it
    // under this lock would deadlock, because its own AddBase takes the same non-recursive mutex.
    const std::lock_guard<std::mutex> lock(LinkMutex());
    // From here the type can be reached from its base although its members are not declared yet,
    // one more reason to finish building before searches begin.
    base.m_Derived.PushBack(this);
    m_Bases.PushBack(&base);
}

void qztype::AddMember(qzmemberbase* member)
{
    // No lock is needed, as only this descriptor's own list changes and one thread builds it. The
    // destructor deletes each entry, so the same pointer must not be added twice.
    if (member != nullptr)
    {
        m_Members.PushBack(member);
    }
}

// clang-format off
template <> qztype& qztype::Get<bool>()            { static qztype_value<bool> t(0xc101010101010101, "bool"); return t; }
// Value types need these explicit specialisations because the general Get requires a qztype_self
// inside the type. Each static is built once, on the first call.
template <> qztype& qztype::Get<int32_t>()         { static qztype_value<int32_t> t(0xc34634723ed123a2, "int32"); return t; }
template <> qztype& qztype::Get<uint8_t>()         { static qztype_value<uint8_t> t(0x020202020256769e, "uint8"); return t; }
template <> qztype& qztype::Get<uint16_t>()        { static qztype_value<uint16_t> t(0xc231609164af169e, "uint16"); return t; }
template <> qztype& qztype::Get<uint32_t>()        { static qztype_value<uint32_t> t(0xc23e709884af8c9e, "uint32"); return t; }
template <> qztype& qztype::Get<uint64_t>()        { static qztype_value<uint64_t> t(0xf382702ad28e62bc, "uint64"); return t; }
template <> qztype& qztype::Get<float>()           { static qztype_value<float> t(0xb8eaac75a0647f08, "float32"); return t; }
template <> qztype& qztype::Get<double>()          { static qztype_value<double> t(0xb82349a9e5cba34f, "float64"); return t; }
template <> qztype& qztype::Get<qzvector2f>()      { static qztype_value<qzvector2f> t(0x8a8e9f739a901835, "vector2_float32"); return t; }
template <> qztype& qztype::Get<qzvector3f>()      { static qztype_value<qzvector3f> t(0xa343cd24ade23425, "vector3_float32"); return t; }
template <> qztype& qztype::Get<qzvector2d>()      { static qztype_value<qzvector2d> t(0xba736781080a9c0f, "vector2_float64"); return t; }
template <> qztype& qztype::Get<qzvector3d>()      { static qztype_value<qzvector3d> t(0xa343a2d3a4c23425, "vector3_float64"); return t; }
template <> qztype& qztype::Get<qzvector4d>()      { static qztype_value<qzvector4d> t(0x6445a21d8de3a4c9, "vector4_float64"); return t; }
template <> qztype& qztype::Get<qzmatrix3d>()      { static qztype_value<qzmatrix3d> t(0xa318435745784758, "matrix3_float64"); return t; }
template <> qztype& qztype::Get<qzmatrix4d>()      { static qztype_value<qzmatrix4d> t(0x39890127a0ef821a, "matrix4_float64"); return t; }
// Here the id follows from the name, so renaming the type also changes its id; in the rows with a
// literal id the two are independent.
template <> qztype& qztype::Get<qzquaterniond>()   { static auto t = MakeHashed<qzquaterniond>("quaternion_float64"); return t; }
// Searches match the registered name, not the C++ one: qzstring answers to "string8" and
// qzstring_u8 to "string8u".
template <> qztype& qztype::Get<qzstring>()        { static qztype_value<qzstring> t(0xa428768cbd736e62, "string8"); return t; }
template <> qztype& qztype::Get<qzstring_u8>()     { static auto t = MakeHashed<qzstring_u8>("string8u"); return t; }
template <> qztype& qztype::Get<qzstringhash>()    { static qztype_value<qzstringhash> t(0xa19fe82145ac8924, "qzstringhash"); return t; }
template <> qztype& qztype::Get<qzmessagepumpid>() { static auto t = MakeHashed<qzmessagepumpid>("qzmessagepumpid"); return t; }
template <> qztype& qztype::Get<qzgetinput<double>>()     { static auto t = MakeHashed<qzgetinput<double>>("qzgetinput<double>"); return t; }
template <> qztype& qztype::Get<qzgetinput<qzvector3d>>() { static auto t = MakeHashed<qzgetinput<qzvector3d>>("qzgetinput<qzvector3d>"); return t; }
template <> qztype& qztype::Get<qzgetinput<qzmatrix4d>>() { static auto t = MakeHashed<qzgetinput<qzmatrix4d>>("qzgetinput<qzmatrix4d>"); return t; }
template <> qztype& qztype::Get<qzgetinput<qzstring>>()   { static auto t = MakeHashed<qzgetinput<qzstring>>("qzgetinput<qzstring>"); return t; }
template <> qztype& qztype::Get<qzsetoutput<double>>()    { static auto t = MakeHashed<qzsetoutput<double>>("qzsetoutput<double>"); return t; }
template <> qztype& qztype::Get<qzproperty_qualified>()   { static auto t = MakeHashed<qzproperty_qualified>("qzproperty_qualified"); return t; }
// A plain qztype, not a qztype_value, so CreateInstance keeps the base's null answer.
template <> qztype& qztype::Get<void*>()                  { static qztype t(qzstring_view("pointer").hash.value, "pointer"); return t; }

// clang-format on

template <> qztype& qztype::Get<qztyped_pointer>()
{
    // The lambda runs once, under the guard of this static, so the link context is told before any
    // caller receives the reference. The descriptor inside is static as well, which keeps the
    // registered pointer valid after the lambda returns.
    static qztype& type = []() -> qztype&
    {
        static auto t = MakeHashed<qztyped_pointer>("qztyped_pointer");
        // The link context resolves typed references through this record.
        qzlink_context::SetTypedPointerType(&t);
        return t;
    }();
    return type;
}

namespace
{
// Every value type exists before main, like the registered classes.
[[maybe_unused]] const bool kValueTypesRegistered = []
{
    // A class registered earlier may already have built some of these; the call then just returns
    // the existing descriptor. A new value type needs its declaration in the header, its
    // definition above and a call in this list.
    qztype::Get<bool>();
    qztype::Get<int32_t>();
    qztype::Get<uint8_t>();
    qztype::Get<uint16_t>();
    qztype::Get<uint32_t>();
    qztype::Get<uint64_t>();
    qztype::Get<float>();
    qztype::Get<double>();
    qztype::Get<qzvector2f>();
    qztype::Get<qzvector3f>();
    qztype::Get<qzvector2d>();
    qztype::Get<qzvector3d>();
    qztype::Get<qzvector4d>();
    qztype::Get<qzmatrix3d>();
    qztype::Get<qzmatrix4d>();
    qztype::Get<qzquaterniond>();
    qztype::Get<qzstring>();
    qztype::Get<qzstring_u8>();
    qztype::Get<qzstringhash>();
    qztype::Get<qzmessagepumpid>();
    qztype::Get<qzgetinput<double>>();
    qztype::Get<qzgetinput<qzvector3d>>();
    qztype::Get<qzgetinput<qzmatrix4d>>();
    qztype::Get<qzgetinput<qzstring>>();
    qztype::Get<qzsetoutput<double>>();
    qztype::Get<qzproperty_qualified>();
    // This call also hands the descriptor to the link context, even if no member uses the type.
    qztype::Get<qztyped_pointer>();
    qztype::Get<void*>();
    return true;
}();
} // namespace
