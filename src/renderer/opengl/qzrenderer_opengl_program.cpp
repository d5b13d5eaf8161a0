/*
 * Frees a linked GL program, finds its uniforms by name and turns GL's compile, link and validate
 * states into a pass or a failure text. The object can hold name 0 until a link stores one, and
 * the destructor then makes no GL call. The status check serves the program build: it asks GL for
 * the state, fetches the info log only when that state is not true, and hands the text back for
 * the caller's own message.
 */
#include "renderer/opengl/qzrenderer_opengl_program.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl_shadersource.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
constexpr char kProgramModule[] = "qzrenderer_opengl";
constexpr int32_t kMaxLog = 3999; // characters of an info log kept
} // namespace

qzrenderer_opengl_program::qzrenderer_opengl_program(uint32_t programName, const qzstring_u8& fileName,
                                                     const qzlist<qzstring_u8>& defineList, uint32_t samplerCount)
    : program(programName)
    , file_name(fileName)
    , defines(defineList)
    , sampler_count(samplerCount)
{
}

qzrenderer_opengl_program::~qzrenderer_opengl_program()
{
    if (program != 0)
    {
        qzgl().glDeleteProgram(program);
        program = 0;
    }
}

qzrenderer_opengl_uniform* qzrenderer_opengl_program::FindUniform(const qzstring_u8& name)
{
    for (qzrenderer_opengl_uniform& uniform : uniforms)
    {
        const qzstring_u8& own = uniform.GetName();
        // Lengths are compared first, so memcmp reads only bytes both names have; two empty names
        // match without touching their data.
        if (own.GetLength() == name.GetLength() &&
            (name.GetLength() == 0 || std::memcmp(own.GetData(), name.GetData(), name.GetLength()) == 0))
        {
            return &uniform;
        }
    }
    return nullptr;
}

bool qzrenderer_opengl_CheckStatus(const qzrenderer_opengl_shadersource& source, uint32_t object, const char* kind,
                                   qzstring_u8& failure)
{
    const bool link = std::strcmp(kind, "prg") == 0;
    const bool validate = std::strcmp(kind, "val") == 0;
    // Any kind other than "prg" and "val" is taken as a shader stage and must come with a shader
    // object.
    const bool isProgram = link || validate;
    GLint status = GL_FALSE;
    GLint logLength = 0;
    if (isProgram)
    {
        qzgl().glGetProgramiv(object, link ? GL_LINK_STATUS : GL_VALIDATE_STATUS, &status);
    }
    else
    {
        qzgl().glGetShaderiv(object, GL_COMPILE_STATUS, &status);
    }
    if (status == GL_TRUE)
    {
        return true;
    }
    if (isProgram)
    {
        qzgl().glGetProgramiv(object, GL_INFO_LOG_LENGTH, &logLength);
    }
    else
    {
        qzgl().glGetShaderiv(object, GL_INFO_LOG_LENGTH, &logLength);
    }
    char log[kMaxLog + 1] = {};
    GLsizei length = 0;
    // GL counts the terminating null in the log length, so 1 means an empty log and nothing is
    // fetched.
    if (logLength > 1)
    {
        if (isProgram)
        {
            qzgl().glGetProgramInfoLog(object, kMaxLog + 1, &length, log);
        }
        else
        {
            qzgl().glGetShaderInfoLog(object, kMaxLog + 1, &length, log);
        }
        // The clamp keeps the terminator inside the array: at 3999 characters it lands on the last
        // of the 4000 bytes.
        length = length < 0 ? 0 : (length > kMaxLog ? kMaxLog : length);
        log[length] = 0;
    }
    // Without a validation request drivers report validate status 0, mostly with no log or a success line.
    if (validate &&
        (length == 0 || std::string_view(log, size_t(length)).find("Link was successful") != std::string_view::npos))
    {
        return true;
    }
    qzsysdebug::Debug(false, kProgramModule, "shader '%s'\n", source.path);
    qzsysdebug::Debug(false, kProgramModule, "(%s:%d:%s) ", kind, int32_t(length), log);
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "(%s:%d:", kind, int32_t(length));
    // A pixel shader whose log is "bad" gives "(psh:3:bad)".
    failure = qzstring_u8::ConstructFromCString(prefix);
    failure.AppendRaw(log, uint64_t(length));
    failure.AppendChars(1, ")");
    return false;
}
