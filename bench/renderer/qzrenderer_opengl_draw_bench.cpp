/*
 * Measures the CPU side of two OpenGL renderer paths: applying common uniforms, and streaming a
 * small indexed batch. A function table of stubs is installed first, then the state cache and the
 * renderer are created on top of it, and a hand-made shader stands ready to draw with. Each
 * benchmark builds its own set of these and calls the renderer's draw entry directly in the loop.
 * The argument picks the variant, which is also written to the label: unchanged or changed state,
 * persistent buffers or ring.
 */
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_program.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/qzxglshader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// What a draw costs the CPU: every GL call the measured paths make does nothing, and the "mapped" streaming memory
// is plain memory, so the figures are the back end's own bookkeeping, uniform comparisons and copies.
namespace
{
// The blocks live until the program ends. When the outer vector grows it moves the inner vectors,
// but their heap storage stays put, so pointers handed out earlier remain valid.
uint8_t* MappedMemory(GLsizeiptr bytes)
{
    static std::vector<std::vector<uint8_t>> blocks;
    blocks.emplace_back(size_t(bytes));
    return blocks.back().data();
}

// The lambdas capture nothing and so convert to plain function pointers. A measured path that
// starts to call another GL function needs an entry here, or one added by its benchmark.
qzwinogl_functions MakeSilentTable()
{
    qzwinogl_functions t;
    // Every object gets the name 1, since 0 means no object in GL. Sharing one name does no harm
    // because the bind and delete stubs ignore it.
    t.glGenVertexArrays = [](GLsizei n, GLuint* names)
    {
        for (GLsizei i = 0; i < n; ++i)
        {
            names[i] = 1;
        }
    };
    t.glGenBuffers = t.glGenVertexArrays;
    t.glBindVertexArray = [](GLuint) {};
    t.glBindBuffer = [](GLenum, GLuint) {};
    t.glBufferStorage = [](GLenum, GLsizeiptr, const void*, GLbitfield) {};
    t.glMapBufferRange = [](GLenum, GLintptr, GLsizeiptr bytes, GLbitfield) -> void* { return MappedMemory(bytes); };
    t.glDeleteBuffers = [](GLsizei, const GLuint*) {};
    t.glDeleteVertexArrays = [](GLsizei, const GLuint*) {};
    t.glDeleteSync = [](GLsync) {};
    // A null sync would mean that the fence could not be made, so a dummy non-null value is
    // returned. No stub dereferences it.
    t.glFenceSync = [](GLenum, GLbitfield) -> GLsync { return reinterpret_cast<GLsync>(uintptr_t(1)); };
    // Reports each fence as already passed, so a wait on the stream memory ends at once and no GPU
    // delay enters the figures.
    t.glClientWaitSync = [](GLsync, GLbitfield, GLuint64) -> GLenum { return GL_ALREADY_SIGNALED; };
    t.glVertexAttribPointer = [](GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {};
    t.glEnableVertexAttribArray = [](GLuint) {};
    t.glDisableVertexAttribArray = [](GLuint) {};
    t.glDrawElementsBaseVertex = [](GLenum, GLsizei, GLenum, const void*, GLint) {};
    t.glDrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
    t.glUseProgram = [](GLuint) {};
    t.glDeleteProgram = [](GLuint) {};
    t.glUniform1f = [](GLint, GLfloat) {};
    t.glUniform2f = [](GLint, GLfloat, GLfloat) {};
    t.glUniform3f = [](GLint, GLfloat, GLfloat, GLfloat) {};
    t.glUniform4f = [](GLint, GLfloat, GLfloat, GLfloat, GLfloat) {};
    t.glUniform1fv = [](GLint, GLsizei, const GLfloat*) {};
    t.glUniform2i = [](GLint, GLint, GLint) {};
    t.glUniformMatrix4fv = [](GLint, GLsizei, GLboolean, const GLfloat*) {};
    return t;
}

// A shader holding a program object of GL name 7 with all 36 common uniforms present, as a linked program of the
// model shaders has them.
class benchshader : public qzxglshader
{
public:
    benchshader()
        : qzxglshader("bench", "bench")
    {
        auto program = std::make_unique<qzrenderer_opengl_program>(7u, qzstring_u8("bench"), qzlist<qzstring_u8>(), 0u);
        for (int32_t slot = 0; slot < 36; ++slot)
        {
            program->uniforms.EmplaceBack(qzstring_u8("common"), slot);
        }
        // A second pass, because common_uniforms keeps the addresses of the elements: by now the
        // list has all 36 and does not grow again. Moving the unique_ptr below leaves the program,
        // and so these elements, where they are.
        for (qzrenderer_opengl_uniform& uniform : program->uniforms)
        {
            program->common_uniforms.PushBack(&uniform);
        }
        qzxglshader_description description;
        GetProgram() = qzxglshader_programref::MakeShared(1, qzstring_u8("bench"), description, std::move(program));
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

// A silent table, a state cache and a renderer without a context, with block buffers off (36 uniform slots).
struct silentrenderer
{
    // The table member is already filled when this body runs, as member initialisers come first.
    // It is installed by address, so this object has to outlive all GL use.
    silentrenderer()
    {
        qzwinogl_functions::Install(&table);
        qzrenderer_opengl_statecache::Create();
        renderer = std::make_unique<qzrenderer_opengl>();
        renderer->GetCapabilities().draw_base_vertex = true;
    }

    ~silentrenderer()
    {
        // Reset by hand to undo the constructor in reverse order. Left to the member destructors,
        // the renderer would go after this body, with the cache destroyed and the table no longer
        // installed.
        renderer.reset();
        qzrenderer_opengl_statecache::Destroy();
        qzwinogl_functions::Install(nullptr);
    }

    qzwinogl_functions table = MakeSilentTable();
    std::unique_ptr<qzrenderer_opengl> renderer;
};

void qzrenderer_opengl_ApplyCommonUniforms(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    silentrenderer silent;
    benchshader shader;
    qzrenderer_state& render = *silent.renderer->GetGlobalState();
    qzrenderer_mesh nothing; // no device object: the draw stops after the two apply steps
    double time = 0.0;
    for (auto _ : state)
    {
        // The state is written directly, so the counters and the flag are raised by hand to mark
        // the change. Time and camera x take a new value on each pass; without this block every
        // draw after the first repeats the same state.
        if (changing)
        {
            time += 0.01;
            render.SetTime(time);
            render.camera_position.x = time;
            ++render.camera_counter;
            ++render.matrix_counter;
            render.matrices_changed = true;
        }
        silent.renderer->gl_DrawMesh(&render, shader, nothing, 0, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(changing ? "changed" : "unchanged");
}

void qzrenderer_opengl_DrawStreamedIndexedLayout4(benchmark::State& state)
{
    const bool ring = state.range(0) != 0;
    silentrenderer silent;
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    // Three stream buffers in the cache select the persistent variant; for the ring the cache gets
    // none here.
    if (!ring)
    {
        for (int i = 0; i < 3; ++i)
        {
            cache.stream_buffers.push_back(std::make_unique<qzrenderer_opengl_streambuffer>());
            cache.stream_buffers.back()->Create();
        }
    }
    else
    {
        // The ring variant uploads through these two entries, which the common table does not set.
        // They are added after the install but before the first draw.
        silent.table.glBufferData = [](GLenum, GLsizeiptr, const void*, GLenum) {};
        silent.table.glBufferSubData = [](GLenum, GLintptr, GLsizeiptr, const void*) {};
    }
    benchshader shader;
    // A batch of 100 glyph quads, as a line of text.
    qzlist<qzrenderer_vertex4> vertices;
    qzlist<uint16_t> indices;
    for (uint16_t q = 0; q < 100; ++q)
    {
        for (int c = 0; c < 4; ++c)
        {
            qzrenderer_vertex4 v{};
            // Corners run (0,0), (8,0), (8,12), (0,12), shifted by 8 per quad: quad 2 spans x from
            // 16 to 24.
            v.position[0] = float(q * 8 + (c == 1 || c == 2 ? 8 : 0));
            v.position[1] = float(c >= 2 ? 12 : 0);
            v.attribute2[0] = 255;
            vertices.PushBack(v);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
        {
            // Two triangles share the diagonal from corner 0 to 2. Quad 2 gives 8, 9, 10, 8, 10,
            // 11, and the last quad ends at 399, well within 16 bits.
            indices.PushBack(uint16_t(q * 4 + i));
        }
    }
    qzrenderer_state& render = *silent.renderer->GetGlobalState();
    for (auto _ : state)
    {
        silent.renderer->gl_DrawStreamedIndexedLayout4(&render, shader, 1, indices, vertices);
    }
    // One batch is 400 vertices plus 600 indices of 2 bytes each, 1200 bytes.
    const int64_t bytes = int64_t(vertices.count * sizeof(qzrenderer_vertex4) + indices.count * 2);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel(ring ? "ring" : "persistent");
}
} // namespace

BENCHMARK(qzrenderer_opengl_ApplyCommonUniforms)->Arg(0)->Arg(1);
BENCHMARK(qzrenderer_opengl_DrawStreamedIndexedLayout4)->Arg(0)->Arg(1);
