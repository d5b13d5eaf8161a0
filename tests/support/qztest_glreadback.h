#pragma once
#include "platform/qzplatform_glcontext.h"

#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

// Reads the current context's back buffer as RGBA bytes, bottom row first. Render thread, context current;
// tests only.
inline std::vector<uint8_t> qztest_ReadBackBuffer(int32_t width, int32_t height)
{
    using read_pixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    using read_buffer = void (*)(GLenum);
    using pixel_store = void (*)(GLenum, GLint);
    auto readPixels = reinterpret_cast<read_pixels>(qzplatform_glcontext::GetProcAddress("glReadPixels"));
    auto readBuffer = reinterpret_cast<read_buffer>(qzplatform_glcontext::GetProcAddress("glReadBuffer"));
    auto pixelStore = reinterpret_cast<pixel_store>(qzplatform_glcontext::GetProcAddress("glPixelStorei"));
    std::vector<uint8_t> pixels;
    if (readPixels == nullptr || readBuffer == nullptr || pixelStore == nullptr || width <= 0 || height <= 0)
    {
        return pixels;
    }
    pixels.resize(size_t(width) * size_t(height) * 4);
    readBuffer(GL_BACK);
    pixelStore(GL_PACK_ALIGNMENT, 1);
    readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
