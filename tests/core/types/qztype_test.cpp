/*
 * Checks run-time type descriptors: which bases a class has, how its members are found by text or
 * hash, and how objects are made from a name. Small test classes hand their fields to a descriptor
 * in DeclareMembers, and the tests fetch that descriptor with qztype::Get and query it. Several
 * expectations depend on the order of the registration lines, because derived classes are listed
 * and searched in that order. Descriptors are shared between tests, so the thread test keeps a
 * class of its own whose first build it can observe. Value types such as numbers, vectors and
 * strings are checked against a table of names and ids.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/qztype_fixture.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzproperty_qualified.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
// A small family: a root, two levels below it, and two classes sharing one name registered in a known order.
class qztest_root
{
public:
    QZ_DECLARE_TYPE(qztest_root, void, "qztest_root");
    // Must stay virtual: DestroyMade deletes derived objects through a qztest_root pointer, and
    // qztest_grandchild holds a string of its own to release.
    virtual ~qztest_root() = default;

    // Returns a different number in each registered class, so a test can tell which class was
    // built even when two share a name.
    virtual int Kind() const { return 0; }

    qzstring m_Name;
    double m_Mass = 1.0;
};

class qztest_child : public qztest_root
{
public:
    QZ_DECLARE_TYPE(qztest_child, qztest_root, "qztest_child");

    int Kind() const override { return 1; }

    double m_Span = 0.0;
};

class qztest_grandchild : public qztest_child
{
public:
    QZ_DECLARE_TYPE(qztest_grandchild, qztest_child, "qztest_grandchild");

    int Kind() const override { return 2; }

    // Declared under the text "Name", the same as m_Name in the root, so that lookups have a clash
    // to resolve.
    qzstring m_OwnName;
};

class qztest_shared_first : public qztest_root
{
public:
    QZ_DECLARE_TYPE(qztest_shared_first, qztest_root, "qztest_shared");

    int Kind() const override { return 10; }
};

// Carries the same registered name as qztest_shared_first. Kind, 11 here against 10 there, is what
// tells the two apart.
class qztest_shared_second : public qztest_root
{
public:
    QZ_DECLARE_TYPE(qztest_shared_second, qztest_root, "qztest_shared");

    int Kind() const override { return 11; }
};

void qztest_root::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qztest_root::m_Name));
    type.AddMember(qzmember_Declare("Mass", &qztest_root::m_Mass));
}

void qztest_child::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Span", &qztest_child::m_Span));
}

// Reuses "Name" on purpose. A lookup on this class must give this entry, while "Mass" and "Span"
// still come from the classes above.
void qztest_grandchild::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qztest_grandchild::m_OwnName));
}

// Adds nothing, as the class has no fields of its own.
void qztest_shared_first::DeclareMembers(qztype&)
{
}

void qztest_shared_second::DeclareMembers(qztype&)
{
}

// Registration order decides which "qztest_shared" CreateByName makes.
QZ_REGISTER_TYPE(qztest_root);
// Must come before qztest_shared_first: a test expects the child at index 0 of the root's derived
// list and qztest_shared_first at index 1. The grandchild sits between them here but takes no slot
// there, since its base is the child.
QZ_REGISTER_TYPE(qztest_child);
QZ_REGISTER_TYPE(qztest_grandchild);
QZ_REGISTER_TYPE(qztest_shared_first);
QZ_REGISTER_TYPE(qztest_shared_second);

// Built only by the thread test, so its first build happens there.
std::atomic<int> g_FreshBuilds{0};

// Has no registration line and is named by no other test. An earlier Get would finish the build
// before the threads start, and the race would go untested.
class qztest_fresh : public qztest_root
{
public:
    QZ_DECLARE_TYPE(qztest_fresh, qztest_root, "qztest_fresh");

    double m_A = 0.0;
    double m_B = 0.0;
};

void qztest_fresh::DeclareMembers(qztype& type)
{
    // Counted before the sleep, so a second thread that wrongly entered during the wait would
    // raise the total to 2.
    g_FreshBuilds.fetch_add(1);
    // Widen the window in which other first callers arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    type.AddMember(qzmember_Declare("A", &qztest_fresh::m_A));
    type.AddMember(qzmember_Declare("B", &qztest_fresh::m_B));
}

// Needs a non-null object from the qztest_root family. The call is virtual, so the result
// describes the class really built, not the pointer type used here.
int KindOf(const qztyped_pointer& made)
{
    return static_cast<qztest_root*>(made.object)->Kind();
}

// The test that asked for the object owns it and must release it here once.
void DestroyMade(const qztyped_pointer& made)
{
    qzmemory_Destroy(static_cast<qztest_root*>(made.object));
}

// Passes pointer and length separately, so a name with a zero byte inside reaches the lookup
// whole.
qztyped_pointer CreateByText(std::string_view name)
{
    return qztype::Get<qztest_root>().CreateByName(name.data(), name.size());
}
} // namespace

TEST(qztype, IsDerivedFromFollowsBasesOnly)
{
    const qztype& root = qztype::Get<qztest_root>();
    const qztype& child = qztype::Get<qztest_child>();
    const qztype& grandchild = qztype::Get<qztest_grandchild>();

    // Covers a class against itself (true), against near and distant bases (true), against classes
    // below it (false) and against an unrelated value type (false).
    const struct
    {
        const qztype* type;
        const qztype* other;
        bool expected;
    } cases[] = {
        {&root, &root, true},         {&grandchild, &grandchild, true},
        {&root, &child, false},       {&child, &root, true},
        {&grandchild, &root, true},   {&grandchild, &child, true},
        {&child, &grandchild, false}, {&child, &qztype::Get<double>(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type->GetName().text << " / " << c.other->GetName().text);
        EXPECT_EQ(c.type->IsDerivedFrom(*c.other), c.expected);
    }
}

TEST(qztype, LinksBasesAndDerivedInRegistrationOrder)
{
    const qztype& root = qztype::Get<qztest_root>();
    const qztype& child = qztype::Get<qztest_child>();
    // Stops the test here if the list is empty, so that index 0 below is not read out of range.
    ASSERT_EQ(child.GetBases().GetCount(), 1u);
    EXPECT_EQ(child.GetBases()[0], &root);
    // A lower bound rather than an exact count: qztest_shared_second also derives from the root,
    // and qztest_fresh joins the list once the thread test has run.
    ASSERT_GE(root.GetDerived().GetCount(), 2u);
    EXPECT_EQ(root.GetDerived()[0], &child);
    EXPECT_EQ(root.GetDerived()[1], &qztype::Get<qztest_shared_first>());
    EXPECT_EQ(root.GetTypeId(), qzstring_view("qztest_root").hash.value);
    EXPECT_EQ(root.GetMembers().GetCount(), 2u);
    EXPECT_EQ(child.GetMembers().GetCount(), 1u); // own members only
}

TEST(qztype, FindPropertyPrefersTheClassOwnMember)
{
    const qzmemberbase* rootName = qztype::Get<qztest_root>().FindProperty(qzstring_u8("Name"));
    const qzmemberbase* grandName = qztype::Get<qztest_grandchild>().FindProperty(qzstring_u8("Name"));
    ASSERT_NE(rootName, nullptr);
    ASSERT_NE(grandName, nullptr);
    // The child declares no "Name", so the search moves up and must return the root's very entry;
    // comparing pointers rules out a copy.
    EXPECT_EQ(qztype::Get<qztest_child>().FindProperty(qzstring_u8("Name")), rootName);
    EXPECT_NE(grandName, rootName);
    EXPECT_EQ(qztype::Get<qztest_grandchild>().FindProperty(qzstring_u8("Mass")),
              qztype::Get<qztest_root>().FindProperty(qzstring_u8("Mass")));
    EXPECT_EQ(qztype::Get<qztest_grandchild>().FindProperty(qzstring_u8("Span")),
              qztype::Get<qztest_child>().GetMembers()[0]);
}

TEST(qztype, FindPropertyComparesLengthAndBytes)
{
    const qztype& child = qztype::Get<qztest_child>();
    // Near misses: wrong case, one letter short, one letter long, empty, and a real name with a
    // trailing space. A prefix match or a case-blind match would fail here.
    const char* missing[] = {"name", "Nam", "Names", "", "Mass "};
    for (const char* name : missing)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(child.FindProperty(qzstring_u8::ConstructFromCString(name)), nullptr);
    }
    // UTF-16 callers narrow first; a unit above 255 becomes "?" and so names no member.
    qzstring wide("Name");
    // The low byte of 0x0161 is 0x61, the letter "a". Narrowing by cutting off the high byte would
    // give "Name" again and find the member; replacement gives "N?me", which matches nothing.
    wide[1] = u'\u0161';
    EXPECT_EQ(child.FindProperty(qzstring_u8::ConstructFromString(wide)), nullptr);
}

TEST(qztype, FindPropertyByHashSearchesAllBases)
{
    const qztype& grandchild = qztype::Get<qztest_grandchild>();
    EXPECT_EQ(grandchild.FindPropertyByHash(qzstring_view("Mass").hash.value),
              qztype::Get<qztest_root>().FindProperty(qzstring_u8("Mass")));
    // Both the grandchild and the root have a member with this hash; the class's own entry must
    // win, as it does in the search by text.
    EXPECT_EQ(grandchild.FindPropertyByHash(qzstring_view("Name").hash.value), grandchild.GetMembers()[0]);
    EXPECT_EQ(grandchild.FindPropertyByHash(qzstring_view("Nothing").hash.value), nullptr);
    EXPECT_EQ(grandchild.FindPropertyByHash(0), nullptr);
}

TEST(qztype, CreateByNameFindsOwnNameThenDerivedInOrder)
{
    // The 13-byte row is "qztest_root", a zero byte and "x": a lookup that stopped at the zero
    // would wrongly build the root. The rows after it try a non-ASCII letter and a name one letter
    // short.
    const struct
    {
        std::string_view name;
        int kind; // -1: nothing created
    } cases[] = {
        {"qztest_root", 0},
        {"qztest_child", 1},
        {"qztest_grandchild", 2},
        {"qztest_shared", 10}, // the first registered of the two
        {"qztest_unknown", -1},
        {"", -1},
        {std::string_view("qztest_root\0x", 13), -1},
        {"qztest_r\xc3\xb6ot", -1},
        {"qztest_roo", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qztyped_pointer made = CreateByText(c.name);
        // A failed lookup must leave both fields null. The continue also keeps KindOf from being
        // called on a null object.
        if (c.kind < 0)
        {
            EXPECT_EQ(made.type, nullptr);
            EXPECT_EQ(made.object, nullptr);
            continue;
        }
        ASSERT_NE(made.object, nullptr);
        EXPECT_EQ(KindOf(made), c.kind);
        EXPECT_EQ(made.type->GetName().length, c.name.size());
        DestroyMade(made);
    }
}

TEST(qztype, CreateByNameBelowAClassReachesOnlyItsFamily)
{
    const qztyped_pointer made = qztype::Get<qztest_child>().CreateByName(qzstring_u8("qztest_grandchild"));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(KindOf(made), 2);
    EXPECT_EQ(made.type, &qztype::Get<qztest_grandchild>());
    DestroyMade(made);
    // The shared classes are siblings of the child, and the root is above it. The search goes down
    // from the class it is called on, so neither name is found.
    EXPECT_EQ(qztype::Get<qztest_child>().CreateByName(qzstring_u8("qztest_shared")).object, nullptr);
    EXPECT_EQ(qztype::Get<qztest_child>().CreateByName(qzstring_u8("qztest_root")).object, nullptr);
}

TEST(qztype, FindsAClassRegisteredOnlyInALinkedLibrary)
{
    // The class lives in a library that nothing here references; whole-archive linking keeps its initialiser.
    const qztyped_pointer made = qztype::Get<qztest_archive_root>().CreateByName(qzstring_u8("qztest_archived"));
    // If the linker dropped the initialiser, the name would be unknown and the result null.
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(static_cast<qztest_archive_root*>(made.object)->Answer(), 42);
    qzmemory_Destroy(static_cast<qztest_archive_root*>(made.object));
}

TEST(qztype, ValueTypesCarryTheirNamesAndIds)
{
    constexpr uint64_t kNameHash = 0; // the id is the name hash of the name

    // Rows with a literal id pin that exact value. Rows with kNameHash expect the id to equal the
    // hash computed from the name in the loop.
    const struct
    {
        const qztype* type;
        std::string_view name;
        uint64_t id;
    } cases[] = {
        {&qztype::Get<bool>(), "bool", 0xc101010101010101},
        {&qztype::Get<int32_t>(), "int32", 0xc34634723ed123a2},
        {&qztype::Get<uint8_t>(), "uint8", 0x020202020256769e},
        {&qztype::Get<uint16_t>(), "uint16", 0xc231609164af169e},
        {&qztype::Get<uint32_t>(), "uint32", 0xc23e709884af8c9e},
        {&qztype::Get<uint64_t>(), "uint64", 0xf382702ad28e62bc},
        {&qztype::Get<float>(), "float32", 0xb8eaac75a0647f08},
        {&qztype::Get<double>(), "float64", 0xb82349a9e5cba34f},
        {&qztype::Get<qzvector2f>(), "vector2_float32", 0x8a8e9f739a901835},
        {&qztype::Get<qzvector3f>(), "vector3_float32", 0xa343cd24ade23425},
        {&qztype::Get<qzvector2d>(), "vector2_float64", 0xba736781080a9c0f},
        {&qztype::Get<qzvector3d>(), "vector3_float64", 0xa343a2d3a4c23425},
        {&qztype::Get<qzvector4d>(), "vector4_float64", 0x6445a21d8de3a4c9},
        {&qztype::Get<qzmatrix3d>(), "matrix3_float64", 0xa318435745784758},
        {&qztype::Get<qzmatrix4d>(), "matrix4_float64", 0x39890127a0ef821a},
        {&qztype::Get<qzquaterniond>(), "quaternion_float64", kNameHash},
        {&qztype::Get<qzstring>(), "string8", 0xa428768cbd736e62},
        {&qztype::Get<qzstring_u8>(), "string8u", kNameHash},
        {&qztype::Get<qzstringhash>(), "qzstringhash", 0xa19fe82145ac8924},
        {&qztype::Get<qzmessagepumpid>(), "qzmessagepumpid", kNameHash},
        {&qztype::Get<qzgetinput<double>>(), "qzgetinput<double>", kNameHash},
        {&qztype::Get<qzgetinput<qzvector3d>>(), "qzgetinput<qzvector3d>", kNameHash},
        {&qztype::Get<qzgetinput<qzmatrix4d>>(), "qzgetinput<qzmatrix4d>", kNameHash},
        {&qztype::Get<qzgetinput<qzstring>>(), "qzgetinput<qzstring>", kNameHash},
        {&qztype::Get<qzsetoutput<double>>(), "qzsetoutput<double>", kNameHash},
        {&qztype::Get<qzproperty_qualified>(), "qzproperty_qualified", kNameHash},
        {&qztype::Get<qztyped_pointer>(), "qztyped_pointer", kNameHash},
        {&qztype::Get<void*>(), "pointer", kNameHash},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint64_t nameHash = qzstringhash::FromBytes(c.name.data(), c.name.size()).value;
        EXPECT_EQ(std::string_view(c.type->GetName().text, c.type->GetName().length), c.name);
        EXPECT_EQ(c.type->GetName().hash.value, nameHash);
        // Zero in the table is a marker, not an expected id, so it is swapped for the computed
        // hash before comparing.
        EXPECT_EQ(c.type->GetTypeId(), c.id == kNameHash ? nameHash : c.id);
        EXPECT_TRUE(c.type->GetBases().IsEmpty());
        EXPECT_TRUE(c.type->GetMembers().IsEmpty());
        EXPECT_EQ(c.type->GetCategory(), 0u);
    }
}

TEST(qztype, CreateInstanceGivesTheValueDefaults)
{
    auto* matrix = static_cast<qzmatrix4d*>(qztype::Get<qzmatrix4d>().CreateInstance());
    ASSERT_NE(matrix, nullptr);
    for (int k = 0; k < 16; ++k)
    {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the default is the
        // identity whether it is stored by rows or by columns.
        EXPECT_EQ(matrix->m[k], k % 5 == 0 ? 1.0 : 0.0) << k;
    }
    qzmemory_Destroy(matrix);

    auto* rotation = static_cast<qzquaterniond*>(qztype::Get<qzquaterniond>().CreateInstance());
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->w, 1.0);
    EXPECT_EQ(rotation->x, 0.0);
    EXPECT_EQ(rotation->y, 0.0);
    EXPECT_EQ(rotation->z, 0.0);
    qzmemory_Destroy(rotation);

    auto* flag = static_cast<bool*>(qztype::Get<bool>().CreateInstance());
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(*flag);
    qzmemory_Destroy(flag);

    auto* input = static_cast<qzgetinput<double>*>(qztype::Get<qzgetinput<double>>().CreateInstance());
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->IsConnected());
    EXPECT_EQ(input->source, nullptr);
    EXPECT_EQ(input->Get(), 0.0);
    qzmemory_Destroy(input);

    // The pointer type has a descriptor but builds no instance, so callers must expect null from
    // CreateInstance.
    EXPECT_EQ(qztype::Get<void*>().CreateInstance(), nullptr);
}

TEST(qztype, CreateInstanceOfString8CountsOneLiveString)
{
    const int32_t before = qzstring::GetLiveCount();
    auto* text = static_cast<qzstring*>(qztype::Get<qzstring>().CreateInstance());
    // Read directly after the creation so that little can disturb the count. With 5 strings alive
    // before, this must read 6, and 5 again after the destroy. A string kept by the descriptor
    // itself would break both checks.
    const int32_t during = qzstring::GetLiveCount();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(during, before + 1);
    EXPECT_TRUE(text->IsEmpty());
    qzmemory_Destroy(text);
    EXPECT_EQ(qzstring::GetLiveCount(), before);
}

TEST(qztype, UnconnectedInputsReadZero)
{
    EXPECT_EQ(qzgetinput<double>().Get(), 0.0);
    // Here the matrix is all zeros, unlike CreateInstance for the same type, which gives the
    // identity.
    const qzmatrix4d m = qzgetinput<qzmatrix4d>().Get();
    for (double element : m.m)
    {
        EXPECT_EQ(element, 0.0);
    }
    EXPECT_EQ(qzgetinput<qzvector3d>().Get().z, 0.0);
    EXPECT_TRUE(qzgetinput<qzstring>().Get().IsEmpty());
    qzsetoutput<double>().Set(1.0); // unbound: calls nothing
}

TEST(qztype, ConcurrentFirstCallsBuildOneDescriptor)
{
    constexpr int kThreads = 8;
    // The count must match the number of threads started below. With fewer threads the latch would
    // never open and the joins would hang.
    std::latch start(kThreads);
    // Sized in advance so that each thread writes to its own slot, with no lock and no
    // reallocation.
    std::vector<const qztype*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop variable changes while the thread runs.
        // The rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back(
            [&, i]
            {
                start.arrive_and_wait();
                seen[i] = &qztype::Get<qztest_fresh>();
            });
    }
    for (std::thread& thread : threads)
    {
        // All threads must finish before seen is read; the join also makes their writes visible
        // here.
        thread.join();
    }
    EXPECT_EQ(g_FreshBuilds.load(), 1);
    for (const qztype* type : seen)
    {
        EXPECT_EQ(type, seen[0]);
    }
    // Both members must be present once, so the shared descriptor is complete and was not filled
    // twice.
    EXPECT_EQ(seen[0]->GetMembers().GetCount(), 2u);
    uint64_t links = 0;
    // Counts how often the root lists this class. Two builds could have linked it twice, which a
    // plain search for its presence would miss.
    for (const qztype* derived : qztype::Get<qztest_root>().GetDerived())
    {
        links += derived == seen[0] ? 1 : 0;
    }
    EXPECT_EQ(links, 1u);
}
