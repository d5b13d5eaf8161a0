/*
 * Brings up an OpenGL context for the renderer and finds out what it can do. Init resets the
 * renderer's figures, has CreateContext get a new window and try context versions from newest to
 * oldest, then loads entry points, reads version, extensions and limits, and runs the feature
 * detection. Detection fills the capability flags and a list of required features; a gap in that
 * list leads to a question to the user, not to a failure. Later steps use function pointers and
 * strings gathered by earlier ones, so the order in Init matters.
 */
#include "renderer/opengl/qzwinogl.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzsysopengl.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>

namespace
{
constexpr qzstring_view kWinOglModule = "qzwinogl";

// Larger textures cost more memory than the gain in detail is worth; every driver gets this cap.
constexpr int32_t kTextureSizeCap = 4096;

// Newest first: the drawing code uses what a newer context offers and falls back where it must.
constexpr qzwinogl::attempt kAttempts[] = {
    {4, 5, true}, {4, 3, true}, {4, 1, true}, {3, 2, true}, {3, 1, false}, {2, 1, false},
};

// The functions of the core block, loaded by their core names on a context above 3.0.
constexpr const char* kCoreBlock[] = {
    "glBlendFuncSeparate",
    "glBlendEquation",
    "glBlendEquationSeparate",
    "glActiveTexture",
    "glTexImage3D",
    "glTexSubImage3D",
    "glCompressedTexImage2D",
    "glCompressedTexSubImage2D",
    "glCompressedTexImage3D",
    "glCompressedTexSubImage3D",
    "glGenerateMipmap",
    "glStencilOpSeparate",
    "glStencilFuncSeparate",
    "glBindVertexArray",
    "glDeleteVertexArrays",
    "glGenVertexArrays",
    "glIsVertexArray",
    "glPrimitiveRestartIndex",
    "glDrawBuffers",
    "glBindBuffer",
    "glDeleteBuffers",
    "glGenBuffers",
    "glIsBuffer",
    "glBufferData",
    "glBufferSubData",
    "glGetBufferSubData",
    "glMapBuffer",
    "glUnmapBuffer",
    "glMapBufferRange",
    "glFlushMappedBufferRange",
    "glGetBufferParameteriv",
    "glClearBufferiv",
    "glClearBufferuiv",
    "glClearBufferfv",
    "glClearBufferfi",
    "glCheckFramebufferStatus",
    "glBindFramebuffer",
    "glGenFramebuffers",
    "glDeleteFramebuffers",
    "glFramebufferTexture2D",
    "glFramebufferTexture3D",
    "glIsFramebuffer",
    "glBindRenderbuffer",
    "glGenRenderbuffers",
    "glDeleteRenderbuffers",
    "glRenderbufferStorage",
    "glIsRenderbuffer",
    "glFramebufferRenderbuffer",
    "glFramebufferTexture",
    "glFramebufferTextureLayer",
    "glRenderbufferStorageMultisample",
    "glBlitFramebuffer",
    "glCreateProgram",
    "glDeleteProgram",
    "glIsProgram",
    "glLinkProgram",
    "glUseProgram",
    "glValidateProgram",
    "glGetProgramInfoLog",
    "glCreateShader",
    "glCompileShader",
    "glDeleteShader",
    "glAttachShader",
    "glDetachShader",
    "glShaderSource",
    "glGetProgramiv",
    "glGetShaderiv",
    "glProgramParameteri",
    "glGetShaderInfoLog",
    "glGetAttribLocation",
    "glBindAttribLocation",
    "glGetUniformLocation",
    "glGetActiveUniform",
    "glUniform1f",
    "glUniform2f",
    "glUniform3f",
    "glUniform4f",
    "glUniform1i",
    "glUniform1ui",
    "glUniform2i",
    "glUniform2ui",
    "glUniform3i",
    "glUniform4i",
    "glUniform1fv",
    "glUniform2fv",
    "glUniform3fv",
    "glUniform4fv",
    "glUniform1iv",
    "glUniform1uiv",
    "glUniform2iv",
    "glUniform2uiv",
    "glUniform3iv",
    "glUniform4iv",
    "glUniformMatrix3fv",
    "glUniformMatrix4fv",
    "glFenceSync",
    "glWaitSync",
    "glClientWaitSync",
    "glDeleteSync",
};

// The functions every context has.
constexpr const char* kBaseFunctions[] = {
    "glBindTexture",   "glBlendFunc",   "glClear",         "glClearColor",        "glClearDepth",
    "glClearStencil",  "glColorMask",   "glCullFace",      "glDeleteTextures",    "glDepthFunc",
    "glDepthMask",     "glDisable",     "glDrawArrays",    "glDrawElements",      "glEnable",
    "glFinish",        "glFlush",       "glFrontFace",     "glGenTextures",       "glGetError",
    "glGetFloatv",     "glGetIntegerv", "glGetString",     "glGetTexImage",       "glHint",
    "glIsEnabled",     "glLineWidth",   "glPixelStorei",   "glPolygonMode",       "glPolygonOffset",
    "glReadBuffer",    "glReadPixels",  "glScissor",       "glStencilFunc",       "glStencilMask",
    "glStencilOp",     "glTexImage2D",  "glTexParameterf", "glTexParameteri",     "glTexParameterfv",
    "glTexSubImage2D", "glViewport",    "glDrawBuffer",    "glCopyTexSubImage2D",
};

// Both calls in CreateContext pass false, because at those points no context exists and the plain
// driver message fits.
void SetFailure(qzstring& failure, bool contextExists)
{
    const qzlocalizedtext& text =
        contextExists ? qzsysopengl::TextOpenGLDriverFatalShader() : qzsysopengl::TextOpenGLDriverFatal();
    failure.Assign(text.GetText());
}

// A missing entry point or a null answer, which GL gives for a name it does not accept, becomes an
// empty string. Callers can therefore use c_str() without a check of their own.
std::string ReadString(GLenum name)
{
    const GLubyte* text = qzgl().glGetString != nullptr ? qzgl().glGetString(name) : nullptr;
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// GL leaves the variable untouched when it rejects a name, so an unknown name reads as 0. Init
// depends on this for the version numbers. Use it only for names with a single value;
// GL_MAX_VIEWPORT_DIMS writes two and has its own array in ReadLimits.
GLint ReadInteger(GLenum name)
{
    GLint value = 0;
    qzgl().glGetIntegerv(name, &value);
    return value;
}

// The feature table, walked in its order. A feature is present when the version or the extension list says so;
// a non-null entry point proves nothing, since GLX answers every name.
class feature_detection
{
public:
    // The function table, the extension string and the capabilities are held by reference, so they
    // must outlive this object; in Init they do.
    feature_detection(qzwinogl_functions& functions, const std::string& extensions, int32_t version, bool corePath,
                      qzrenderer_opengl_capabilities& capabilities)
        : m_Functions(functions)
        , m_Extensions(extensions)
        , m_Version(version)
        , m_CorePath(corePath)
        , m_Caps(capabilities)
    {
    }

    // What the requirement check needs to know besides the flags.
    struct required
    {
        // Init needs every flag in this struct to be true; a single false one brings up the driver
        // message.
        bool separate_blend = false;
        bool multitexture = false;
        bool cube_map = false;
        bool compressed_texture = false;
        bool generate_mipmap = false;
        bool two_sided_stencil = false;
        bool vertex_buffer = false;
        bool framebuffer = false;
        bool shader_objects = false;
        bool vertex_attributes = false;
    };

    // Loads the function blocks first and the later features after them, because
    // DetectLaterFeatures tests the fence pointers that the core block may already have filled.
    // Needs a current context and the base functions, since it reads GL values straight away.
    required Run(qzplatform_glcontext& context, qzrenderer_opengl& renderer)
    {
        required found;
        // Without the extension on an older context the setter is not called, and the 0 that Init
        // stored stays.
        if (m_CorePath || Has("GL_EXT_texture_filter_anisotropic"))
        {
            GLfloat degree = 0.0f;
            qzgl().glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &degree);
            qzsysdebug::Debug(false, kWinOglModule, "(anisotropic filter of %.2f) ", double(degree));
            // The renderer name is read only when there is a degree to take away; a degree of 1
            // means no anisotropy anyway.
            if (degree > 1.0f && qzwinogl::IsSoftwareRasterizer(ReadString(GL_RENDERER)))
            {
                // llvmpipe spends seconds, at times minutes, on one grazing view of a large ground texture with
                // anisotropic filtering, which stalls the whole frame; trilinear filtering keeps it moving.
                qzsysdebug::Debug(false, kWinOglModule, "(anisotropic filter off on the software rasterizer) ");
                degree = 0.0f;
            }
            renderer.SetMaxAnisotropy(degree);
        }
        if (m_CorePath)
        {
            // On this path the version counts as proof of the whole block, so the results of the
            // single loads do not enter the flags below.
            for (const char* name : kCoreBlock)
            {
                m_Functions.Load(name);
            }
            found.separate_blend = true;
            found.multitexture = true;
            found.compressed_texture = true;
            found.cube_map = true;
            found.generate_mipmap = true;
            found.two_sided_stencil = true;
            found.vertex_buffer = true;
            found.framebuffer = true;
            found.shader_objects = true;
            Optional(Has("GL_ARB_seamless_cube_map") || Has("GL_AMD_seamless_cubemap_per_texture"),
                     "(seamless cubemaps) ", &m_Caps.seamless_cube_map, {});
        }
        else
        {
            DetectLegacyBlock(found);
        }
        found.vertex_attributes = DetectVertexAttributes();
        DetectLaterFeatures();
        // The tear flag is probed first: an accepted -1 proves swap control as well.
        m_Caps.swap_control_tear = context.SetSwapInterval(-1);
        // The probes leave an interval set; Init chooses the final one after detection.
        m_Caps.swap_control = m_Caps.swap_control_tear || context.SetSwapInterval(1);
        Label(m_Caps.swap_control, "(swapcontrol) ");
        Label(m_Caps.swap_control_tear, "(swapcontroltear) ");
        // Ends the log line that ReadLimits opened with "extensions used=" and to which each label
        // was appended.
        qzsysdebug::Debug(false, kWinOglModule, "\n");
        return found;
    }

private:
    bool Has(const char* name) const { return qzwinogl::HasExtension(m_Extensions, name); }

    bool Load(std::initializer_list<const char*> names)
    {
        bool all = true;
        for (const char* name : names)
        {
            // Load stands on the left of && so that it runs for every name, even after one was not
            // found. The other way round, the first miss would leave the rest unloaded.
            all = m_Functions.Load(name) && all;
        }
        return all;
    }

    static void Label(bool present, const char* label)
    {
        if (present)
        {
            qzsysdebug::Debug(false, kWinOglModule, "%s", label);
        }
    }

    // Loads the functions of a present feature; the label and the flag follow when every one was found.
    bool Optional(bool present, const char* label, bool* flag, std::initializer_list<const char*> names)
    {
        // An absent feature loads nothing, because && stops at present. An empty name list counts
        // as loaded, so features without functions follow present alone.
        const bool found = present && Load(names);
        Label(found, label);
        // The flag is written in both cases, so a feature that is listed but lacks a function ends
        // up false. Callers that pass no flag use the return value or only want the functions and
        // the label.
        if (flag != nullptr)
        {
            *flag = found;
        }
        return found;
    }

    // Covers contexts up to 3.0, where each feature has to be found in the extension list and its
    // functions go by their suffixed names. Fills the same fields of found that the core path sets
    // outright, except vertex_attributes, which DetectVertexAttributes supplies for both.
    void DetectLegacyBlock(required& found)
    {
        found.separate_blend = Optional(Has("GL_EXT_blend_equation_separate"), "(separate blendfunc) ", nullptr,
                                        {"glBlendFuncSeparateEXT", "glBlendEquationEXT", "glBlendEquationSeparateEXT"});
        found.multitexture = Optional(Has("GL_ARB_multitexture"), "(multitexture) ", nullptr, {"glActiveTextureARB"});
        Optional(Has("GL_EXT_texture3D"), "(3d textures) ", nullptr, {"glTexImage3DEXT", "glTexSubImage3DEXT"});
        found.compressed_texture = Optional(Has("GL_ARB_texture_compression"), "(compressed texture) ", nullptr,
                                            {"glCompressedTexImage2DARB", "glCompressedTexSubImage2DARB",
                                             "glCompressedTexImage3DARB", "glCompressedTexSubImage3DARB"});
        found.cube_map =
            Optional(Has("GL_ARB_texture_cube_map") || Has("GL_EXT_texture_cube_map"), "(cubemaps) ", nullptr, {});
        Optional(Has("GL_ARB_seamless_cube_map") || Has("GL_AMD_seamless_cubemap_per_texture"), "(seamless cubemaps) ",
                 &m_Caps.seamless_cube_map, {});
        found.generate_mipmap =
            Optional(Has("GL_SGIS_generate_mipmap"), "(genmipmap) ", nullptr, {"glGenerateMipmapEXT"});
        // Only one of the two function sets is loaded; when both extensions are listed, the ATI
        // one wins.
        if (Has("GL_ATI_separate_stencil"))
        {
            Load({"glStencilOpSeparateATI", "glStencilFuncSeparateATI"});
        }
        else if (Has("GL_EXT_stencil_two_side"))
        {
            Load({"glActiveStencilFaceEXT"});
        }
        found.two_sided_stencil =
            Optional(Has("GL_EXT_stencil_two_side") || Has("GL_ATI_separate_stencil") || Has("GL_EXT_stencil_wrap"),
                     "(two sided stencil) ", nullptr, {});
        Optional(Has("GL_ARB_draw_buffers"), "(draw buffers) ", nullptr, {"glDrawBuffersARB"});
        found.vertex_buffer = Optional(Has("GL_ARB_vertex_buffer_object"), "(vertexbufferobject) ", nullptr,
                                       {"glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB",
                                        "glBufferDataARB", "glBufferSubDataARB", "glGetBufferSubDataARB",
                                        "glMapBufferARB", "glUnmapBufferARB", "glGetBufferParameterivARB"});
        // Range mapping works on buffer objects, so it is tried only once those are known to be
        // usable.
        if (found.vertex_buffer)
        {
            Optional(Has("GL_ARB_map_buffer_range"), "(mapbufferrange) ", nullptr,
                     {"glMapBufferRange", "glFlushMappedBufferRange"});
        }
        found.framebuffer = Optional(Has("GL_EXT_framebuffer_object"), "(framebuffer) ", nullptr,
                                     {"glCheckFramebufferStatusEXT", "glBindFramebufferEXT", "glGenFramebuffersEXT",
                                      "glDeleteFramebuffersEXT", "glFramebufferTexture2DEXT",
                                      "glFramebufferTexture3DEXT", "glIsFramebufferEXT", "glBindRenderbufferEXT",
                                      "glGenRenderbuffersEXT", "glDeleteRenderbuffersEXT", "glRenderbufferStorageEXT",
                                      "glIsRenderbufferEXT", "glFramebufferRenderbufferEXT"});
        // Multisampled storage and blitting extend framebuffer objects and are of no use without
        // them. Neither is required, so their results are not kept.
        if (found.framebuffer)
        {
            Optional(Has("GL_EXT_framebuffer_multisample"), "(framebuffer_multisample) ", nullptr,
                     {"glRenderbufferStorageMultisampleEXT"});
            Optional(Has("GL_EXT_framebuffer_blit"), "(framebuffer_blit) ", nullptr, {"glBlitFramebufferEXT"});
        }
        // Functions of OpenGL 2.0 without an ARB name of their own are taken by their core names.
        found.shader_objects =
            Optional(Has("GL_ARB_shader_objects"), "(shader objects) ", nullptr,
                     {"glCreateProgramObjectARB", "glDeleteObjectARB",       "glLinkProgramARB",
                      "glUseProgramObjectARB",    "glValidateProgramARB",    "glGetInfoLogARB",
                      "glCreateShaderObjectARB",  "glCompileShaderARB",      "glAttachObjectARB",
                      "glDetachObjectARB",        "glShaderSourceARB",       "glGetObjectParameterivARB",
                      "glGetAttribLocationARB",   "glBindAttribLocationARB", "glGetUniformLocationARB",
                      "glGetActiveUniformARB",    "glUniform1fARB",          "glUniform2fARB",
                      "glUniform3fARB",           "glUniform4fARB",          "glUniform1iARB",
                      "glUniform2iARB",           "glUniform3iARB",          "glUniform4iARB",
                      "glUniform1fvARB",          "glUniform2fvARB",         "glUniform3fvARB",
                      "glUniform4fvARB",          "glUniform1ivARB",         "glUniform2ivARB",
                      "glUniform3ivARB",          "glUniform4ivARB",         "glUniformMatrix3fvARB",
                      "glUniformMatrix4fvARB"});
        // The ARB extension has one delete, one query and one info-log function for shaders and
        // programs alike. OpenGL 2.0 split them, so the separate shader functions exist from
        // version 20 on.
        if (found.shader_objects && m_Version >= 20)
        {
            Load({"glIsProgram", "glDeleteShader", "glGetShaderiv", "glGetShaderInfoLog"});
        }
        Optional(Has("GL_ARB_geometry_shader4"), "(geometry4 shader) ", nullptr,
                 {"glProgramParameteriARB", "glFramebufferTextureARB", "glFramebufferTextureLayerARB"});
    }

    // The result depends only on the three functions that enable, disable and point attributes.
    // Integer attributes and divisors are loaded when offered, and their absence does not count as
    // missing support.
    bool DetectVertexAttributes()
    {
        bool present = false;
        if (m_Version >= 20)
        {
            present = Load({"glEnableVertexAttribArray", "glDisableVertexAttribArray", "glVertexAttribPointer"});
        }
        else if (Has("GL_ARB_vertex_shader"))
        {
            present =
                Load({"glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB", "glVertexAttribPointerARB"});
        }
        if (m_Version >= 30)
        {
            Load({"glVertexAttribIPointer"});
        }
        // Version 33 stands for 3.3, where the divisor became core; below it the ARB extension has
        // to be listed.
        if (m_Version >= 33)
        {
            Load({"glVertexAttribDivisor"});
        }
        else if (Has("GL_ARB_instanced_arrays"))
        {
            Load({"glVertexAttribDivisorARB"});
        }
        if (!present)
        {
            qzsysdebug::Debug(true, kWinOglModule, "(no vertex attrib support) ");
        }
        return present;
    }

    // The features after the core block: on a newer context those marked present are taken as listed.
    void DetectLaterFeatures()
    {
        // True for any context above 3.0, whatever its profile: a 3.1 compatibility context takes
        // the unsuffixed names below as well.
        const bool core = m_CorePath;
        // The name has to match the source of the feature, so the list holds the core name on the
        // core path and the NV one otherwise.
        Optional((core && m_Version >= 31) || Has("GL_NV_primitive_restart"), "(primitive restart) ",
                 &m_Caps.primitive_restart, {core ? "glPrimitiveRestartIndex" : "glPrimitiveRestartIndexNV"});
        // Unsuffixed names serve both the core path and the ARB extension. The APPLE set is a
        // fallback for contexts that list only that one.
        if (core || Has("GL_ARB_vertex_array_object"))
        {
            Optional(true, "(vertexarrayobject) ", nullptr,
                     {"glBindVertexArray", "glDeleteVertexArrays", "glGenVertexArrays", "glIsVertexArray"});
        }
        else if (Has("GL_APPLE_vertex_array_object"))
        {
            Optional(true, "(vertexarrayobject) ", nullptr,
                     {"glBindVertexArrayAPPLE", "glDeleteVertexArraysAPPLE", "glGenVertexArraysAPPLE",
                      "glIsVertexArrayAPPLE"});
        }
        // The flag stands for attaching single layers too, since it needs the layer function; Init
        // derives layered_rendering from it.
        Optional(core || Has("GL_EXT_texture_array"), "(texture array) ", &m_Caps.texture_array,
                 {core ? "glFramebufferTextureLayer" : "glFramebufferTextureLayerEXT"});
        Optional(core || Has("GL_EXT_gpu_shader4"), "(gpu shader4) ", &m_Caps.gpu_shader4,
                 {core ? "glUniform1ui" : "glUniform1uiEXT", core ? "glUniform2ui" : "glUniform2uiEXT",
                  core ? "glUniform1uiv" : "glUniform1uivEXT", core ? "glUniform2uiv" : "glUniform2uivEXT",
                  core ? "glVertexAttribIPointer" : "glVertexAttribIPointerEXT"});
        // This is a matter of shader syntax with no entry point, so the extension name decides
        // alone.
        Optional(Has("GL_ARB_explicit_uniform_location"), "(explicit uniform location) ",
                 &m_Caps.explicit_uniform_location, {});
        Optional(core || Has("GL_ARB_texture_compression_rgtc"), "(texture rgtc compression) ", &m_Caps.texture_rgtc,
                 {});
        Optional(Has("GL_ARB_texture_storage"), "(texture storage) ", &m_Caps.texture_storage,
                 {"glTexStorage1D", "glTexStorage2D", "glTexStorage3D"});
        // Only a first answer: the fence check further down can take the flag back.
        Optional((core && m_Version >= 44) || Has("GL_ARB_buffer_storage"), "(buffer storage) ", &m_Caps.buffer_storage,
                 {"glBufferStorage"});
        Optional((core && m_Version >= 43) || Has("GL_ARB_compute_shader"), "(compute) ", &m_Caps.compute,
                 {"glDispatchCompute", "glMemoryBarrier"});
        Optional(Has("GL_ARB_bindless_texture"), "(bindless texture) ", &m_Caps.bindless_texture,
                 {"glGetTextureHandleARB", "glMakeTextureHandleResidentARB", "glMakeTextureHandleNonResidentARB",
                  "glGetImageHandleARB", "glMakeImageHandleResidentARB"});
        // The flag promises the whole set. If the driver lacks one of these functions, the flag
        // stays false and callers keep to the bind-then-edit path, as the uniform buffer's Upload
        // does.
        Optional(Has("GL_ARB_direct_state_access"), "(dsa arb) ", &m_Caps.direct_state_access,
                 {"glNamedBufferSubData", "glBlitNamedFramebuffer", "glInvalidateNamedFramebufferData",
                  "glBindTextureUnit", "glTextureSubImage2D", "glCompressedTextureSubImage2D", "glTextureSubImage3D",
                  "glGenerateTextureMipmap"});
        Optional(Has("GL_EXT_direct_state_access"), "(dsa ext) ", nullptr, {"glBindMultiTextureEXT"});
        Optional(core || Has("GL_ARB_uniform_buffer_object"), "(uniform_buffer_object) ", &m_Caps.uniform_buffer_object,
                 {"glGetUniformBlockIndex", "glUniformBlockBinding", "glGetActiveUniformBlockiv", "glBindBufferBase",
                  "glBindBufferRange"});
        // One source is chosen in the order core, ARB, EXT. If the chosen one lacks a function,
        // the next is not tried.
        if (core)
        {
            Optional(true, "(drawelementsinstanced) ", &m_Caps.draw_instanced,
                     {"glDrawElementsInstanced", "glDrawArraysInstanced"});
        }
        else if (Has("GL_ARB_draw_instanced"))
        {
            Optional(true, "(drawelementsinstanced) ", &m_Caps.draw_instanced,
                     {"glDrawElementsInstancedARB", "glDrawArraysInstancedARB"});
        }
        else if (Has("GL_EXT_draw_instanced"))
        {
            Optional(true, "(drawelementsinstanced) ", &m_Caps.draw_instanced,
                     {"glDrawElementsInstancedEXT", "glDrawArraysInstancedEXT"});
        }
        // The flag covers the plain, ranged and instanced calls together, so drawing code may use
        // each of them once it is set.
        Optional(core || Has("GL_ARB_draw_elements_base_vertex"), "(drawelementsbasevertex) ", &m_Caps.draw_base_vertex,
                 {"glDrawElementsBaseVertex", "glDrawRangeElementsBaseVertex", "glDrawElementsInstancedBaseVertex"});
        Optional(core || Has("GL_ARB_vertex_type_2_10_10_10_rev"), "(vertex_type_2_10_10_10_rev) ",
                 &m_Caps.packed_vertex_2_10_10_10, {});
        // Above 41 means 4.2 or newer by version, otherwise the extension is needed. Init clears
        // the flag afterwards, which leaves the label and the loaded functions.
        Optional((core && m_Version > 41) || Has("GL_ARB_vertex_attrib_binding"), "(vertex_attrib_binding) ",
                 &m_Caps.vertex_attrib_binding,
                 {"glVertexAttribFormat", "glVertexAttribBinding", "glBindVertexBuffer"});
        if (core)
        {
            Optional(true, "(texturebufferobject) ", &m_Caps.texture_buffer_object, {"glTexBuffer"});
        }
        else if (Has("GL_ARB_texture_buffer_object") || Has("GL_EXT_texture_buffer_object"))
        {
            // When both extensions are listed, the ARB name is asked for.
            Optional(true, "(texturebufferobject) ", &m_Caps.texture_buffer_object,
                     {Has("GL_ARB_texture_buffer_object") ? "glTexBufferARB" : "glTexBufferEXT"});
        }
        // The ARB query names are aliases of the core ones; a core context is asked for its own names.
        if (core)
        {
            Optional(true, "(occlusionquery) ", &m_Caps.occlusion_query,
                     {"glGenQueries", "glDeleteQueries", "glIsQuery", "glBeginQuery", "glEndQuery", "glGetQueryiv",
                      "glGetQueryObjectiv", "glGetQueryObjectuiv"});
        }
        else
        {
            Optional(Has("GL_ARB_occlusion_query"), "(occlusionquery) ", &m_Caps.occlusion_query,
                     {"glGenQueriesARB", "glDeleteQueriesARB", "glIsQueryARB", "glBeginQueryARB", "glEndQueryARB",
                      "glGetQueryivARB", "glGetQueryObjectivARB", "glGetQueryObjectuivARB"});
        }
        Optional(Has("GL_ARB_multi_bind"), "(multi_bind) ", &m_Caps.multi_bind, {"glBindTextures"});
        Optional(Has("GL_ARB_draw_indirect"), "(di) ", &m_Caps.draw_indirect, {"glDrawElementsIndirect"});
        // Shader-only: the preamble enables it so that one indirect draw can tell its commands apart.
        m_Caps.shader_draw_parameters = Has("GL_ARB_shader_draw_parameters");
        // AMD comes before EXT. When neither is listed the flag is not written here and keeps the
        // value from the reset in Init.
        if (Has("GL_AMD_multi_draw_indirect"))
        {
            Optional(true, "(mdi) ", &m_Caps.multi_draw_indirect, {"glMultiDrawElementsIndirectAMD"});
        }
        else if (Has("GL_EXT_multi_draw_indirect"))
        {
            Optional(true, "(mdi) ", &m_Caps.multi_draw_indirect, {"glMultiDrawElementsIndirectEXT"});
        }
        Optional(core || Has("GL_ARB_tessellation_shader"), "(tessellation) ", nullptr, {"glPatchParameteri"});
        // Both extensions are needed: one supplies buffer addresses and residency, the other lets
        // vertex fetch use those addresses.
        Optional(
            Has("GL_NV_vertex_buffer_unified_memory") && Has("GL_NV_shader_buffer_load"),
            "(vertexbufferunifiedmemory/shaderbufferload) ", &m_Caps.unified_memory,
            {"glBufferAddressRangeNV", "glVertexFormatNV", "glMakeBufferResidentNV", "glGetBufferParameterui64vNV"});
        Optional(Has("GL_ARB_invalidate_subdata"), "(invalidatesubdata) ", &m_Caps.invalidate_subdata,
                 {"glInvalidateBufferData", "glInvalidateBufferSubData", "glInvalidateFramebuffer"});
        Optional(Has("GL_ARB_clip_control"), "(clipcontrol) ", &m_Caps.clip_control, {"glClipControl"});
        Optional(Has("GL_EXT_polygon_offset_clamp"), "(polygonoffsetclamp) ", &m_Caps.polygon_offset_clamp,
                 {"glPolygonOffsetClampEXT"});
        // The label tells what the driver offers; the drawing code has no path for it, so the flag stays clear.
        Optional(Has("GL_NV_viewport_array2") && Has("GL_NV_geometry_shader_passthrough"), "(viewportindexed) ",
                 nullptr, {"glViewportIndexedf"});
        Optional(Has("GL_ARB_sample_shading"), "(minsampleshading) ", nullptr,
                 {core ? "glMinSampleShading" : "glMinSampleShadingARB"});
        // A context before 3.2 gets the fence functions from the extension (the core block is not loaded there).
        Optional(Has("GL_ARB_sync"), "(sync) ", nullptr, {"glFenceSync", "glClientWaitSync", "glDeleteSync"});
        // The persistently mapped stream buffers are rewritten only behind fences.
        if (m_Functions.glFenceSync == nullptr || m_Functions.glClientWaitSync == nullptr ||
            m_Functions.glDeleteSync == nullptr)
        {
            // One null pointer of the three is enough to give up buffer storage. On the core path
            // the same three functions were already asked for with the core block, so the check
            // can pass without GL_ARB_sync in the extension list.
            m_Caps.buffer_storage = false;
        }
        Optional(Has("GL_ARB_timer_query"), "(timer_query) ", nullptr,
                 {"glQueryCounter", "glGetQueryObjecti64v", "glGetQueryObjectui64v"});
        // GL_KHR_debug and 4.3 carry the same functions without the suffix; the older extension is the fallback.
        const bool khr = (core && m_Version >= 43) || Has("GL_KHR_debug");
        // Keeps whether any debug output was found, because the fallback and the marker extension
        // below depend on it.
        bool debug = Optional(
            khr, "(debug output) ", &m_Caps.debug_output,
            {"glDebugMessageControl", "glDebugMessageInsert", "glDebugMessageCallback", "glGetDebugMessageLog"});
        if (!debug)
        {
            // Reached only when the first set was absent or incomplete. Optional then writes the
            // flag a second time, so the last answer counts.
            debug = Optional(Has("GL_ARB_debug_output"), "(debug output) ", &m_Caps.debug_output,
                             {"glDebugMessageControlARB", "glDebugMessageInsertARB", "glDebugMessageCallbackARB",
                              "glGetDebugMessageLogARB"});
        }
        if (debug && khr)
        {
            // GL_ARB_debug_output has no groups or object labels, so these are loaded only when
            // the newer interface is present.
            Load({"glPushDebugGroup", "glPopDebugGroup", "glObjectLabel"});
        }
        Optional(debug && Has("GL_GREMEDY_string_marker"), "(gremedy string marker) ", nullptr,
                 {"glStringMarkerGREMEDY"});
        Optional(Has("GL_NV_stereo_view_rendering"), "(nv_stereo_view_rendering) ", &m_Caps.stereo_view_rendering, {});
    }

    qzwinogl_functions& m_Functions;
    const std::string& m_Extensions;
    // Ten times the major plus the minor number: 45 for OpenGL 4.5.
    int32_t m_Version = 0;
    // Chooses core names and version-based answers instead of suffixed names and the extension
    // list.
    bool m_CorePath = false;
    qzrenderer_opengl_capabilities& m_Caps;
};

// Gives one space-separated list for both profiles, in the form HasExtension searches. A core
// context rejects the single GL_EXTENSIONS string, so its names are fetched by index and joined.
std::string ReadExtensions(bool core)
{
    if (!core)
    {
        qzsysdebug::Debug(false, kWinOglModule, "  (compatibility profile)\n");
        return ReadString(GL_EXTENSIONS);
    }
    qzsysdebug::Debug(false, kWinOglModule, "  (core profile)\n");
    std::string joined;
    const GLint count = ReadInteger(GL_NUM_EXTENSIONS);
    // Without glGetStringi the list stays empty, and features that depend on an extension name
    // then count as absent.
    for (GLint i = 0; i < count && qzgl().glGetStringi != nullptr; ++i)
    {
        const GLubyte* name = qzgl().glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (name != nullptr)
        {
            joined += reinterpret_cast<const char*>(name);
            // The space after the last name does no harm: HasExtension accepts a space or the end
            // of the text as a word's end.
            joined += ' ';
        }
    }
    return joined;
}

// Stores the texture and viewport limits in the renderer and logs the rest. The last line it logs
// is left open on purpose for the feature labels, so detection has to follow directly.
void ReadLimits(qzrenderer_opengl& renderer, const std::string& extensions)
{
    qzsysdebug::Debug(false, kWinOglModule, "  (vendor=%s)  (renderer=%s)  (version=%s)\n",
                      ReadString(GL_VENDOR).c_str(), ReadString(GL_RENDERER).c_str(), ReadString(GL_VERSION).c_str());
    // Replaces the provisional figure from Init with the driver's own; Init lowers it to the cap
    // only after detection.
    renderer.SetMaxTextureSize(ReadInteger(GL_MAX_TEXTURE_SIZE));
    const GLint units = ReadInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
    const GLint combinedUnits = ReadInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    GLint viewport[2] = {0, 0};
    qzgl().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    renderer.SetMaxViewportSize(double(viewport[0]), double(viewport[1]));
    qzsysdebug::Debug(false, kWinOglModule,
                      "  gl: (viewport=%.2fx%.2f)  (texsize=%d)  (texunits=%d)  (ps-texunits=%d)  (samples=%d)\n",
                      double(viewport[0]), double(viewport[1]), renderer.GetMaxTextureSize(), units, combinedUnits,
                      ReadInteger(GL_SAMPLES));
    const std::string language = ReadString(GL_SHADING_LANGUAGE_VERSION);
    // An empty answer means the driver did not accept the name, so there is nothing to log.
    if (!language.empty())
    {
        qzsysdebug::Debug(false, kWinOglModule, "  (shading_language=%s)\n", language.c_str());
    }
    qzsysdebug::Debug(false, kWinOglModule, "  (shader_max_vertex=%d)  (shader_max_fragment=%d)\n",
                      ReadInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS), ReadInteger(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS));
    if (!extensions.empty())
    {
        qzsysdebug::Debug(false, kWinOglModule, "  gl: extensions=%s\n", extensions.c_str());
    }
    // There is no window-system extension list to log: swap control is probed through the platform instead.
    qzsysdebug::Debug(false, kWinOglModule, "  gl: extensions used=");
}

// Free-memory figures of drivers that offer them; never on software drivers, which list none of these.
void ReadVideoMemory(qzrenderer_opengl& renderer, const std::string& extensions)
{
    if (qzwinogl::HasExtension(extensions, "GL_ATI_meminfo"))
    {
        // Each query gives four figures in KiB: free total, largest free block, and the same for shared memory.
        GLint vbo[4] = {0, 0, 0, 0};
        GLint texture[4] = {0, 0, 0, 0};
        GLint renderbuffer[4] = {0, 0, 0, 0};
        constexpr GLenum kVboFree = 0x87FB;
        constexpr GLenum kTextureFree = 0x87FC;
        constexpr GLenum kRenderbufferFree = 0x87FD;
        qzgl().glGetIntegerv(kVboFree, vbo);
        qzgl().glGetIntegerv(kTextureFree, texture);
        qzgl().glGetIntegerv(kRenderbufferFree, renderbuffer);
        // Only the first texture figure is stored; the others serve the log. A figure outside the
        // accepted range comes back as the current value, so the setter then changes nothing.
        renderer.SetVideoMemoryMiB(qzwinogl::VideoMemoryFromKiB(texture[0], renderer.GetVideoMemoryMiB()));
        qzsysdebug::Debug(false, kWinOglModule, "  gl: ati meminfo:  (mem-vbo= %dMB  %dMB)  (mem-tex= %dMB  %dMB)\n",
                          vbo[0] / 1024, vbo[1] / 1024, texture[0] / 1024, texture[1] / 1024);
    }
    // Tested independently of the block above, so if a driver listed both extensions, a usable
    // figure from this one would replace the earlier one.
    if (qzwinogl::HasExtension(extensions, "GL_NVX_gpu_memory_info"))
    {
        constexpr GLenum kTotalAvailable = 0x9048;
        constexpr GLenum kDedicated = 0x9047;
        const GLint total = ReadInteger(kTotalAvailable);
        const GLint dedicated = ReadInteger(kDedicated);
        // The dedicated figure is stored, not the total, which is only logged.
        renderer.SetVideoMemoryMiB(qzwinogl::VideoMemoryFromKiB(dedicated, renderer.GetVideoMemoryMiB()));
        qzsysdebug::Debug(false, kWinOglModule, "  gl: nvidia meminfo:  total=%uMB  dedicated=%dMB)\n",
                          uint32_t(total) / 1024, dedicated / 1024);
    }
}
} // namespace

// Hands out the static table itself with its length. It stays valid for the whole run and must not
// be freed.
const qzwinogl::attempt* qzwinogl::GetAttempts(uint32_t& count)
{
    count = uint32_t(std::size(kAttempts));
    return kAttempts;
}

// Drops the old context, asks for a new OpenGL window and takes the first version in kAttempts
// that the driver grants. On failure the text for the user is in failure and the API version stays
// 0; on success failure is cleared and the figures are only provisional until Init reads the real
// ones.
bool qzwinogl::CreateContext(qzrenderer_opengl& renderer, qzstring& failure, const std::atomic<bool>* stop)
{
    qzsysdebug::Debug(false, kWinOglModule, "initializing opengl...\n");
    renderer.SetApiVersion(0);
    renderer.GetCapabilities().profile_kind = qzrenderer_opengl_capabilities::profile::compatibility;
    // The old context goes before its window is replaced, and IsCreated below can then only speak
    // of the new attempts.
    m_Context.Release();
    // The framebuffer format is fixed when a window is made, so it is set before the window thread makes one.
    qzplatform_glcontext::SetFramebufferAttributes();
    // A window made for Vulkan takes no OpenGL context: after a Vulkan run the next window is of the OpenGL kind.
    qzplatform_window::SetVulkanKind(false);
    // Without a window there is nothing to attach a context to, so no attempt is made.
    if (!qzsyswin_handover::RequestNewWindow(stop))
    {
        qzsysdebug::Debug(true, kWinOglModule, "(no window for the opengl context)\n");
        SetFailure(failure, false);
        return false;
    }
    qzsysdebug::Debug(false, kWinOglModule, "creating opengl context:");
    qzsysdebug::Debug(false, kWinOglModule, "  (createcontextarb)");
    // Stops at the first success. A driver that refuses 4.5 and 4.3 but grants 4.1 ends with
    // version 41 and the core profile.
    for (const attempt& tried : kAttempts)
    {
        if (tried.core)
        {
            qzsysdebug::Debug(false, kWinOglModule, "  (trying OpenGL Core %d.%d=", tried.major, tried.minor);
        }
        else
        {
            qzsysdebug::Debug(false, kWinOglModule, "  (trying OpenGL Compatibility %d.%d=", tried.major, tried.minor);
        }
        if (m_Context.Create(tried.major, tried.minor, tried.core))
        {
            qzsysdebug::Debug(false, kWinOglModule, " ok) ");
            // This is the version asked for. A driver may give a newer compatible one, so Init
            // reads the actual version and overwrites this.
            renderer.SetApiVersion(tried.major * 10 + tried.minor);
            renderer.GetCapabilities().profile_kind = tried.core
                                                          ? qzrenderer_opengl_capabilities::profile::core
                                                          : qzrenderer_opengl_capabilities::profile::compatibility;
            break;
        }
        qzsysdebug::Debug(false, kWinOglModule, "fail) ");
    }
    // Reached without a context only when every entry of kAttempts was refused.
    if (!m_Context.IsCreated())
    {
        qzsysdebug::Debug(false, kWinOglModule, "\n");
        qzsysdebug::Debug(true, kWinOglModule, "(SDL_GL_CreateContext failed: %s)\n", qzplatform_glcontext::GetError());
        SetFailure(failure, false);
        return false;
    }
    // Used for the log line alone; they start at 0 in case a figure is not filled in.
    int32_t samples = 0;
    int32_t colorBits = 0;
    int32_t stencilBits = 0;
    int32_t depthBits = 0;
    m_Context.GetFramebufferFigures(samples, colorBits, stencilBits, depthBits);
    qzsysdebug::Debug(false, kWinOglModule, "  (samplebuffers=%d)  (colorbits=%d)  (stencilbits=%d)  (depthbits=%d)\n",
                      samples, colorBits, stencilBits, depthBits);
    // The caller may pass a string that still holds the text of an earlier failure.
    failure.Clear();
    return true;
}

// Returns false only when no window or context could be had. Missing features, once the user
// accepts them, and a refused swap interval both still end in true, so callers have to look at the
// capability flags.
bool qzwinogl::Init(qzrenderer_opengl& renderer, qzstring& failure, bool verticalSync, const std::atomic<bool>* stop)
{
    renderer.SetApiVersion(0);
    // Resets the flags before CreateContext, which stores the profile in the same object.
    // Detection does not write each flag on every path, so without the reset values from an
    // earlier context could remain.
    renderer.GetCapabilities() = qzrenderer_opengl_capabilities();
    // A provisional value until ReadLimits stores the driver's limit; the cap set beside it is
    // kept for the comparison after detection.
    renderer.SetMaxTextureSize(kTextureSizeCap);
    renderer.SetTextureSizeCap(kTextureSizeCap);
    renderer.SetMaxAnisotropy(0.0f);
    renderer.SetMipLevelDrop(0);
    renderer.SetVideoMemoryMiB(0);
    qzwinogl_functions& functions = qzwinogl_functions::GetLoaded();
    // Entry points fetched for one context need not hold for another, so the table is emptied
    // before the new context is made.
    functions.Clear();
    if (!CreateContext(renderer, failure, stop))
    {
        return false;
    }
    // Entry points are looked up only after the context exists. ReadString and ReadInteger below
    // need glGetString and glGetIntegerv from this set.
    for (const char* name : kBaseFunctions)
    {
        functions.Load(name);
    }
    // Came with OpenGL 3.0, so an older context may lack it; ReadExtensions checks the pointer
    // before use.
    functions.Load("glGetStringi");
    qzrenderer_opengl_capabilities& caps = renderer.GetCapabilities();
    const bool core = caps.profile_kind == qzrenderer_opengl_capabilities::profile::core;

    renderer.SetDriverTexts(qzstring_u8::ConstructFromCString(ReadString(GL_VENDOR).c_str()),
                            qzstring_u8::ConstructFromCString(ReadString(GL_RENDERER).c_str()),
                            qzstring_u8::ConstructFromCString(ReadString(GL_VERSION).c_str()));
    // Contexts before 3.0 do not know these names; the error they raise is taken back at once.
    const GLint major = ReadInteger(GL_MAJOR_VERSION);
    const GLint minor = ReadInteger(GL_MINOR_VERSION);
    qzgl().glGetError();
    renderer.SetApiVersion(ReadVersion(major, minor, ReadString(GL_VERSION).c_str()));
    // A version text that cannot be read gives 0, which then fails the version test among the
    // requirements below.
    const int32_t version = renderer.GetApiVersion();

    const std::string extensions = ReadExtensions(core);
    ReadLimits(renderer, extensions);

    // A context that reports 3.1 gives 31 and takes the core path even with the compatibility
    // profile; one that reports 2.1 gives 21 and goes through the extension list.
    const bool corePath = version > 30 || caps.profile_kind == qzrenderer_opengl_capabilities::profile::es_emulation;
    feature_detection detection(functions, extensions, version, corePath, caps);
    const feature_detection::required found = detection.Run(m_Context, renderer);

    // Found and reported, but the drawing code has no path for these.
    caps.bindless_texture = false;
    caps.multi_bind = false;
    caps.vertex_attrib_binding = false;
    caps.unified_memory = false;

    // A driver limit of 16384 is lowered to 4096, while one of 2048 stays as it is.
    if (renderer.GetTextureSizeCap() < renderer.GetMaxTextureSize())
    {
        qzsysdebug::Debug(false, kWinOglModule, "  gl: reducing max texture size from %d to %d\n",
                          renderer.GetMaxTextureSize(), renderer.GetTextureSizeCap());
        renderer.SetMaxTextureSize(renderer.GetTextureSizeCap());
    }
    // Has to follow detection, which sets the flag and loads the function.
    caps.layered_rendering = caps.texture_array && functions.glFramebufferTextureLayer != nullptr;
    // Starts from the 0 stored at the top of Init, so without a usable figure the renderer reports
    // 0 MiB.
    ReadVideoMemory(renderer, extensions);

    // Swap control is left out of the requirements: a display without it (a virtual one, for instance) still
    // draws, only without vertical synchronisation.
    const bool complete = version / 10 >= 2 && found.separate_blend && found.generate_mipmap && found.multitexture &&
                          found.cube_map && found.compressed_texture && found.two_sided_stencil &&
                          found.vertex_buffer && found.framebuffer && found.shader_objects && found.vertex_attributes;
    if (!complete)
    {
        qzsysdebug::Debug(true, kWinOglModule, "(opengl driver misses required features)\n");
        // A named variable, because the box reads the bytes through a plain pointer that must stay
        // valid until it closes.
        qzstring_u8 text = qzstring_u8::ConstructFromString(qzsysopengl::TextOpenGLDriver().GetText());
        // Cancel ends the program at once, as the box says; OK goes on without the missing features.
        if (!qzplatform_video::AskErrorBox(qzplatform_window::GetTitle(), text.GetTerminatedData()))
        {
            // std::exit runs static destructors but does not unwind this function, so local
            // objects here are not destroyed.
            std::exit(-1);
        }
    }

    // With vertical sync on, -1 is used when the tear probe passed: a late frame is then shown at
    // once instead of waiting for the next refresh. Otherwise the interval is 1, and 0 turns
    // synchronisation off.
    const int32_t interval = verticalSync ? (caps.swap_control_tear ? -1 : 1) : 0;
    if (!m_Context.SetSwapInterval(interval))
    {
        qzsysdebug::Debug(true, kWinOglModule, "(error setting SDL_GL_SetSwapInterval to %u)\n", uint32_t(interval));
    }
    // A refused interval was only logged; the context is usable without it.
    return true;
}

// Combines the version into major times ten plus minor. The integers from the driver are used when
// major is not 0; otherwise the text is parsed, and a text with fewer than two numbers gives 0.
int32_t qzwinogl::ReadVersion(int32_t major, int32_t minor, const char* text)
{
    if (major == 0)
    {
        // "2.1.0 Build 8.17": the first run of digits, then the next after at least one other character.
        const char* at = text != nullptr ? text : "";
        // Skips any words in front, so "OpenGL ES 3.2" starts at the 3.
        while (*at != '\0' && (*at < '0' || *at > '9'))
        {
            ++at;
        }
        int32_t parts[2] = {0, 0};
        int32_t found = 0;
        // For "2.1.0 Build 8.17" the first pass stores 2 and moves past the dot, the second stores
        // 1 and the loop ends; the result is 21 and the rest is not read.
        while (found < 2 && *at != '\0')
        {
            // The limit below lets a number grow to six digits at most: 1234567 is kept as 123456.
            // Even two such numbers combine without overflowing 32 bits.
            int32_t value = 0;
            bool digits = false;
            while (*at >= '0' && *at <= '9')
            {
                // Version numbers are small; a runaway figure is cut rather than overflowed.
                value = value < 100000 ? value * 10 + (*at - '0') : value;
                digits = true;
                ++at;
            }
            // Tells a real 0, as in "3.0", from a place without digits; only the first may fill a
            // slot.
            if (digits)
            {
                parts[found++] = value;
            }
            if (found < 2)
            {
                // The text ended after a single number, as "4" would, so found stays at 1 and the
                // text is reported as malformed.
                if (*at == '\0')
                {
                    break;
                }
                // Steps over the separator and whatever else is not a digit, so the next pass
                // begins at a digit or at the end of the text.
                ++at;
                while (*at != '\0' && (*at < '0' || *at > '9'))
                {
                    ++at;
                }
            }
        }
        if (found < 2)
        {
            qzsysdebug::Debug(true, kWinOglModule, "(opengl version=string malformed)\n");
            return 0;
        }
        major = parts[0];
        minor = parts[1];
    }
    qzsysdebug::Debug(false, kWinOglModule, "  gl: (version %d.%d)\n", major, minor);
    // The scheme counts on a one-digit minor number: 4.6 gives 46, and dividing by 10 gives the
    // major number back, as Init does.
    return major * 10 + minor;
}

// Turns a driver's figure into MiB, or returns current when it is out of range. 8388608 KiB gives
// 8192, while 131072 KiB, exactly 128 MiB, is just below the lower bound and leaves current in
// place. Zero and negative answers fall out the same way.
uint32_t qzwinogl::VideoMemoryFromKiB(int64_t kibibytes, uint32_t current)
{
    constexpr int64_t kLowest = 131073;    // above 128 MiB
    constexpr int64_t kHighest = 33554432; // 32 GiB
    if (kibibytes < kLowest || kibibytes > kHighest)
    {
        return current;
    }
    return uint32_t(kibibytes / 1024);
}

// Finds name as a whole word in a space-separated list. A plain search would not do, because many
// names begin with another name: "GL_EXT_texture" is also the start of "GL_EXT_texture3D".
bool qzwinogl::HasExtension(std::string_view extensions, std::string_view name)
{
    // find reports an empty name at position 0, and in an empty list that would pass both word
    // tests below.
    if (name.empty())
    {
        return false;
    }
    // Goes on after a hit inside a longer name. In "GL_EXT_texture3D GL_EXT_texture" the first hit
    // ends before a 3 and is rejected; the second, at position 17, ends with the text and counts.
    for (size_t at = extensions.find(name); at != std::string_view::npos; at = extensions.find(name, at + 1))
    {
        // The position test comes first, so extensions[at - 1] is not read for a hit at the very
        // start.
        const bool startsWord = at == 0 || extensions[at - 1] == ' ';
        const size_t end = at + name.size();
        const bool endsWord = end == extensions.size() || extensions[end] == ' ';
        if (startsWord && endsWord)
        {
            return true;
        }
    }
    return false;
}

bool qzwinogl::IsSoftwareRasterizer(std::string_view renderer)
{
    // Whole words at the start, as Mesa names them ("llvmpipe (LLVM 15.0.6, 256 bits)"); a hardware name that
    // merely contains one of these letters does not count.
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast"})
    {
        // substr shortens itself to the text, so a renderer name shorter than the word compares
        // unequal. The size test then keeps the index in range when the text ends right after the
        // word. "llvmpipe" alone matches, "llvmpipes" would not.
        if (renderer.substr(0, name.size()) == name && (renderer.size() == name.size() || renderer[name.size()] == ' '))
        {
            return true;
        }
    }
    // An empty renderer text ends here too, so an unanswered query counts as hardware.
    return false;
}
