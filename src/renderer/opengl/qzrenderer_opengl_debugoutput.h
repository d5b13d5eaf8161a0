#pragma once
#include "renderer/opengl/qzwinogl_functions.h"

// The driver's debug-message callback: one log line per message, module "qzrenderer_opengl". High severity is an
// error line; other severities are plain lines with their numeric value, except messages of type other, which
// are dropped below high severity. Runs on the thread of the GL call (synchronous output: the render thread).
// The source, the length and the user pointer are not used.
void APIENTRY qzrenderer_opengl_DebugMessageCallback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                                     GLsizei length, const GLchar* message, const void* user);
