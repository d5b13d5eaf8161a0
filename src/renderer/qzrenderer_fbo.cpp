/*
 * Default pixel reads for targets that cannot be read: both share one helper that zeroes the size,
 * empties the list and reports false.
 */
#include "renderer/qzrenderer_fbo.h"

namespace
{
bool ReadNothing(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels)
{
    width = 0;
    height = 0;
    pixels.Clear();
    return false;
}
} // namespace

bool qzrenderer_fbo::ReadPixelsRGBA(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels)
{
    return ReadNothing(width, height, pixels);
}

bool qzrenderer_fbo::ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels)
{
    return ReadNothing(width, height, pixels);
}
