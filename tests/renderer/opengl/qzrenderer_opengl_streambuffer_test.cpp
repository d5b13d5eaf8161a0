#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glrecorder.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The answers the fence wait gets, one a call; past the end it answers "signalled".
struct fencescript
{
    static fencescript& Get()
    {
        static fencescript script;
        return script;
    }

    std::vector<GLenum> answers;
    size_t waits = 0;
    int deletes = 0;
};

// A table with only the three sync calls, scripted; no context is needed.
class scriptedsync
{
public:
    explicit scriptedsync(std::vector<GLenum> answers)
    {
        fencescript::Get() = fencescript{std::move(answers)};
        m_Table.glFenceSync = [](GLenum, GLbitfield) { return reinterpret_cast<GLsync>(std::uintptr_t(0x51)); };
        m_Table.glClientWaitSync = [](GLsync, GLbitfield, GLuint64)
        {
            fencescript& script = fencescript::Get();
            const size_t at = script.waits++;
            return at < script.answers.size() ? script.answers[at] : GLenum(GL_ALREADY_SIGNALED);
        };
        m_Table.glDeleteSync = [](GLsync) { ++fencescript::Get().deletes; };
        qzwinogl_functions::Install(&m_Table);
    }

    ~scriptedsync() { qzwinogl_functions::Install(nullptr); }

    scriptedsync(const scriptedsync&) = delete;
    scriptedsync& operator=(const scriptedsync&) = delete;

private:
    qzwinogl_functions m_Table;
};
} // namespace

TEST(qzrenderer_opengl_streambuffer, WaitEndsOnSignalOrFailureAndAlwaysRewinds)
{
    struct wait_case
    {
        const char* name;
        std::vector<GLenum> answers;
        size_t waits;
        bool logged;
    };

    const wait_case cases[] = {
        {"signalled at once", {GL_ALREADY_SIGNALED}, 1, false},
        {"timeouts, then satisfied", {GL_TIMEOUT_EXPIRED, GL_TIMEOUT_EXPIRED, GL_CONDITION_SATISFIED}, 3, false},
        // A lost context fails every wait: one failure must end the loop, not spin for ever.
        {"failed", {GL_TIMEOUT_EXPIRED, GL_WAIT_FAILED, GL_WAIT_FAILED}, 2, true},
    };
    for (const wait_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const scriptedsync sync(c.answers);
        const qztest_logcapture log;
        qzrenderer_opengl_streambuffer buffer;
        buffer.Fence();
        buffer.m_VertexWriteOffset = 4096;
        buffer.m_IndexWriteOffset = 512;
        buffer.WaitAndRewind();
        EXPECT_EQ(fencescript::Get().waits, c.waits);
        EXPECT_EQ(fencescript::Get().deletes, 1);
        EXPECT_FALSE(buffer.HasFence());
        EXPECT_EQ(buffer.m_VertexWriteOffset, 0u);
        EXPECT_EQ(buffer.m_IndexWriteOffset, 0u);
        EXPECT_EQ(log.Contains("(streaming buffer fence wait failed)"), c.logged) << log.GetText();
    }
}

namespace
{
// The recording table with buffer storage whose mapping the driver refuses above a size limit.
struct limitedmapping
{
    static uint64_t& Limit()
    {
        static uint64_t limit = 0;
        return limit;
    }

    limitedmapping()
    {
        qzrenderer_opengl_statecache::Create();
        qzwinogl_functions& table = gl.GetTable();
        table.glBufferStorage = [](GLenum, GLsizeiptr, const void*, GLbitfield) {};
        table.glMapBufferRange = [](GLenum, GLintptr, GLsizeiptr length, GLbitfield) -> void*
        {
            static uint8_t store[8];
            return uint64_t(length) <= Limit() ? store : nullptr;
        };
    }

    ~limitedmapping() { qzrenderer_opengl_statecache::Destroy(); }

    limitedmapping(const limitedmapping&) = delete;
    limitedmapping& operator=(const limitedmapping&) = delete;

    qztest_glrecorder gl;
};
} // namespace

TEST(qzrenderer_opengl_streambuffer, RefusedGrowthKeepsTheSizesItHadOrLeavesNoMapping)
{
    const limitedmapping driver;
    limitedmapping::Limit() = 1048576;
    qzrenderer_opengl_streambuffer buffer;
    ASSERT_TRUE(buffer.Create());
    ASSERT_TRUE(buffer.Reserve(300000, 0));
    EXPECT_EQ(buffer.GetVertexCapacity(), 524288u);
    EXPECT_EQ(buffer.GetIndexCapacity(), qzrenderer_opengl_streambuffer::kFirstIndexBytes);

    {
        // 2 MiB is refused: the buffer is made again at the sizes it had.
        const qztest_logcapture log;
        EXPECT_FALSE(buffer.Reserve(2000000, 0));
        EXPECT_TRUE(log.Contains("(streaming buffer could not grow to 2097152 and 65536 bytes)")) << log.GetText();
        EXPECT_TRUE(buffer.IsMapped());
        EXPECT_EQ(buffer.GetVertexCapacity(), 524288u);
    }
    {
        // Nothing is mapped any more: the buffer reports no room, so no request is written into it, and a later
        // call starts again from the first sizes.
        const qztest_logcapture log;
        limitedmapping::Limit() = 0;
        EXPECT_FALSE(buffer.Reserve(600000, 0));
        EXPECT_FALSE(buffer.IsMapped());
        EXPECT_EQ(buffer.GetVertexCapacity(), 0u);
        EXPECT_EQ(buffer.GetIndexCapacity(), 0u);
        limitedmapping::Limit() = 1048576;
        EXPECT_TRUE(buffer.Reserve(16, 16));
        EXPECT_EQ(buffer.GetVertexCapacity(), qzrenderer_opengl_streambuffer::kFirstVertexBytes);
    }
}
