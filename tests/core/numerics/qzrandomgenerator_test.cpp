/*
 * Checks the generator from its seeding up to the quality of its uniform numbers. The seed words,
 * the warm-up and a single step are each recomputed here from their formulas, and whole sequences
 * are compared with a stored table and, where Python is found, with the output of the reference
 * script. SetWords and GetWords give the tests direct access to the state that Next advances.
 */
#include "core/numerics/qzrandomgenerator.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The first ten outputs after seeding, from tests/reference/qzrandomgenerator_reference.py.
struct reference_sequence
{
    uint32_t seed;
    std::vector<uint32_t> outputs;
};

// clang-format off
const reference_sequence kReference[] = {
    {0, {1445749771u, 2509506533u, 1448685498u, 3417165405u, 488436217u, 903297720u, 1687405848u, 3011255703u,
         2386904487u, 3235381600u}},
    {12345, {1584933689u, 388135430u, 2750523407u, 104033629u, 1326905713u, 1039680135u, 3028342092u, 3168545037u,
             176651618u, 927623434u}},
};

// clang-format on

std::string FirstTen(uint32_t seed)
{
    // The layout has to equal a line of the reference script's output: the seed, a space, then the
    // outputs with a u suffix, as in "0 1445749771u, 2509506533u, ...".
    qzrandomgenerator generator(seed);
    std::string text = std::to_string(seed) + " ";
    for (int i = 0; i < 10; ++i)
    {
        text += (i > 0 ? ", " : "") + std::to_string(generator.Next()) + "u";
    }
    return text;
}
} // namespace

TEST(qzrandomgenerator, SeedFillsTheWordsBeforeTheWarmUp)
{
    for (const uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(seed);
        uint32_t words[qzrandomgenerator::kWordCount];
        qzrandomgenerator::ComputeSeedWords(seed, words);
        uint32_t s = seed;
        for (uint32_t word : words)
        {
            // The product is formed in 64 bits and cut to its low 32. From seed 0 the first word
            // is 0 - 1, which wraps to 0xFFFFFFFF, so a zero seed does not leave the state at
            // zero.
            s = uint32_t(uint64_t(s) * 29943829u - 1u);
            EXPECT_EQ(word, s);
        }
        // Seed is those words followed by 19 discarded steps.
        qzrandomgenerator manual;
        manual.SetWords(words);
        for (int i = 0; i < 19; ++i)
        {
            manual.Next();
        }
        qzrandomgenerator seeded(seed);
        EXPECT_EQ(seeded.Next(), manual.Next());
    }
    uint32_t zero[qzrandomgenerator::kWordCount];
    qzrandomgenerator::ComputeSeedWords(0, zero);
    EXPECT_EQ(zero[0], 0xFFFFFFFFu);
    EXPECT_EQ(zero[1], uint32_t(0xFFFFFFFFull * 29943829u - 1u));
}

TEST(qzrandomgenerator, StepFollowsTheMultiplyWithCarryFormula)
{
    qzrandomgenerator generator;
    const uint32_t words[qzrandomgenerator::kWordCount] = {1, 2, 3, 4, 5};
    generator.SetWords(words);
    // The oldest word gets the largest factor and the fifth word is the carry. The sum is
    // 8444457592, so the output is its low half, 4149490296, and the new carry is its high half,
    // 1.
    const uint64_t sum = 2111111111ull * 4 + 1492ull * 3 + 1776ull * 2 + 5115ull * 1 + 5;
    EXPECT_EQ(generator.Next(), uint32_t(sum));
    uint32_t after[qzrandomgenerator::kWordCount];
    generator.GetWords(after);
    EXPECT_EQ(after[0], uint32_t(sum));
    EXPECT_EQ(after[1], 1u);
    EXPECT_EQ(after[2], 2u);
    EXPECT_EQ(after[3], 3u);
    EXPECT_EQ(after[4], uint32_t(sum >> 32));
}

TEST(qzrandomgenerator, MatchesTheReferenceSequences)
{
    for (const reference_sequence& reference : kReference)
    {
        SCOPED_TRACE(reference.seed);
        qzrandomgenerator generator(reference.seed);
        for (uint32_t expected : reference.outputs)
        {
            EXPECT_EQ(generator.Next(), expected);
        }
    }
}

TEST(qzrandomgenerator, MatchesTheReferenceScriptWhenPythonIsThere)
{
    // A machine without Python skips this test; the stored table above still checks the same two
    // seeds.
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not found";
    }
    qztest_tempfolder folder("qzrandomgenerator");
    const std::string output = folder.File("reference.txt");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzrandomgenerator_reference.py", {}, output));
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(output);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, FirstTen(0) + "\n" + FirstTen(12345) + "\n");
}

TEST(qzrandomgenerator, EqualSeedsGiveEqualSequencesAndCopiesContinueThem)
{
    qzrandomgenerator a(777);
    qzrandomgenerator b(777);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(a.Next(), b.Next());
    }
    // Copied after 1000 steps, so the copy must take over the current state; one that started
    // again from the seed would differ here.
    qzrandomgenerator copy(a);
    EXPECT_EQ(copy.Next(), a.Next());
}

TEST(qzrandomgenerator, UniformRealStaysBelowOne)
{
    // The largest output maps to 1 - 2^-32, which a double holds exactly but a float would round
    // up to 1. kToUnit is 2^-32.
    EXPECT_LT(qzrandomgenerator::ToUniform(0xFFFFFFFFu), 1.0);
    EXPECT_EQ(qzrandomgenerator::ToUniform(0), 0.0);
    EXPECT_EQ(qzrandomgenerator::ToUniform(0x80000000u), 0.5);
    EXPECT_EQ(qzrandomgenerator::kToUnit, 2.3283064365386963e-10);
}

TEST(qzrandomgenerator, UniformRealPassesAChiSquareTest)
{
    constexpr int kBins = 100;
    constexpr int kDraws = 1000000;
    qzrandomgenerator generator(20240607);
    std::vector<int> counts(kBins, 0);
    for (int i = 0; i < kDraws; ++i)
    {
        const double u = generator.NextUniform();
        // This must stop the test: u = 1.0 would give bin 100, one past the end of counts.
        ASSERT_LT(u, 1.0);
        ++counts[int(u * kBins)];
    }
    // Each bin expects 10000 draws; a bin with 10100 adds 100 * 100 / 10000 = 1 to the sum.
    const double expected = double(kDraws) / kBins;
    double chiSquare = 0.0;
    for (int count : counts)
    {
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    // 0.1 % and 99.9 % points of the chi-square distribution with 99 degrees of freedom.
    EXPECT_GT(chiSquare, 61.1);
    // The bounds work both ways, since counts that are too even are as suspicious as uneven ones.
    // The fixed seed makes the result the same on each run.
    EXPECT_LT(chiSquare, 148.2);
}
