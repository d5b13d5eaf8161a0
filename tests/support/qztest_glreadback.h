#pragma once
#include "platform/qzplatform_glcontext.h"

#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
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

// Counts the pixels of an RGBA image (bottom row first) that differ from expected(x, y); a channel expected as -1 may
// hold anything. The first few wrong pixels are reported as failures. Tests only.
inline int32_t qztest_CountWrongPixels(const uint8_t* pixels, int32_t width, int32_t height,
                                       const std::function<std::array<int32_t, 4>(int32_t x, int32_t y)>& expected)
{
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const std::array<int32_t, 4> want = expected(x, y);
            const uint8_t* pixel = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            bool same = true;
            for (size_t c = 0; c < 4; ++c)
            {
                same = same && (want[c] < 0 || pixel[c] == want[c]);
            }
            if (!same && ++wrong <= 3)
            {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(pixel[0]) << " " << int(pixel[1]) << " "
                              << int(pixel[2]) << " " << int(pixel[3]);
            }
        }
    }
    return wrong;
}
