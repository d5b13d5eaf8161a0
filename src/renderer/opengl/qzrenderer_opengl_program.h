#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "renderer/opengl/qzrenderer_opengl_programbuilder.h"
#include "renderer/opengl/qzrenderer_opengl_uniform.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qztexture_index_table.h"

#include <cstdint>

class qzrenderer_opengl_shadersource;

// A linked OpenGL program as the draw code uses it: the GL name, what it was built from, its uniforms, the
// sampler-to-unit table and the pointers to its common uniforms. Made by the program build once its source is read
// and owned by the shared program record; destroying it deletes the GL program, so the context must be current.
// Render thread only.
class qzrenderer_opengl_program : public qzrenderer_resource
{
public:
    static constexpr uint32_t kMaxSamplers = 16;
    static constexpr uint32_t kUnsentWord = 0x551184e7; // 9999999827968 as a float

    // A uniform the shader's description declares, with its GL location.
    struct described_uniform
    {
        int32_t type = 0;
        uint32_t count = 1;
        int32_t stage = 3;
        qzstring_u8 name;
        qzstringhash name_hash;
        int32_t offset = -1; // in the shader's own uniform block
        int32_t location = -1;
        uint32_t last_value[4] = {kUnsentWord, kUnsentWord, kUnsentWord, kUnsentWord};
    };

    qzrenderer_opengl_program(uint32_t program, const qzstring_u8& fileName, const qzlist<qzstring_u8>& defines,
                              uint32_t samplerCount);
    ~qzrenderer_opengl_program() override;

    // The uniform of this name (without "[0]"); null when the program has none.
    qzrenderer_opengl_uniform* FindUniform(const qzstring_u8& name);

    uint32_t program = 0; // GL name; 0 once deleted
    qzstring_u8 file_name;
    qzlist<qzstring_u8> defines; // sorted
    uint32_t sampler_location_count = 0;
    int32_t sampler_locations[kMaxSamplers] = {}; // texture unit m serves the description's m-th sampler
    uint32_t sampler_handle_count = 0;
    uint64_t sampler_handles[kMaxSamplers] = {}; // bindless handles; this back end leaves them 0
    qzlist<qzrenderer_opengl_uniform> uniforms;  // active uniforms with a location, in GL's order
    qzlist<described_uniform> described_uniforms;
    uint32_t sampler_count = 0; // sampler entries of the description
    qzlist<qztexture_index_row> inactive_samplers;
    qzlist<qzrenderer_opengl_uniform*> common_uniforms; // per common block member in table order; null when unused

    // A program is compiled and linked on its first use (qzrenderer_opengl_programbuilder::GetLinked), not when it
    // is made: every linked program holds about a megabyte of the driver's memory, and many are made for effects a
    // flight never shows (water maps, night lights, training aids). Until then program is 0.
    qzrenderer_opengl_programbuilder::options link_options;
    bool link_pending = false;
    bool link_failed = false; // the link was tried and failed (logged); not tried again
};

// Whether a shader ("vsh", "psh", "csh") compiled, or a program linked ("prg") or validates ("val"). On failure logs
// two plain lines naming the source and sets failure to "(kind:length:log)", the log cut at 3999 characters. A
// failed compile or link counts as failed even without a log; a failed validate status without a log passes (the
// driver reports 0 when no validation was asked for).
bool qzrenderer_opengl_CheckStatus(const qzrenderer_opengl_shadersource& source, uint32_t object, const char* kind,
                                   qzstring_u8& failure);
