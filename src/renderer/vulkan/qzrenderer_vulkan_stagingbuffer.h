#pragma once
#include "renderer/vulkan/qzvk_api.h"

#include <atomic>
#include <cstdint>

// A host-visible buffer that carries bytes to the device. Here only what the command holders rely on: the in-use
// byte, set by the thread that takes the buffer and cleared once the commands that read it have finished. The
// buffer itself and its pools come with the uploads. In-use is atomic: recycling threads test it.
class qzrenderer_vulkan_stagingbuffer
{
public:
    std::atomic<uint8_t> in_use{0};
};
