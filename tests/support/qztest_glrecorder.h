/*
 * Stands in for the OpenGL driver so that a test can compare the calls of rendering code as plain
 * strings. The constructor empties the shared call list, fills a function table with recording
 * lambdas and installs it; the code under test then calls through that table, and Take hands over
 * the text gathered so far. The table holds plain function pointers, which cannot carry a recorder
 * object, so the list and the name counter are static and shared by all recorders. That is why two
 * recorders must not overlap.
 */
#pragma once
#include "renderer/opengl/qzwinogl_functions.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A table of OpenGL functions that write each call as text ("glCullFace(GL_BACK)") instead of calling a driver,
// for state tests without a context. Installs itself for its lifetime; functions it does not record stay null.
// Tests only; one at a time, on one thread.
class qztest_glrecorder
{
public:
    // The list and counter outlive a recorder, so both are reset here: calls left by an earlier
    // test do not show up, and generated names start at 1 again.
    qztest_glrecorder()
    {
        Calls().clear();
        NextName() = 0;
        Fill(m_Table);
        qzwinogl_functions::Install(&m_Table);
    }

    // Runs before m_Table is destroyed, so the table is taken out while it still exists.
    ~qztest_glrecorder() { qzwinogl_functions::Install(nullptr); }

    // The destructor of a copy would uninstall the table while the first recorder is still in use.
    qztest_glrecorder(const qztest_glrecorder&) = delete;
    qztest_glrecorder& operator=(const qztest_glrecorder&) = delete;

    // The installed table, for a test that adds a scripted function of its own.
    qzwinogl_functions& GetTable() { return m_Table; }

    // The calls since the last Take, which starts a new list.
    std::vector<std::string> Take()
    {
        // The swap leaves the shared list empty and moves the strings out without copying them.
        std::vector<std::string> taken;
        taken.swap(Calls());
        return taken;
    }

    // Looks the value up in a short table and falls back to the decimal number, so an unlisted
    // constant still gives a stable text. GL_TEXTURE1 is not listed, for example, and comes out as
    // "33985". A constant added to the table changes the text that existing tests compare with.
    static std::string Name(GLenum value)
    {
        struct named
        {
            GLenum value;
            const char* name;
        };

        static const named names[] = {
            {GL_BACK, "GL_BACK"},
            {GL_FRONT, "GL_FRONT"},
            {GL_CULL_FACE, "GL_CULL_FACE"},
            {GL_BLEND, "GL_BLEND"},
            {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
            {GL_SCISSOR_TEST, "GL_SCISSOR_TEST"},
            {GL_STENCIL_TEST, "GL_STENCIL_TEST"},
            {GL_POLYGON_OFFSET_FILL, "GL_POLYGON_OFFSET_FILL"},
            {GL_SAMPLE_ALPHA_TO_COVERAGE, "GL_SAMPLE_ALPHA_TO_COVERAGE"},
            {GL_PRIMITIVE_RESTART_FIXED_INDEX, "GL_PRIMITIVE_RESTART_FIXED_INDEX"},
            {GL_DEBUG_OUTPUT, "GL_DEBUG_OUTPUT"},
            {GL_DEBUG_OUTPUT_SYNCHRONOUS, "GL_DEBUG_OUTPUT_SYNCHRONOUS"},
            {GL_DONT_CARE, "GL_DONT_CARE"},
            {GL_LESS, "GL_LESS"},
            {GL_GREATER, "GL_GREATER"},
            {GL_EQUAL, "GL_EQUAL"},
            {GL_NOTEQUAL, "GL_NOTEQUAL"},
            {GL_ALWAYS, "GL_ALWAYS"},
            {GL_KEEP, "GL_KEEP"},
            {GL_REPLACE, "GL_REPLACE"},
            {GL_ARRAY_BUFFER, "GL_ARRAY_BUFFER"},
            {GL_ELEMENT_ARRAY_BUFFER, "GL_ELEMENT_ARRAY_BUFFER"},
            {GL_TEXTURE0, "GL_TEXTURE0"},
            {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
            {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
            {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
            {GL_DST_COLOR, "GL_DST_COLOR"},
            {GL_SRC_COLOR, "GL_SRC_COLOR"},
            {GL_FLOAT, "GL_FLOAT"},
            {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
            {GL_INT_2_10_10_10_REV, "GL_INT_2_10_10_10_REV"},
        };
        // GL_ZERO and GL_ONE share their values with GL_FALSE / GL_TRUE and the plain numbers.
        for (const named& entry : names)
        {
            if (entry.value == value)
            {
                return entry.name;
            }
        }
        return std::to_string(value);
    }

private:
    // A static inside the function gives one list for the program without a separate definition in
    // a source file.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    // The last name handed out, 0 while there is none.
    static GLuint& NextName()
    {
        static GLuint name = 0;
        return name;
    }

    // Six significant digits without trailing zeros: 1.0 gives "1" and -0.5 gives "-0.5", where
    // std::to_string would give "1.000000". The longest such text is well below 32 characters.
    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    static void Record(std::string call) { Calls().push_back(std::move(call)); }

    // The lambdas must stay free of captures, or they no longer convert to the function pointers
    // of the table.
    static void Fill(qzwinogl_functions& t)
    {
        t.glEnable = [](GLenum cap) { Record("glEnable(" + Name(cap) + ")"); };
        t.glDisable = [](GLenum cap) { Record("glDisable(" + Name(cap) + ")"); };
        // Addresses differ from run to run, so the text tells just whether a pointer was given.
        t.glDebugMessageCallback = [](GLDEBUGPROC callback, const void* user)
        {
            Record(std::string("glDebugMessageCallback(") + (callback != nullptr ? "callback" : "null") + ", " +
                   (user != nullptr ? "user" : "null") + ")");
        };
        t.glDebugMessageControl =
            [](GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled)
        {
            Record("glDebugMessageControl(" + Name(source) + ", " + Name(type) + ", " + Name(severity) + ", " +
                   std::to_string(count) + ", " + (ids != nullptr ? "ids" : "null") + ", " +
                   (enabled ? "true" : "false") + ")");
        };
        t.glCullFace = [](GLenum mode) { Record("glCullFace(" + Name(mode) + ")"); };
        // Written as a number: GL_CCW gives "glFrontFace(2305)".
        t.glFrontFace = [](GLenum mode) { Record("glFrontFace(" + std::to_string(mode) + ")"); };
        t.glDepthFunc = [](GLenum func) { Record("glDepthFunc(" + Name(func) + ")"); };
        t.glDepthMask = [](GLboolean flag) { Record(std::string("glDepthMask(") + (flag ? "true" : "false") + ")"); };
        // Factors of one and zero appear as numbers, for example
        // "glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1, 0)".
        t.glBlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d)
        { Record("glBlendFuncSeparate(" + Name(a) + ", " + Name(b) + ", " + Name(c) + ", " + Name(d) + ")"); };
        t.glViewport = [](GLint x, GLint y, GLsizei w, GLsizei h)
        {
            Record("glViewport(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
                   std::to_string(h) + ")");
        };
        t.glScissor = [](GLint x, GLint y, GLsizei w, GLsizei h)
        {
            Record("glScissor(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
                   std::to_string(h) + ")");
        };
        // Four digits without separators: colour on and alpha off gives "glColorMask(1110)".
        t.glColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            Record("glColorMask(" + std::to_string(r) + std::to_string(g) + std::to_string(b) + std::to_string(a) +
                   ")");
        };
        // The mask is decimal, so 0xFF reads 255 and a mask of all 32 bits reads 4294967295.
        t.glStencilFunc = [](GLenum func, GLint ref, GLuint mask)
        { Record("glStencilFunc(" + Name(func) + ", " + std::to_string(ref) + ", " + std::to_string(mask) + ")"); };
        t.glStencilOp = [](GLenum a, GLenum b, GLenum c)
        { Record("glStencilOp(" + Name(a) + ", " + Name(b) + ", " + Name(c) + ")"); };
        t.glPolygonOffset = [](GLfloat factor, GLfloat units)
        { Record("glPolygonOffset(" + Number(factor) + ", " + Number(units) + ")"); };
        t.glBindVertexArray = [](GLuint name) { Record("glBindVertexArray(" + std::to_string(name) + ")"); };
        t.glBindBuffer = [](GLenum target, GLuint name)
        { Record("glBindBuffer(" + Name(target) + ", " + std::to_string(name) + ")"); };
        t.glDisableVertexAttribArray = [](GLuint index)
        { Record("glDisableVertexAttribArray(" + std::to_string(index) + ")"); };
        // Vertex arrays and buffers: names count up from 1 per recorder, one counter for both kinds.
        t.glGenVertexArrays = [](GLsizei n, GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
            {
                // Counting before the assignment keeps 0 free, which OpenGL reserves for no
                // object. One vertex array followed by two buffers get the names 1, 2 and 3.
                names[i] = ++NextName();
                Record("glGenVertexArrays(" + std::to_string(names[i]) + ")");
            }
        };
        t.glGenBuffers = [](GLsizei n, GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
            {
                names[i] = ++NextName();
                // One entry per name, so a request for two buffers reads like two requests for
                // one.
                Record("glGenBuffers(" + std::to_string(names[i]) + ")");
            }
        };
        t.glDeleteVertexArrays = [](GLsizei n, const GLuint* names)
        {
            // Deleted names do not go back to the counter, so a name in the list stands for the
            // same object throughout a recorder's life.
            for (GLsizei i = 0; i < n; ++i)
            {
                Record("glDeleteVertexArrays(" + std::to_string(names[i]) + ")");
            }
        };
        t.glDeleteBuffers = [](GLsizei n, const GLuint* names)
        {
            for (GLsizei i = 0; i < n; ++i)
            {
                Record("glDeleteBuffers(" + std::to_string(names[i]) + ")");
            }
        };
        t.glEnableVertexAttribArray = [](GLuint index)
        { Record("glEnableVertexAttribArray(" + std::to_string(index) + ")"); };
        t.glVertexAttribPointer =
            [](GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* offset)
        {
            // With a buffer bound, the last argument is a byte offset passed as a pointer, hence
            // the cast to a number. Two floats at byte 12 of a 20-byte vertex give
            // "glVertexAttribPointer(1, 2, GL_FLOAT, false, 20, 12)" for attribute 1.
            Record("glVertexAttribPointer(" + std::to_string(index) + ", " + std::to_string(size) + ", " + Name(type) +
                   ", " + (normalized ? "true" : "false") + ", " + std::to_string(stride) + ", " +
                   std::to_string(reinterpret_cast<uintptr_t>(offset)) + ")");
        };
        // The data itself is not recorded; a test that checks the bytes can put its own function
        // into the table through GetTable.
        t.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void*) {
            Record("glBufferSubData(" + Name(target) + ", " + std::to_string(offset) + ", " + std::to_string(size) +
                   ")");
        };
        t.glActiveTexture = [](GLenum unit) { Record("glActiveTexture(" + Name(unit) + ")"); };
        t.glBindTexture = [](GLenum target, GLuint name)
        { Record("glBindTexture(" + Name(target) + ", " + std::to_string(name) + ")"); };
        t.glUseProgram = [](GLuint program) { Record("glUseProgram(" + std::to_string(program) + ")"); };
    }

    // Its address is what Install receives, so it has to stay in place for as long as the recorder
    // is installed.
    qzwinogl_functions m_Table;
};
