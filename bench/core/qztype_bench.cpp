/*
 * Times two lookups in the run-time type system: members by name hash in a class with 40 of them
 * over four inheritance levels, and a class by name among 150 derived ones, including its
 * creation. Each class in the chain declares ten doubles through a shared helper, while the leaf
 * classes come from one template. Types are requested before the timed loops begin.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

namespace
{
// Ten float64 members per class, four classes deep: 40 members, the last level three bases below the root.
template <int Level> struct bench_names;

// clang-format off
template <> struct bench_names<0> { static constexpr qzstring_view kNames[10] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}; };
// Each level has its own letter, so no name repeats along the inheritance chain.
template <> struct bench_names<1> { static constexpr qzstring_view kNames[10] = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"}; };
template <> struct bench_names<2> { static constexpr qzstring_view kNames[10] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}; };
template <> struct bench_names<3> { static constexpr qzstring_view kNames[10] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9"}; };

// clang-format on

template <int Level> void DeclareTen(qztype& type, int32_t offset)
{
    for (int i = 0; i < 10; ++i)
    {
        // Each element is declared as a member of its own, located by byte offset. A double takes
        // 8 bytes, so element 3 sits at offset + 24.
        type.AddMember(qzmemory_Create<qzmember_value<double>>(bench_names<Level>::kNames[i], 0u, offset + 8 * i));
    }
}

class bench_level0
{
public:
    QZ_DECLARE_TYPE(bench_level0, void, "bench_level0");
    virtual ~bench_level0() = default;
    double m_Values0[10] = {};
};

class bench_level1 : public bench_level0
{
public:
    QZ_DECLARE_TYPE(bench_level1, bench_level0, "bench_level1");
    double m_Values1[10] = {};
};

class bench_level2 : public bench_level1
{
public:
    QZ_DECLARE_TYPE(bench_level2, bench_level1, "bench_level2");
    double m_Values2[10] = {};
};

class bench_level3 : public bench_level2
{
public:
    QZ_DECLARE_TYPE(bench_level3, bench_level2, "bench_level3");
    double m_Values3[10] = {};
};

void bench_level0::DeclareMembers(qztype& type)
{
    // The offset is taken from the member itself, since the array need not start at zero: the
    // virtual destructor gives the object a hidden pointer, and deeper levels lie behind their
    // bases' fields.
    DeclareTen<0>(type, qzmember_OffsetOf(&bench_level0::m_Values0));
}

void bench_level1::DeclareMembers(qztype& type)
{
    DeclareTen<1>(type, qzmember_OffsetOf(&bench_level1::m_Values1));
}

void bench_level2::DeclareMembers(qztype& type)
{
    DeclareTen<2>(type, qzmember_OffsetOf(&bench_level2::m_Values2));
}

void bench_level3::DeclareMembers(qztype& type)
{
    DeclareTen<3>(type, qzmember_OffsetOf(&bench_level3::m_Values3));
}

// A root with 150 derived classes named "leaf_000" to "leaf_149".
class bench_root
{
public:
    QZ_DECLARE_TYPE(bench_root, void, "bench_root");
    // Must be virtual because CreateByName below destroys a leaf through a bench_root pointer.
    virtual ~bench_root() = default;
};

void bench_root::DeclareMembers(qztype&)
{
}

template <int N> struct bench_leaf_name
{
    // Spells N as three digits at compile time: 149 gives "leaf_149" and 7 gives "leaf_007". N
    // must stay within 0 to 999, as at 1000 the first character would no longer be a digit.
    static constexpr char kText[] = {
        'l', 'e', 'a', 'f', '_', char('0' + N / 100), char('0' + N / 10 % 10), char('0' + N % 10), 0};
};

template <int N> class bench_leaf : public bench_root
{
public:
    QZ_DECLARE_TYPE(bench_leaf, bench_root, bench_leaf_name<N>::kText);
    double m_Value = 0.0;
};

template <int N> void bench_leaf<N>::DeclareMembers(qztype&)
{
}

// The fold over the comma operator requests the types from left to right, so leaf_149 comes last.
template <int... I> void RegisterLeaves(std::integer_sequence<int, I...>)
{
    (qztype::Get<bench_leaf<I>>(), ...);
}
} // namespace

// Every one of the 40 member hashes, as a property reader looks up each key of a record.
static void FindPropertyByHash(benchmark::State& state)
{
    // Takes the deepest class, so the lookups cover members of its three bases as well as its own.
    const qztype& type = qztype::Get<bench_level3>();
    uint64_t hashes[40];
    for (int level = 0; level < 4; ++level)
    {
        for (int i = 0; i < 10; ++i)
        {
            // A template argument must be known at compile time, but level is a loop variable, so
            // each level is spelled out.
            const qzstring_view* names = level == 0   ? bench_names<0>::kNames
                                         : level == 1 ? bench_names<1>::kNames
                                         : level == 2 ? bench_names<2>::kNames
                                                      : bench_names<3>::kNames;
            // Level 2, index 3 fills slot 23. Collecting the hashes here leaves only the searches
            // in the timed loop.
            hashes[level * 10 + i] = names[i].hash.value;
        }
    }
    for (auto _ : state)
    {
        for (uint64_t hash : hashes)
        {
            benchmark::DoNotOptimize(type.FindPropertyByHash(hash));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 40);
}

BENCHMARK(FindPropertyByHash)->Name("qztype_FindPropertyByHash");

// The last of 150 classes, as the model loader creates a component named in a definition file.
static void CreateByName(benchmark::State& state)
{
    RegisterLeaves(std::make_integer_sequence<int, 150>());
    const qztype& root = qztype::Get<bench_root>();
    for (auto _ : state)
    {
        const qztyped_pointer made = root.CreateByName("leaf_149", 8);
        benchmark::DoNotOptimize(made.object);
        // Destroying the object in the loop keeps memory from growing with the pass count, so one
        // item is a creation and a destruction.
        qzmemory_Destroy(static_cast<bench_root*>(made.object));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(CreateByName)->Name("qztype_CreateByName");
