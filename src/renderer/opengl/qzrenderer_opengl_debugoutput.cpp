/*
 * Turns the GL driver's debug messages into log lines. The callback words the message type through
 * DebugOutputTypeWord, then lets severity decide: high severity is logged before the type is
 * looked at, so the filter for chatter cannot swallow it.
 */
#include "renderer/opengl/qzrenderer_opengl_debugoutput.h"

#include "core/sys/qzsysdebug.h"

#include <cstdint>

namespace
{
const char* DebugOutputTypeWord(GLenum type)
{
    switch (type)
    {
    case GL_DEBUG_TYPE_ERROR:
        return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
        return "deprecated";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
        return "undefined";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE:
        return "performance";
    case GL_DEBUG_TYPE_OTHER:
        return "other";
    // Markers and debug groups, which GL also reports as message types, end up here.
    default:
        return "unknown";
    }
}
} // namespace

void APIENTRY qzrenderer_opengl_DebugMessageCallback(GLenum /*source*/, GLenum type, GLuint id, GLenum severity,
                                                     GLsizei /*length*/, const GLchar* message, const void* /*user*/)
{
    // The text is printed with %s, which needs a valid string, so a null message is logged as an
    // empty one.
    const char* text = message != nullptr ? message : "";
    const char* word = DebugOutputTypeWord(type);
    if (severity == GL_DEBUG_SEVERITY_HIGH)
    {
        qzsysdebug::Debug(true, "qzrenderer_opengl", "gl debug output:  type='%s'  id=%u  mesg='%s'\n", word,
                          uint32_t(id), text);
        return;
    }
    // Drivers chatter at length with messages of type other (buffer placement, shader statistics).
    if (type == GL_DEBUG_TYPE_OTHER)
    {
        return;
    }
    qzsysdebug::Debug(false, "qzrenderer_opengl", "gl debug output:  type='%s'  id=%u  severity=%u  mesg='%s'\n", word,
                      uint32_t(id), uint32_t(severity), text);
}
