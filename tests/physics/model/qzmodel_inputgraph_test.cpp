#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzmodel_inputgraph.h"
#include "physics/signal/integrator.h"
#include "physics/signal/sum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const qzmemberbase& Member(const qztype& type, const char* name)
{
    const qzmemberbase* member = type.FindProperty(name, std::char_traits<char>::length(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}
} // namespace

// A chain of sums, each reading the next one's output: closing it at either end is a loop, however long the
// chain; a constant that replaces a link breaks the chain.
TEST(qzmodel_inputgraph, FindsTheLoopAtTheEndOfALongChain)
{
    const qzmemberbase& input0 = Member(qztype::Get<sum>(), "Input0");
    const qzmemberbase& input1 = Member(qztype::Get<sum>(), "Input1");
    const qzmemberbase& output = Member(qztype::Get<sum>(), "Output");
    std::vector<char> sums(20000); // only their addresses stand for objects
    qzmodel_inputgraph graph;
    for (size_t i = 0; i + 1 < sums.size(); ++i)
    {
        ASSERT_FALSE(graph.ClosesLoop(&sums[i], input0, &sums[i + 1], output));
        graph.Connect(&sums[i], input0, &sums[i + 1], output);
    }
    EXPECT_TRUE(graph.ClosesLoop(&sums.back(), input1, &sums.front(), output));
    EXPECT_TRUE(graph.ClosesLoop(&sums[7], input0, &sums[7], output)) << "a sum reading itself";
    EXPECT_FALSE(graph.ClosesLoop(&sums[3], input1, &sums[7], output)) << "further down its own chain";

    graph.Disconnect(&sums[100], input0);
    EXPECT_FALSE(graph.ClosesLoop(&sums.back(), input1, &sums.front(), output));
    EXPECT_TRUE(graph.ClosesLoop(&sums.back(), input1, &sums[101], output));
    graph.Clear();
    EXPECT_FALSE(graph.ClosesLoop(&sums.back(), input1, &sums[101], output));
}

// An integrator's output is its state: reading it reads no input, so feedback through it is no loop. A branch that
// joins again is walked once.
TEST(qzmodel_inputgraph, StateOutputsAndJoinedBranchesCloseNoLoop)
{
    const qzmemberbase& input0 = Member(qztype::Get<sum>(), "Input0");
    const qzmemberbase& input1 = Member(qztype::Get<sum>(), "Input1");
    const qzmemberbase& output = Member(qztype::Get<sum>(), "Output");
    const qzmemberbase& integratorInput = Member(qztype::Get<integrator>(), "Input");
    const qzmemberbase& state = Member(qztype::Get<integrator>(), "Output");
    char level = 0;
    char error = 0;
    qzmodel_inputgraph graph;
    graph.Connect(&error, input0, &level, state);
    EXPECT_FALSE(graph.ClosesLoop(&level, integratorInput, &error, output));

    // A ladder of sums whose two inputs both read the next rung: 2^60 paths, 60 rungs.
    std::vector<char> rungs(61);
    for (size_t i = 0; i + 1 < rungs.size(); ++i)
    {
        graph.Connect(&rungs[i], input0, &rungs[i + 1], output);
        graph.Connect(&rungs[i], input1, &rungs[i + 1], output);
    }
    EXPECT_FALSE(graph.ClosesLoop(&error, input1, &rungs.front(), output));
    EXPECT_TRUE(graph.ClosesLoop(&rungs.back(), input1, &rungs.front(), output));
}

// A list of inputs reads several sources under one name: a loop through any of them is found, and connecting the
// list's name again (a single link) replaces them all.
TEST(qzmodel_inputgraph, ListInputsKeepEverySource)
{
    const qzmemberbase& input0 = Member(qztype::Get<sum>(), "Input0");
    const qzmemberbase& input1 = Member(qztype::Get<sum>(), "Input1");
    const qzmemberbase& output = Member(qztype::Get<sum>(), "Output");
    char list = 0; // a sum whose Input0 stands for a list of inputs
    char first = 0;
    char second = 0;
    qzmodel_inputgraph graph;
    graph.Add(&list, input0, &first, output);
    graph.Add(&list, input0, &second, output);
    EXPECT_TRUE(graph.ClosesLoop(&first, input1, &list, output));
    EXPECT_TRUE(graph.ClosesLoop(&second, input1, &list, output));

    graph.Connect(&list, input0, &first, output);
    EXPECT_FALSE(graph.ClosesLoop(&second, input1, &list, output));
    EXPECT_TRUE(graph.ClosesLoop(&first, input1, &list, output));
    graph.Disconnect(&list, input0);
    EXPECT_FALSE(graph.ClosesLoop(&first, input1, &list, output));
}
