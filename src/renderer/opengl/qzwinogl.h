#pragma once
#include "platform/qzplatform_glcontext.h"

#include <atomic>
#include <cstdint>
#include <string_view>

class qzrenderer_opengl;
class qzstring;

// The OpenGL context of the program window and the code that makes it: the window re-creation hand-over, the
// context attempts from 4.5 core down to 2.1 compatibility, the driver's version, texts and limits, the
// capability flags, the entry-point table (qzgl()), the requirement check and the swap interval. One holder
// per OpenGL renderer, which owns it; destroying it releases the context. Render thread only.
class qzwinogl
{
public:
    qzwinogl() = default;
    qzwinogl(const qzwinogl&) = delete;
    qzwinogl& operator=(const qzwinogl&) = delete;

    // The window's fresh framebuffer format, the hand-over (1, then waits for 2; stop ends the wait) and the
    // first context the driver accepts, current on this thread. False with one error line and the localised
    // failure text; renderer takes the version and profile of the attempt that succeeded.
    bool CreateContext(qzrenderer_opengl& renderer, qzstring& failure, const std::atomic<bool>* stop);
    // CreateContext, then everything the renderer needs to know of the driver and the table of entry points.
    bool Init(qzrenderer_opengl& renderer, qzstring& failure, bool verticalSync, const std::atomic<bool>* stop);

    void Release() { m_Context.Release(); }

    bool IsCreated() const { return m_Context.IsCreated(); }

    bool SwapBuffers() { return m_Context.SwapBuffers(); }

    bool Rebind() { return m_Context.Rebind(); }

    // A context attempt: version and profile.
    struct attempt
    {
        int32_t major;
        int32_t minor;
        bool core;
    };

    static const attempt* GetAttempts(uint32_t& count);

    // The version from GL_MAJOR_VERSION and GL_MINOR_VERSION, or, when the major reads 0 (drivers before 3.0),
    // from the text: its first run of digits and the next one after some other character. major × 10 + minor,
    // logged; 0 with an error line when the text has no such pair.
    static int32_t ReadVersion(int32_t major, int32_t minor, const char* text);
    // Video memory in MiB from a driver's free-memory figure in KiB: figures above 128 MiB and up to 32 GiB
    // count, anything else leaves current.
    static uint32_t VideoMemoryFromKiB(int64_t kibibytes, uint32_t current);
    // Whether name is listed in the space-separated extension text. Whole names only: GL_ARB_sync is not
    // listed because GL_ARB_sync_extra is.
    static bool HasExtension(std::string_view extensions, std::string_view name);
    // Whether the renderer text names one of Mesa's software rasterizers (llvmpipe, softpipe, swrast).
    static bool IsSoftwareRasterizer(std::string_view renderer);

private:
    qzplatform_glcontext m_Context;
};
