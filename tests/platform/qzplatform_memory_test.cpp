/*
 * Checks how a process's resident memory is summed from text in the format of Linux's smaps, where
 * a header line opens a mapping and the Rss line under it gives its size. The header decides the
 * total: mappings of a file go to files, the others to anonymous. Fixed texts, first whole and
 * then damaged, go through the parser, and the last test reads the running process itself. In all
 * of them resident must equal anonymous plus files.
 */
#include "platform/qzplatform_memory.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The text counts in kB and the results are in bytes, so 300 kB must come out as 307200.
constexpr uint64_t kKilobyte = 1024;

// A shortened smaps text of a program on the software rasteriser: its code, the driver, the shader compiler, a
// bracketed heap, a mapping without a path and one field that is not resident memory.
const std::string kSmaps = "55d0c0000000-55d0c0100000 r-xp 00000000 fe:01 1234                       /opt/rcsim/rcsim\n"
                           "Size:               1024 kB\n"
                           "Rss:                 300 kB\n"
                           "Pss:                 300 kB\n"
                           "55d0c1000000-55d0c2000000 rw-p 00000000 00:00 0                          [heap]\n"
                           "Rss:                2000 kB\n"
                           "7f0000000000-7f0004000000 rw-p 00000000 00:00 0 \n"
                           "Rss:               50000 kB\n"
                           "Swap:                 12 kB\n"
                           "7f1000000000-7f1003000000 r-xp 00000000 fe:01 77   /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
                           "Rss:               57000 kB\n"
                           "7f2000000000-7f2001000000 r-xp 00000000 fe:01 78   /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so\n"
                           "Rss:                9000 kB\n"
                           "7f2100000000-7f2100100000 r--p 00000000 fe:01 79   /usr/lib/x86_64-linux-gnu/libGLdispatch.so.0.0.0\n"
                           "Rss:                 600 kB\n"
                           "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n"
                           "Rss:                 100 kB\n"
                           "VmFlags: rd wr mr mw me gd ac\n";
} // namespace

TEST(qzplatform_memory, SmapsSplitsAnonymousMemoryFromFilesAndNamesTheDriverAndShaderCompiler)
{
    const qzplatform_process_memory memory = qzplatform_memory::ParseSmaps(kSmaps.data(), kSmaps.size());
    // The heap, the mapping without a path and the stack give 52100 kB. The 12 kB of Swap under
    // the second of them must not be added.
    EXPECT_EQ(memory.anonymous, (2000u + 50000u + 100u) * kKilobyte);
    // The driver and the shader compiler are parts of this total, not additions to it: 57000 +
    // 9600 of the 66900 kB, which leaves 300 kB for the program's own code.
    EXPECT_EQ(memory.files, (300u + 57000u + 9000u + 600u) * kKilobyte);
    EXPECT_EQ(memory.shader_compiler, 57000u * kKilobyte);
    // The GL dispatch library counts as driver along with the one in the dri folder.
    EXPECT_EQ(memory.driver, (9000u + 600u) * kKilobyte);
    EXPECT_EQ(memory.resident, memory.anonymous + memory.files);
}

TEST(qzplatform_memory, DamagedOrCutSmapsCountsOnlyWhatItCanRead)
{
    struct damaged
    {
        const char* text;
        uint64_t resident_kb;
    };
    // An Rss line counts only under a header that could be read; "zz" is not hexadecimal, so its
    // 500 kB belong to no mapping. The last row shows that a header cut after the permissions
    // still opens one, and that two Rss lines under it add up, 7 + 8 = 15.
    const damaged cases[] = {
        {"", 0},
        {"Rss: 500 kB\n", 0},                                     // before any mapping
        {"zz-7f rw-p 0 0 0\nRss: 500 kB\n", 0},                  // not a mapping header
        {"7f00-7f01 rw-p 00000000 00:00 0\nRss: 500 kB", 500},    // no final line break
        {"7f00-7f01 rw-p 00000000 00:00 0\nRss:\n", 0},           // no number
        {"7f00-7f01 rw-p\nRss: 7 kB\nRss: 8 kB\n", 15},           // short header: anonymous
    };
    for (const damaged& c : cases)
    {
        const std::string text = c.text;
        const qzplatform_process_memory memory = qzplatform_memory::ParseSmaps(text.data(), text.size());
        EXPECT_EQ(memory.resident, c.resident_kb * kKilobyte) << c.text;
        EXPECT_EQ(memory.resident, memory.anonymous + memory.files) << c.text;
    }
    // A null text gives zero totals even when a length comes with it.
    EXPECT_EQ(qzplatform_memory::ParseSmaps(nullptr, 10).resident, 0u);
}

TEST(qzplatform_memory, ThisProcessHasResidentCodeAndHeap)
{
    qzplatform_process_memory memory;
    // The real figures differ from run to run, so only their presence and their sum can be
    // checked.
    ASSERT_TRUE(qzplatform_memory::ReadProcess(memory));
    EXPECT_GT(memory.anonymous, 0u);
    EXPECT_GT(memory.files, 0u);
    EXPECT_EQ(memory.resident, memory.anonymous + memory.files);
}
