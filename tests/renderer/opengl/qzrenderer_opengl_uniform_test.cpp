/*
 * Checks how a uniform object turns setter calls into GL calls, with no context needed. A recorder
 * installs a function table whose entries log calls as text, the test drives the setters, and
 * Take() hands back what reached the table since the last look. Scalar, vector and single-matrix
 * setters are expected to drop values that have not changed, while array sends skip that check and
 * are cut to a fixed maximum. The recorder has to be alive before a setter runs.
 */
#include "renderer/opengl/qzrenderer_opengl_uniform.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A GL table whose uniform functions write each call as text: name, location, count and the values sent.
class uniformrecorder
{
public:
    // GL entries are plain function pointers, so the lambdas capture nothing and reach the log
    // through the static Calls(). The log outlives a recorder and is cleared here, or calls left
    // by an earlier test would show up in this one.
    uniformrecorder()
    {
        Calls().clear();
        m_Table.glUniform1f = [](GLint l, GLfloat x) { Record("1f", l, {x}); };
        m_Table.glUniform2f = [](GLint l, GLfloat x, GLfloat y) { Record("2f", l, {x, y}); };
        m_Table.glUniform3f = [](GLint l, GLfloat x, GLfloat y, GLfloat z) { Record("3f", l, {x, y, z}); };
        m_Table.glUniform4f = [](GLint l, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
            Record("4f", l, {x, y, z, w});
        };
        m_Table.glUniform1fv = [](GLint l, GLsizei n, const GLfloat* v)
        { Record("1fv n=" + std::to_string(n), l, std::vector<float>(v, v + n)); };
        m_Table.glUniformMatrix4fv = [](GLint l, GLsizei n, GLboolean transpose, const GLfloat* v)
        {
            // Only the first and last float are logged, enough to show where the data starts and
            // ends: for n = 64 the last index is 16 * 64 - 1 = 1023. With n = 0 nothing is read,
            // since v[-1] would lie before the buffer.
            Record("Matrix4fv n=" + std::to_string(n) + (transpose ? " transposed" : ""), l,
                   n > 0 ? std::vector<float>{v[0], v[16 * n - 1]} : std::vector<float>{});
        };
        qzwinogl_functions::Install(&m_Table);
    }

    ~uniformrecorder() { qzwinogl_functions::Install(nullptr); }

    uniformrecorder(const uniformrecorder&) = delete;
    uniformrecorder& operator=(const uniformrecorder&) = delete;

    // Swapping empties the log, so an expectation sees only the calls made since the previous
    // Take().
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Calls());
        return taken;
    }

private:
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    static void Record(const std::string& what, GLint location, const std::vector<float>& values)
    {
        std::string call = "glUniform" + what + " @" + std::to_string(location);
        for (float value : values)
        {
            char number[32];
            // %g keeps six significant digits, which is why the float nearest 1.1 reads as 1.1 and
            // 1.0000001 as 1 in the expected texts.
            std::snprintf(number, sizeof(number), " %g", double(value));
            call += number;
        }
        Calls().push_back(call);
    }

    qzwinogl_functions m_Table;
};

using uniformcalls = std::vector<std::string>;
} // namespace

// A value has to differ by both measures to count: 1e-3 to 1e-3 + 2e-9 is a relative change of
// 2e-6, above the 1e-6 limit, but its 2e-9 is below the absolute 1e-8, so it is not a change.
TEST(qzrenderer_opengl_uniform, ChangeTestNeedsRelativeAndAbsoluteDifference)
{
    // clang-format off
    const struct { double cached; double value; bool changed; } cases[] = {
        {1.0000001, 1.0, false},  // relative difference below 1e-6
        {1.0, 1.1, true},
        {0.0, 1e-9, false},       // absolute difference below 1e-8
        {0.0, 2e-8, true},        // ... and from 1e-8 on, relative to itself
        {1e-3, 1e-3 + 2e-9, false},
        {0.0, kNaN, false},       // a NaN never counts as changed
        {kNaN, 1.0, true},        // but a cached NaN gives way to any number
        {qzrenderer_opengl_uniform::kUnsentValue, 0.0, true},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cached) + " -> " + std::to_string(c.value));
        EXPECT_EQ(qzrenderer_opengl_uniform::Changed(c.cached, c.value), c.changed);
    }
}

TEST(qzrenderer_opengl_uniform, CachedSettersSendOnlyChanges)
{
    uniformrecorder gl;
    qzrenderer_opengl_uniform uniform("gain", 7);
    uniform.SetFloat(1.0000001);
    EXPECT_EQ(gl.Take(), uniformcalls{"glUniform1f @7 1"});
    uniform.SetFloat(1.0);
    EXPECT_EQ(gl.Take(), uniformcalls{});
    uniform.SetFloat(1.1);
    EXPECT_EQ(gl.Take(), uniformcalls{"glUniform1f @7 1.1"});
    uniform.SetFloat(kNaN);
    EXPECT_EQ(gl.Take(), uniformcalls{});

    qzrenderer_opengl_uniform vector("tint", 3);
    vector.SetVec3(0, 2, 3);
    EXPECT_EQ(gl.Take(), uniformcalls{"glUniform3f @3 0 2 3"});
    // A NaN alone causes no send; once another component changes, the whole vector goes, NaN
    // included.
    vector.SetVec3(kNaN, 2, 3);
    EXPECT_EQ(gl.Take(), uniformcalls{});
    vector.SetVec3(kNaN, 5, 3);
    EXPECT_EQ(gl.Take(), uniformcalls{"glUniform3f @3 nan 5 3"});
    vector.SetVec3(1, 5, 3); // the cached NaN is replaced by the next number
    EXPECT_EQ(gl.Take(), uniformcalls{"glUniform3f @3 1 5 3"});

    qzrenderer_opengl_uniform small("offset", 1);
    small.SetVec2(0, 0);
    gl.Take();
    small.SetVec2(1e-9, 0);
    EXPECT_EQ(gl.Take(), uniformcalls{});
    small.SetVec4(1, 2, 3, 4);
    small.SetVec4(1, 2, 3, 4.5);
    EXPECT_EQ(gl.Take(), (uniformcalls{"glUniform4f @1 1 2 3 4", "glUniform4f @1 1 2 3 4.5"}));
}

TEST(qzrenderer_opengl_uniform, ArraySettersAlwaysSendAtMostTheirBuffer)
{
    uniformrecorder gl;
    qzrenderer_opengl_uniform uniform("values", 2);
    // Each double equals its index and there are 70 matrices' worth, so a last value of 1023 shows
    // that the copy stopped after 64 matrices.
    std::vector<double> doubles(70 * 16);
    for (size_t i = 0; i < doubles.size(); ++i)
    {
        doubles[i] = double(i);
    }

    // clang-format off
    const struct { uint32_t count; bool matrix; const char* call; } cases[] = {
        {3, false, "glUniform1fv n=3 @2 0 1 2"},
        {3, false, "glUniform1fv n=3 @2 0 1 2"}, // no cache: the same values go again
        {70, true, "glUniformMatrix4fv n=64 @2 0 1023"},
        {0, true, "glUniformMatrix4fv n=0 @2"},
        {2, true, "glUniformMatrix4fv n=2 @2 0 31"},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        if (c.matrix)
        {
            uniform.SetMat4(c.count, doubles.data());
        }
        else
        {
            uniform.SetFloatArray(c.count, doubles.data());
        }
        EXPECT_EQ(gl.Take(), uniformcalls{c.call});
    }
    std::vector<double> many(300, 0.5);
    uniform.SetFloatArray(300, many.data());
    const uniformcalls sent = gl.Take();
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 is a starts-with test: it checks the cut from 300 to 256 without
    // spelling out the values.
    EXPECT_EQ(sent[0].rfind("glUniform1fv n=256 @2", 0), 0u);
}

TEST(qzrenderer_opengl_uniform, OneMatrixIsCached)
{
    uniformrecorder gl;
    qzrenderer_opengl_uniform uniform("qz_ModelviewMatrix", 0);
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uniform.SetMat4(1, matrix);
    uniform.SetMat4(1, matrix);
    matrix[15] = 2;
    uniform.SetMat4(1, matrix);
    EXPECT_EQ(gl.Take(), (uniformcalls{"glUniformMatrix4fv n=1 @0 1 1", "glUniformMatrix4fv n=1 @0 1 2"}));
}
