#pragma once
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qztyped_pointer.h"

#include <cstdint>
#include <type_traits>

class qzmemberbase;
class qzstring;
class qzstring_u8;
class qzstringhash;
struct qzmatrix3d;
struct qzmatrix4d;
struct qzmessagepumpid;
struct qzproperty_qualified;
struct qzquaterniond;
struct qzvector2d;
struct qzvector2f;
struct qzvector3d;
struct qzvector3f;
struct qzvector4d;
template <typename T> struct qzgetinput;
template <typename T> struct qzsetoutput;

// Static descriptor of a registered class or value type: name, 64-bit type id, direct bases, the types
// derived from it and the member descriptors the type itself declares. Reached only through
// qztype::Get<T>(), built once on first use under thread-safe static initialisation and destroyed at
// exit. After start-up it is only read, from any thread, without a lock.
//
// A registered class says who it is with QZ_DECLARE_TYPE in its body, defines DeclareMembers, and
// registers itself before main with QZ_REGISTER_TYPE in its .cpp:
//     class qzwidget : public qzthing { public: QZ_DECLARE_TYPE(qzwidget, qzthing, "qzwidget"); ... };
//     void qzwidget::DeclareMembers(qztype& type) { type.AddMember(qzmember_Declare("Mass", &qzwidget::m_Mass)); }
//     QZ_REGISTER_TYPE(qzwidget);
class qztype
{
public:
    qztype(uint64_t typeId, const qzstring_view& name, uint32_t category = 0);
    qztype(const qztype&) = delete;
    qztype& operator=(const qztype&) = delete;
    // Destroys the owned member descriptors in list order and frees the three lists. It does not
    // unlink this descriptor from the lists of others: descriptors die together at exit.
    virtual ~qztype();

    // One value or object of the type, counted and initialised to its default; null when the
    // allocation failed or the type has no instances (the "pointer" descriptor, abstract classes).
    virtual void* CreateInstance() const;

    template <typename T> static qztype& Get();

    // This type is other, or one of its bases is derived from other (bases in order, depth first).
    bool IsDerivedFrom(const qztype& other) const;
    // Own members in list order, then the bases depth first: a member hides a base member of that name.
    qzmemberbase* FindProperty(const qzstring_u8& name) const;
    qzmemberbase* FindProperty(const char* name, uint64_t length) const;
    qzmemberbase* FindPropertyByHash(uint64_t nameHash) const;
    // Creates an object of the type of that exact name: this type first, then the derived types in
    // registration order, depth first; the first non-null object wins. {null, null} when none.
    qztyped_pointer CreateByName(const char* name, uint64_t length) const;
    qztyped_pointer CreateByName(const qzstring_u8& name) const;

    // Building, only while the descriptor is made: links both ways (lists grow by capacity × 3/2 + 8).
    void AddBase(qztype& base);
    // Takes ownership; a null descriptor (failed allocation) is skipped.
    void AddMember(qzmemberbase* member);

    void SetCategory(uint32_t category) { m_Category = category; }

    uint64_t GetTypeId() const { return m_TypeId; }

    const qzstring_view& GetName() const { return m_Name; }

    const qzlist<qztype*>& GetBases() const { return m_Bases; }

    const qzlist<qztype*>& GetDerived() const { return m_Derived; }

    const qzlist<qzmemberbase*>& GetMembers() const { return m_Members; }

    uint32_t GetCategory() const { return m_Category; }

private:
    uint64_t m_TypeId = 0; // fixed for the stored value types, else the name hash of the name
    qzstring_view m_Name;  // a literal
    qzlist<qztype*> m_Bases;
    qzlist<qztype*> m_Derived;
    qzlist<qzmemberbase*> m_Members; // owned, in declaration order
    uint32_t m_Category = 0;         // grouping bits of component classes (0x20, 0x1, 0x2, 0x4 tested)
};

// Inside a registered class: its own type, its direct base (void for a root), its name, and the
// declaration of the function that creates its member descriptors in declaration order.
#define QZ_DECLARE_TYPE(Class, Base, Name)                                                                             \
    using qztype_self = Class;                                                                                         \
    using qztype_base = Base;                                                                                          \
    static constexpr qzstring_view kTypeName{Name};                                                                    \
    static void DeclareMembers(qztype& type)

// In the class's .cpp: builds the descriptor before main, so that the class is reachable from its
// base's derived list (and from CreateByName) before any file is read.
// Numbered by __COUNTER__, not __LINE__: files compiled in one batch may register on the same line.
#define QZ_REGISTER_TYPE(Class) QZ_REGISTER_TYPE_AT(Class, __COUNTER__)
#define QZ_REGISTER_TYPE_AT(Class, Number) QZ_REGISTER_TYPE_JOIN(Class, Number)
#define QZ_REGISTER_TYPE_JOIN(Class, Number)                                                                           \
    namespace                                                                                                          \
    {                                                                                                                  \
    [[maybe_unused]] const qztype& qztype_registered_##Number = qztype::Get<Class>();                                  \
    }

// A class that declares itself with QZ_DECLARE_TYPE (not merely derived from one that does).
template <typename C>
concept qztype_registered = requires
{
    typename C::qztype_self;
}
&&std::is_same_v<typename C::qztype_self, C>;

// The descriptor of a registered class: built by its constructor, which runs inside the function-local
// static of qztype::Get<T>, so concurrent first callers wait for one build.
template <typename T> class qztype_class final : public qztype
{
public:
    qztype_class()
        : qztype(T::kTypeName.hash, T::kTypeName)
    {
        using Base = typename T::qztype_base;
        if constexpr (!std::is_void_v<Base>)
        {
            static_assert(std::is_base_of_v<Base, T>, "QZ_DECLARE_TYPE names a base the class does not derive from");
            AddBase(qztype::Get<Base>());
        }
        T::DeclareMembers(*this);
    }

    void* CreateInstance() const override
    {
        if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        {
            return nullptr;
        }
        else
        {
            return qzmemory_Create<T>();
        }
    }
};

template <typename T> qztype& qztype::Get()
{
    static_assert(std::is_same_v<typename T::qztype_self, T>,
                  "the class lacks its own QZ_DECLARE_TYPE (a base's declaration does not register it)");
    static qztype_class<T> type;
    return type;
}

// The value types, built in qztype.cpp with their fixed or name-hash ids.
template <> qztype& qztype::Get<bool>();            // "bool"
template <> qztype& qztype::Get<int32_t>();         // "int32"
template <> qztype& qztype::Get<uint8_t>();         // "uint8"
template <> qztype& qztype::Get<uint16_t>();        // "uint16"
template <> qztype& qztype::Get<uint32_t>();        // "uint32"
template <> qztype& qztype::Get<uint64_t>();        // "uint64"
template <> qztype& qztype::Get<float>();           // "float32"
template <> qztype& qztype::Get<double>();          // "float64"
template <> qztype& qztype::Get<qzvector2f>();      // "vector2_float32"
template <> qztype& qztype::Get<qzvector3f>();      // "vector3_float32"
template <> qztype& qztype::Get<qzvector2d>();      // "vector2_float64"
template <> qztype& qztype::Get<qzvector3d>();      // "vector3_float64"
template <> qztype& qztype::Get<qzvector4d>();      // "vector4_float64"
template <> qztype& qztype::Get<qzmatrix3d>();      // "matrix3_float64"
template <> qztype& qztype::Get<qzmatrix4d>();      // "matrix4_float64"
template <> qztype& qztype::Get<qzquaterniond>();   // "quaternion_float64"
template <> qztype& qztype::Get<qzstring>();        // "string8"
template <> qztype& qztype::Get<qzstring_u8>();     // "string8u"
template <> qztype& qztype::Get<qzstringhash>();    // "qzstringhash"
template <> qztype& qztype::Get<qzmessagepumpid>(); // "qzmessagepumpid"
template <> qztype& qztype::Get<qzgetinput<double>>();
template <> qztype& qztype::Get<qzgetinput<qzvector3d>>();
template <> qztype& qztype::Get<qzgetinput<qzmatrix4d>>();
template <> qztype& qztype::Get<qzgetinput<qzstring>>();
template <> qztype& qztype::Get<qzsetoutput<double>>();
template <> qztype& qztype::Get<qzproperty_qualified>();
template <> qztype& qztype::Get<qztyped_pointer>();
template <> qztype& qztype::Get<void*>(); // "pointer": the target of pointer members; no instances
