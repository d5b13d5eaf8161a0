/*
 * Checks the component base class: its ids, its type record and its creation by name. Ids come
 * from one shared pool, taken on construction and given back on destruction, so the id tests
 * compare against the pool's state and not against fixed totals. Two registered test types
 * exercise the type records, one ordinary and one too large to allocate. The remaining tests check
 * name hashing against known FNV-1a values and the behaviour of a component that overrides
 * nothing.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmemberbase.h"
#include "physics/model/qzidpool.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// The oversized test type below must fail its allocation with null under the sanitizers too. Weak, so a
// second definition elsewhere in this test program takes precedence instead of clashing.
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    // By default AddressSanitizer ends the process on a request this large instead of returning
    // null.
    return "allocator_may_return_null=1";
}

// Test-only component types, registered as every component type is.
class qzuniverse_testpart : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzuniverse_testpart, qzuniverse, "qzuniverse_testpart");

    // Gives the type three states without a description of its own, which the last test relies on.
    qzuniverse_testpart() { SetContinuousStateCount(3); }

    double m_Gain = 2.5;
};

void qzuniverse_testpart::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Gain", &qzuniverse_testpart::m_Gain));
    type.SetCategory(4);
}

QZ_REGISTER_TYPE(qzuniverse_testpart);

// Too large for any heap: its factory must answer null.
class qzuniverse_hugepart : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzuniverse_hugepart, qzuniverse, "qzuniverse_hugepart");

    // 2^46 bytes, or 64 TiB. The shift is done in 64 bits because an int would overflow.
    uint8_t m_Bytes[uint64_t{1} << 46];
};

void qzuniverse_hugepart::DeclareMembers(qztype&)
{
}

// Registered as well, so that a null result in the creation test comes from the failed allocation
// and not from an unknown name.
QZ_REGISTER_TYPE(qzuniverse_hugepart);

namespace
{
// FNV-1a 64 over the bytes alone, as the published vectors are computed.
uint64_t Fnv1a(const char* text)
{
    // The FNV-1a starting value, which is also the result for empty text.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char* p = text; *p != 0; ++p)
    {
        // The XOR comes before the multiplication, as FNV-1a requires. The cast keeps a char above
        // 127 from being sign-extended into the upper bits.
        h = (h ^ static_cast<uint8_t>(*p)) * 0x100000001b3ull;
    }
    return h;
}

// Creates through the base type's record, as a caller that knows only the name would. The caller
// must destroy the result, which is null if creation fails.
qzuniverse* Create(const char* name)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    // Components derive from qzuniverse alone, so the object's address is that of its base part.
    return static_cast<qzuniverse*>(created.object);
}
} // namespace

TEST(qzuniverse, FirstComponentsGetIds33And34)
{
    // A fresh process: ids already held by components built before main (static defaults of some types)
    // come first, so the expectation counts them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process started anew, so components made by earlier tests have no
    // effect. If two ids were held before main, the expected ids are 35 and 36. The outcome
    // travels back as the exit code, and std::_Exit leaves without running static destructors.
    EXPECT_EXIT(
        {
            qzidpool& pool = qzuniverse::GetIDPool();
            const int32_t heldBeforeMain = qzuniverse::kIDPoolCount - static_cast<int32_t>(pool.GetFreeCount());
            qzuniverse first;
            qzuniverse second;
            const bool ok = first.GetObjectID() == 33 + heldBeforeMain && second.GetObjectID() == 34 + heldBeforeMain;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(qzuniverse, NextComponentTakesTheIdOfTheOneDestroyedLast)
{
    qzuniverse* a = qzmemory_Create<qzuniverse>();
    qzuniverse* b = qzmemory_Create<qzuniverse>();
    qzuniverse* c = qzmemory_Create<qzuniverse>();
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_NE(a->GetObjectID(), b->GetObjectID());
    EXPECT_NE(b->GetObjectID(), c->GetObjectID());
    // Read before the destruction, since b can't be used afterwards.
    const int32_t freed = b->GetObjectID();
    qzmemory_Destroy(b);
    // The pool hands out the id returned last first, so d gets b's id although a and c are still
    // alive.
    qzuniverse* d = qzmemory_Create<qzuniverse>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetObjectID(), freed);
    qzmemory_Destroy(d);
    qzmemory_Destroy(c);
    qzmemory_Destroy(a);
}

TEST(qzuniverse, ConcurrentCreationKeepsLiveIdsUniqueAndReturnsEveryId)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    constexpr int kBatch = 16;
    // One flag per id: set while a live component holds it.
    static std::array<std::atomic<uint8_t>, 16384> held{};
    // Failures are counted in atomics and checked after the join, which keeps the worker threads
    // free of test assertions.
    std::atomic<int> duplicates{0};
    std::atomic<int> outOfRange{0};
    qzidpool& pool = qzuniverse::GetIDPool();
    uint64_t freeBefore = 0;
    {
        // The free count is read under the pool's mutex, and the inner block releases it before
        // any thread starts.
        std::lock_guard<std::mutex> lock(pool.GetMutex());
        freeBefore = pool.GetFreeCount();
    }

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread makes 300 * 16 = 4800 components, 19200 over all four, but at most 64 of
        // them are alive at once. Ids are thus given back and taken again all the time while other
        // threads do the same.
        threads.emplace_back(
            [&]
            {
                std::array<qzuniverse*, kBatch> parts{};
                for (int round = 0; round < kRounds; ++round)
                {
                    for (qzuniverse*& part : parts)
                    {
                        part = qzmemory_Create<qzuniverse>();
                        const int32_t id = part->GetObjectID();
                        // Tested before the id is used as an index into the flags.
                        if (id <= 0 || id >= static_cast<int32_t>(held.size()))
                        {
                            ++outOfRange;
                        }
                        else if (held[id].exchange(1) != 0)
                        {
                            // The exchange sets the flag and returns its old value in one step, so
                            // of two live components with the same id the second one finds it
                            // already set.
                            ++duplicates;
                        }
                    }
                    for (qzuniverse* part : parts)
                    {
                        const int32_t id = part->GetObjectID();
                        if (id > 0 && id < static_cast<int32_t>(held.size()))
                        {
                            // The flag must be cleared before the component is destroyed. Once the
                            // id is back in the pool, another thread can take it and set the flag,
                            // and a later clear would wipe out that mark, while a late one could
                            // also count a false duplicate.
                            held[id].store(0);
                        }
                        qzmemory_Destroy(part);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(outOfRange.load(), 0);
    std::lock_guard<std::mutex> lock(pool.GetMutex());
    // Equal counts mean that every id taken by the threads came back.
    EXPECT_EQ(pool.GetFreeCount(), freeBefore);
}

TEST(qzuniverse, TypeRecordIsNamedQzuniverseWithOneNameMember)
{
    const qztype& type = qzuniverse::GetType();
    EXPECT_EQ(std::string(type.GetName().GetText(), type.GetName().GetLength()), "qzuniverse");
    // The type id is the hash of the name, so renaming a type changes its id.
    EXPECT_EQ(type.GetTypeId(), qzstringhash("qzuniverse").GetValue());
    // The name hash is FNV-1a over the name followed by one zero byte, whose XOR changes nothing.
    EXPECT_EQ(type.GetTypeId(), Fnv1a("qzuniverse") * qzstringhash::kPrime);
    EXPECT_EQ(type.GetBases().GetCount(), 0u);
    EXPECT_EQ(type.GetCategory(), 0u);
    ASSERT_EQ(type.GetMembers().GetCount(), 1u);
    const qzmemberbase* name = type.GetMembers()[0];
    EXPECT_EQ(std::string(name->GetName().GetText(), name->GetName().GetLength()), "Name");

    qzuniverse part;
    EXPECT_EQ(&part.GetObjectType(), &type);
    // Writing the member through its record changes the name of the component itself.
    name->FromText(&part, qzstring("Fuselage"));
    EXPECT_TRUE(part.GetName() == qzstring("Fuselage"));
}

TEST(qzuniverse, NameHashRestsOnFnv1aPublishedVectors)
{
    const struct
    {
        const char* text;
        uint64_t fnv1a;
    } cases[] = {{"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Fnv1a(c.text), c.fnv1a);
        // FromBytes includes the extra multiplication by the prime even though the length passed
        // leaves out the closing zero. Empty text therefore hashes to the starting value times the
        // prime, not to the starting value.
        EXPECT_EQ(qzstringhash::FromBytes(c.text, std::strlen(c.text)).GetValue(), c.fnv1a * qzstringhash::kPrime);
    }
}

TEST(qzuniverse, DerivedTypeIsCreatedByNameAndInheritsName)
{
    const qztype& base = qzuniverse::GetType();
    const qztype& derived = qztype::Get<qzuniverse_testpart>();
    EXPECT_EQ(derived.GetTypeId(), qzstringhash("qzuniverse_testpart").GetValue());
    ASSERT_EQ(derived.GetBases().GetCount(), 1u);
    EXPECT_EQ(derived.GetBases()[0], &base);
    EXPECT_EQ(derived.GetCategory(), 4u);
    bool listed = false;
    // The list is searched instead of counted because other types derive from the base too, such
    // as the oversized one above.
    for (const qztype* type : base.GetDerived())
    {
        listed = listed || type == &derived;
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(derived.IsDerivedFrom(base));
    EXPECT_FALSE(base.IsDerivedFrom(derived));

    // 19 is the length of the name without its closing zero and must change along with it.
    const qztyped_pointer created = base.CreateByName("qzuniverse_testpart", 19);
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(created.type, &derived);
    qzuniverse* part = static_cast<qzuniverse*>(created.object);
    EXPECT_EQ(&part->GetObjectType(), &derived);
    EXPECT_EQ(static_cast<qzuniverse_testpart*>(part)->m_Gain, 2.5);
    // The pointers are equal: the derived type finds the base's own member record, not a copy of
    // it.
    EXPECT_EQ(derived.FindProperty("Name", 4), base.FindProperty("Name", 4));
    EXPECT_NE(derived.FindProperty("Name", 4), nullptr);
    EXPECT_NE(derived.FindProperty("Gain", 4), nullptr);
    // The lookup goes from derived to base only, so the base doesn't see members its derived types
    // add.
    EXPECT_EQ(base.FindProperty("Gain", 4), nullptr);
    qzmemory_Destroy(part);
}

TEST(qzuniverse, UnknownNameOrFailedAllocationCreatesNothing)
{
    // An unknown name, an empty one, one in the wrong case, and a known type whose allocation
    // fails. In the last case the type is null as well, so a caller never gets a type without an
    // object.
    for (const char* name : {"nosuchpart", "", "QZUNIVERSE_TESTPART", "qzuniverse_hugepart"})
    {
        SCOPED_TRACE(name);
        const qztyped_pointer created = qzuniverse::GetType().CreateByName(name, std::strlen(name));
        EXPECT_EQ(created.type, nullptr);
        EXPECT_EQ(created.object, nullptr);
    }
    EXPECT_EQ(qztype::Get<qzuniverse_hugepart>().CreateInstance(), nullptr);
}

TEST(qzuniverse, ConstructionLeavesFieldsEmptyAndBaseOperationsInert)
{
    qzuniverse* part = Create("qzuniverse");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(&part->GetObjectType(), &qzuniverse::GetType());
    EXPECT_GT(part->GetObjectID(), qzuniverse::kIDPoolBase);
    EXPECT_EQ(part->GetStateOffset(), 0);
    EXPECT_EQ(part->GetContinuousStateCount(), 0);
    EXPECT_EQ(part->GetDiscreteStateSize(), 0);
    EXPECT_EQ(part->GetAirData(), nullptr);
    EXPECT_EQ(part->GetTelemetry(), nullptr);
    EXPECT_EQ(part->GetName().GetLength(), 0u);
    EXPECT_FALSE(part->IsAutoCreated());
    EXPECT_EQ(part->CreateDependent(), nullptr);
    // A marker that is not null, so the check below can tell an untouched argument from one set to
    // null. It is only compared, never followed.
    qzcontactsolver* record = reinterpret_cast<qzcontactsolver*>(part);
    EXPECT_FALSE(part->GetContactRecord(&record));
    EXPECT_EQ(record, reinterpret_cast<qzcontactsolver*>(part));
    qzmemory_Destroy(part);
}

TEST(qzuniverse, StatesWithoutOwnDescriptionFollowTheirDerivatives)
{
    qzuniverse* part = Create("qzuniverse_testpart");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->GetContinuousStateCount(), 3);
    // The method gets the address of element 1, so elements 0 and 4 guard both sides. The three
    // between start with values other than zero, so a zero there must have been written.
    int32_t kinds[5] = {7, 0x20003, -1, 99, 99};
    part->DescribeStates(kinds + 1);
    EXPECT_EQ(kinds[0], 7);
    EXPECT_EQ(kinds[1], 0);
    EXPECT_EQ(kinds[2], 0);
    EXPECT_EQ(kinds[3], 0);
    EXPECT_EQ(kinds[4], 99); // nothing past its own states
    qzmemory_Destroy(part);
}
