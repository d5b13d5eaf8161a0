#include "core/numerics/qzrandom.h"
#include "core/sys/qzsysdebug.h"
#include "support/qztest_logsandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

TEST(qzrandom, GlobalGeneratorWasSeededBeforeMain)
{
    qzrandomgenerator expected(qzrandom_seed);
    qzrandomgenerator copy(qzrandom_generator);
    // The global generator may have been stepped already; its state must lie on the seed's sequence.
    bool found = false;
    for (int i = 0; i < 100000 && !found; ++i)
    {
        uint32_t a[qzrandomgenerator::kWordCount];
        uint32_t b[qzrandomgenerator::kWordCount];
        expected.GetWords(a);
        copy.GetWords(b);
        found = std::equal(std::begin(a), std::end(a), std::begin(b));
        expected.Next();
    }
    EXPECT_TRUE(found);
}

TEST(qzrandom, InitReportsTheSeed)
{
    qztest_logsandbox sandbox;
    // The program's own module object; a second one would join (and at its end empty) the registry.
    qzmodule* module = nullptr;
    for (qzmodule* registered : qzmodule::GetModuleList())
    {
        if (std::string(registered->GetName()) == "qzrandom")
        {
            module = registered;
        }
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetOrder(), 5);
    EXPECT_EQ(module->Init(), 1);
    EXPECT_EQ(module->Shutdown(), 1);
    const std::string buffer = qztest_logsandbox::ReadBuffer();
    ASSERT_GT(buffer.size(), 38u);
    EXPECT_EQ(buffer.substr(12, 10), "-qzrandom:");
    EXPECT_EQ(buffer.substr(38), "(qzrandom=" + std::to_string(qzrandom_seed) + ") ");
}
