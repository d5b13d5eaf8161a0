#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"

#include <cstdint>

class qzrenderer_opengl_program;
class qzxglshader;
class qzxglshader_description;
class qzxglshader_programref;
class qzxgltexture_set;
struct qzxglshader_program;

// The program side of the OpenGL renderer: turns a shader object into a shared, linked program (or shares the listed
// one) and binds a shader's textures to its program's units. The renderer's gl_ProgramCreate and
// gl_ProgramBindTextures pass their context's figures in. Render thread, with the context current.
class qzrenderer_opengl_programbuilder
{
public:
    struct options
    {
        qzrenderer_opengl_shadersource::context source; // the preamble's context
        bool object_labels = false;                     // debug output: programs get their file name as label
        bool buffer_storage = false;                    // uniform buffers of immutable storage
        bool direct_state_access = false;               // uniform buffers written without binding
    };

    // The program of the file name and the defines plus the global ones (sorted): the listed one, or a new one made
    // from the completed source, which GetLinked compiles and links on its first use. False, with program as it was,
    // when the source does not load (logged).
    static bool Create(const options& opts, const qzstring_u8& name, const qzlist<qzstring_u8>& defines,
                       qzxglshader_programref& program, qzxglshader& shader);

    // The record's program, compiled and linked on the first call; null when it does not compile or link (logged
    // once) or the record has no OpenGL program.
    static qzrenderer_opengl_program* GetLinked(const qzxglshader_program& record);

    // Makes the record's program current (linking it first) and binds texture i of the set to unit i, through the
    // state cache, where the unit does not hold it yet. More textures than the program has samplers: logged, the
    // rest left unbound.
    static void BindTextures(const qzxgltexture_set& textures, const qzxglshader_program& record);
    static void BindTextures(const qzxgltexture_set& textures, const qzrenderer_opengl_program& built);

private:
    // Compiles and links the program's sections with its link options, then looks up its uniforms, samplers and blocks;
    // false when the source does not load, a stage does not compile or it does not link (all logged; no GL program is
    // left behind).
    static bool Link(const qzxglshader_description& description, qzrenderer_opengl_program& built);
};
