/*
 * Holds the three driver messages as localizable objects and hands them out by const reference.
 * Each object is built from the same source and context names, a key of its own and the English
 * text. The texts are put together from shared macros, which are undefined again once the objects
 * exist.
 */
#include "renderer/opengl/qzsysopengl.h"

#include "core/qzversion.h"
#include "core/strings/qzlocalizedtext.h"

namespace
{
// Language files know these texts under the source name of the old context code.
constexpr const char* kSource = "windows_renderer_opengl_backend";
constexpr const char* kContext = "qzsysopengl";

// The macros are unprefixed literals: next to a u"" literal the compiler joins them all into one
// char16_t string, so they can be shared without a prefix of their own.
#define QZ_DRIVER_TOO_OLD                                                                                              \
    "Your 3D graphics card driver has no OpenGL 2.1 support or misses certain required featues. Please install an "    \
    "updated 3D graphics driver.\n\n"
// Used by all three texts, so a change here alters each English source text.
#define QZ_DRIVER_VENDORS                                                                                              \
    "If you own a NVIDIA or ATI/AMD based 3D graphics card you may visit https://www.nvidia.com/Download/index.aspx "  \
    "or https://www.amd.com/en/support for an updated driver.\n\n"

qzlocalizedtext s_Driver(kSource, kContext, "TextOpenGLDriver",
                         u"" QZ_DRIVER_TOO_OLD QZ_DRIVER_VENDORS "If you still want to continue click Ok.");
qzlocalizedtext s_DriverFatal(kSource, kContext, "TextOpenGLDriverFatal",
                              u"" QZ_DRIVER_TOO_OLD QZ_DRIVER_VENDORS "Click Ok to exit now.");
// This text leaves out the too-old paragraph, since here a context exists and a shader failed to
// build. QZ_PRODUCT_NAME has to be a string literal for the joining to work.
qzlocalizedtext s_DriverFatalShader(
    kSource, kContext, "TextOpenGLDriverFatalShader",
    u"Your 3D graphics card driver failed to compile an OpenGL shader. The cause of this problem is that your 3D "
    "graphics card either misses certain hardware features or your graphics card driver is too "
    "old.\n\n" QZ_DRIVER_VENDORS "If an updated driver doesn't fix this problem, start " QZ_PRODUCT_NAME
    " with the option -vulkan to draw "
    "through Vulkan instead.\n\nClick Ok to exit now.");

#undef QZ_DRIVER_TOO_OLD
#undef QZ_DRIVER_VENDORS
} // namespace

namespace qzsysopengl
{
const qzlocalizedtext& TextOpenGLDriver()
{
    return s_Driver;
}

const qzlocalizedtext& TextOpenGLDriverFatal()
{
    return s_DriverFatal;
}

const qzlocalizedtext& TextOpenGLDriverFatalShader()
{
    return s_DriverFatalShader;
}
} // namespace qzsysopengl
