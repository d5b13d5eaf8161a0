/*
 * Checks how a shader's compile, link and validate status becomes a pass or a failure, a failure
 * text and log lines, and how a program object looks up uniforms and gives back its GL name. No GL
 * context is needed: a fake function table is installed for the life of a stack object, and it
 * answers from static fields that the status tests fill before the call. The status and log fields
 * outlive that object, so a value set by one test is still there in the next.
 */
#include "renderer/opengl/qzrenderer_opengl_program.h"
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A driver that answers status and info-log queries from the fields below, for shaders and programs alike.
struct fakestatus
{
    static GLint& Status()
    {
        static GLint status = GL_FALSE;
        return status;
    }

    static std::string& Log()
    {
        static std::string log;
        return log;
    }

    static std::vector<std::string>& Deleted()
    {
        static std::vector<std::string> deleted;
        return deleted;
    }

    // The reported length counts the terminating zero, as GL's does, and an empty log gives 0
    // rather than 1.
    static void Query(GLuint, GLenum name, GLint* value)
    {
        *value = name == GL_INFO_LOG_LENGTH ? GLint(Log().empty() ? 0 : Log().size() + 1) : Status();
    }

    static void ReadLog(GLuint, GLsizei size, GLsizei* length, GLchar* text)
    {
        // One place is kept for the terminator, so a size of 4000 with a 5000-character log copies
        // 3999. The size must be at least 1.
        const GLsizei n = std::min<GLsizei>(size - 1, GLsizei(Log().size()));
        std::copy(Log().begin(), Log().begin() + n, text);
        text[n] = 0;
        *length = n;
    }

    // GL entry points are plain function pointers with no user data, so the answers and the
    // recorded deletions have to live in statics. Only the deletions are cleared here.
    fakestatus()
    {
        table.glGetShaderiv = Query;
        table.glGetProgramiv = Query;
        table.glGetShaderInfoLog = ReadLog;
        table.glGetProgramInfoLog = ReadLog;
        table.glDeleteProgram = [](GLuint program) { Deleted().push_back("program " + std::to_string(program)); };
        Deleted().clear();
        qzwinogl_functions::Install(&table);
    }

    ~fakestatus() { qzwinogl_functions::Install(nullptr); }

    // A copy's destructor would uninstall the table while the first object still needs it.
    fakestatus(const fakestatus&) = delete;
    fakestatus& operator=(const fakestatus&) = delete;

    qzwinogl_functions table;
};

qzrenderer_opengl_shadersource Source()
{
    qzrenderer_opengl_shadersource source;
    source.path = "shader_opengl/test.tsh";
    return source;
}
} // namespace

TEST(qzrenderer_opengl_CheckStatus, FailsWithTheLogAndOnlyValidatePassesWithoutOne)
{
    const fakestatus gl;

    // clang-format off
    const struct { const char* kind; GLint status; const char* log; bool passes; const char* failure; } cases[] = {
        {"vsh", GL_TRUE, "", true, ""},
        {"vsh", GL_FALSE, "0:3(1): error: syntax error", false, "(vsh:27:0:3(1): error: syntax error)"},
        {"psh", GL_FALSE, "", false, "(psh:0:)"},   // a silent compile failure is still a failure
        {"prg", GL_FALSE, "", false, "(prg:0:)"},
        {"prg", GL_FALSE, "error: link", false, "(prg:11:error: link)"},
        {"val", GL_FALSE, "", true, ""},            // nothing was asked to validate
        {"val", GL_FALSE, "Link was successful.", true, ""},
        {"val", GL_FALSE, "validation failed", false, "(val:17:validation failed)"},
    };

    // clang-format on
    const qzrenderer_opengl_shadersource source = Source();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.log);
        fakestatus::Status() = c.status;
        fakestatus::Log() = c.log;
        const qztest_logcapture log;
        qzstring_u8 failure;
        EXPECT_EQ(qzrenderer_opengl_CheckStatus(source, 9, c.kind, failure), c.passes);
        // The text holds the kind, the log's length and the log, so the 27-character syntax error
        // starts with "(vsh:27:". A pass leaves it empty.
        EXPECT_EQ(std::string(failure.GetData(), failure.GetLength()), c.failure);
        EXPECT_EQ(log.Contains("shader 'shader_opengl/test.tsh'\n"), !c.passes) << log.GetText();
        // For a passing case the text searched for is a single space, so its log must not contain
        // one.
        EXPECT_EQ(log.Contains(c.failure + std::string(" ")), !c.passes) << log.GetText();
    }
}

TEST(qzrenderer_opengl_CheckStatus, CutsTheLogAt3999Characters)
{
    const fakestatus gl;
    fakestatus::Status() = GL_FALSE;
    fakestatus::Log() = std::string(5000, 'x');
    const qzrenderer_opengl_shadersource source = Source();
    qzstring_u8 failure;
    EXPECT_FALSE(qzrenderer_opengl_CheckStatus(source, 9, "psh", failure));
    EXPECT_EQ(std::string(failure.GetData(), failure.GetLength()), "(psh:3999:" + std::string(3999, 'x') + ")");
}

TEST(qzrenderer_opengl_program, FindsUniformsByWholeNameAndDeletesItsProgram)
{
    const fakestatus gl;
    {
        qzrenderer_opengl_program program(12, "simple", {}, 0);
        // The longer name goes in first: a prefix match for "weight" would stop there and give
        // location 3 instead of 4.
        program.uniforms.EmplaceBack(qzstring_u8("weights"), 3);
        program.uniforms.EmplaceBack(qzstring_u8("weight"), 4);
        ASSERT_NE(program.FindUniform("weight"), nullptr);
        EXPECT_EQ(program.FindUniform("weight")->GetLocation(), 4);
        EXPECT_EQ(program.FindUniform("weights")->GetLocation(), 3);
        EXPECT_EQ(program.FindUniform("weigh"), nullptr);
    }
    // The inner block ends the program while the fake table is still installed, which is how its
    // one deletion gets recorded.
    EXPECT_EQ(fakestatus::Deleted(), std::vector<std::string>{"program 12"});
}
