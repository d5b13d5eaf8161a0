#pragma once

class qzlocalizedtext;

// The driver messages the OpenGL context code shows: continue despite missing features, no usable OpenGL, and
// a driver that failed to build the context's first shader. Registered before main; read on the render thread.
namespace qzsysopengl
{
const qzlocalizedtext& TextOpenGLDriver();
const qzlocalizedtext& TextOpenGLDriverFatal();
const qzlocalizedtext& TextOpenGLDriverFatalShader();
} // namespace qzsysopengl
