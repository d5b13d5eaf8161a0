#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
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
