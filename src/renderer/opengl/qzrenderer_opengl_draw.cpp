// The OpenGL renderer's draws of meshes held in GPU buffers, and the two steps before every draw: the shader object
// (program, textures, custom uniforms, storage buffers) and the render state's common uniforms.
#include "core/numerics/qzmatrix4d.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_buffer.h"
#include "renderer/opengl/qzrenderer_opengl_program.h"
#include "renderer/opengl/qzrenderer_opengl_programbuilder.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_uniform.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzrenderer_storagebufferset.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <cmath>
#include <cstring>

namespace
{
using D = qzxglshader_description;

// Slots of the common uniforms in a program: the two matrices of "qz", then the members of "cu" in block order.
constexpr uint32_t kModelview = 0;
constexpr uint32_t kProjectionModelview = 1;

// Moves a block member past the two matrix slots: enumerator value 0 becomes slot 2 and value 5
// becomes slot 7. The slots are plain indexes into a program's common_uniforms, so that list has
// to be filled in the same order.
constexpr uint32_t SlotOf(qzxglshader_commonmember member)
{
    return 2u + uint32_t(member);
}

constexpr uint32_t kProjection = SlotOf(qzxglshader_commonmember::kProjectionMatrix);
constexpr uint32_t kCameraPosition = SlotOf(qzxglshader_commonmember::kCameraPosition);
constexpr uint32_t kCameraDirection = SlotOf(qzxglshader_commonmember::kCameraDirection);
constexpr uint32_t kCameraLeft = SlotOf(qzxglshader_commonmember::kCameraLeft);
constexpr uint32_t kCameraUp = SlotOf(qzxglshader_commonmember::kCameraUp);
constexpr uint32_t kCameraGlobalUp = SlotOf(qzxglshader_commonmember::kCameraGlobalUp);
constexpr uint32_t kCameraGlobalAltitude = SlotOf(qzxglshader_commonmember::kCameraGlobalAltitude);
constexpr uint32_t kViewUp = SlotOf(qzxglshader_commonmember::kViewUp);
constexpr uint32_t kLightAmbient = SlotOf(qzxglshader_commonmember::kLight0Ambient);
constexpr uint32_t kLightDiffuse = SlotOf(qzxglshader_commonmember::kLight0Diffuse);
constexpr uint32_t kLightSpecular = SlotOf(qzxglshader_commonmember::kLight0Specular);
constexpr uint32_t kLightWorldDirection = SlotOf(qzxglshader_commonmember::kLight0WorldDirection);
constexpr uint32_t kLightViewDirection = SlotOf(qzxglshader_commonmember::kLight0ViewDirection);
constexpr uint32_t kLightExposure = SlotOf(qzxglshader_commonmember::kLight0Exposure);
constexpr uint32_t kLightContrast = SlotOf(qzxglshader_commonmember::kLight0ContrastFactor);
constexpr uint32_t kLightGridTileSize = SlotOf(qzxglshader_commonmember::kLightGridTileSize);
constexpr uint32_t kLightGridThreads = SlotOf(qzxglshader_commonmember::kLightGridNumThreads);
constexpr uint32_t kToneMapping = SlotOf(qzxglshader_commonmember::kTonemapping);
constexpr uint32_t kToneBalance = SlotOf(qzxglshader_commonmember::kTonebalance);
constexpr uint32_t kShadowTransform = SlotOf(qzxglshader_commonmember::kShadowmapTransform);
constexpr uint32_t kShadowMaxDistance = SlotOf(qzxglshader_commonmember::kShadowmapMaxDistance);
constexpr uint32_t kShadowFadeDistance = SlotOf(qzxglshader_commonmember::kShadowmapFadeDistance);
constexpr uint32_t kShadowFadeScale = SlotOf(qzxglshader_commonmember::kShadowmapFadeScale);
constexpr uint32_t kShadowSizeInv = SlotOf(qzxglshader_commonmember::kShadowmapSizeInv);
constexpr uint32_t kShadowZOffset = SlotOf(qzxglshader_commonmember::kShadowmapZoffset);
constexpr uint32_t kHorizonColor = SlotOf(qzxglshader_commonmember::kAtmosphereHorizonColor);
constexpr uint32_t kHorizonColorSun = SlotOf(qzxglshader_commonmember::kAtmosphereHorizonColorSun);
constexpr uint32_t kFogStrength = SlotOf(qzxglshader_commonmember::kAtmosphereFogStrength);
constexpr uint32_t kObjectFadeout = SlotOf(qzxglshader_commonmember::kObjectFadeout);
constexpr uint32_t kGlassTransparency = SlotOf(qzxglshader_commonmember::kGlassTransparency);
constexpr uint32_t kClipPlane = SlotOf(qzxglshader_commonmember::kClipplane);
constexpr uint32_t kClipPlaneLevel = SlotOf(qzxglshader_commonmember::kClipplaneLevel);
constexpr uint32_t kTimeClamped = SlotOf(qzxglshader_commonmember::kTimeClamped);
constexpr uint32_t kTimeAbsolute = SlotOf(qzxglshader_commonmember::kTimeAbsolute);

// Primitive 0 is lines and 2 is a triangle strip; any other value, 1 included, draws triangles.
GLenum DrawPrimitiveMode(uint8_t primitive)
{
    return primitive == 0 ? GL_LINES : (primitive == 2 ? GL_TRIANGLE_STRIP : GL_TRIANGLES);
}

// Two bytes select 16-bit indices and any other size counts as 32-bit. DrawIndexed scales its
// first index by the same test, so the type and the byte offset agree.
GLenum IndexType(uint32_t indexSize)
{
    return indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// With an element buffer bound, GL reads the pointer argument of an indexed draw as a byte offset
// into that buffer. The result carries a number and must not be dereferenced.
const void* DrawByteOffset(uint64_t bytes)
{
    return reinterpret_cast<const void*>(uintptr_t(bytes));
}

// Null when the mesh has no renderer object or one of another class, since dynamic_cast gives null
// in both cases. The draws test for it before they use the vertex array.
qzrenderer_opengl_vertexarray* DrawVertexArrayOf(qzrenderer_mesh& mesh)
{
    return dynamic_cast<qzrenderer_opengl_vertexarray*>(mesh.renderer_object.get());
}

// Scans the common blocks by name on each call, skipping null entries. A null result sends
// ApplyCommonUniforms down its path of plain uniforms.
qzxglshader_commonblock* FindBlock(const char* name)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        qzxglshader_commonblock* block = qzxglshader_GetCommonBlock(b);
        if (block != nullptr && block->name == qzstring_u8::ConstructFromChars(std::strlen(name), name))
        {
            return block;
        }
    }
    return nullptr;
}

// Components of one element of a uniform type, and whether they are integers.
uint32_t Components(int32_t type)
{
    switch (type)
    {
    case D::kTypeVec2:
    case D::kTypeIvec2:
    case D::kTypeUvec2:
        return 2;
    case D::kTypeVec3:
        return 3;
    case D::kTypeVec4:
        return 4;
    // A mat3 counts 16 components like a mat4, because its value lies in the block as a full 4x4
    // matrix; SendCustomUniform picks the nine floats out of it.
    case D::kTypeMat3:
    case D::kTypeMat4:
        return 16;
    default:
        return 1;
    }
}

// Bytes between array elements in the shader's value block: std140 puts every scalar and vector element on 16
// bytes, the packed layout keeps scalars at 4 and pairs at 8; matrices take 64 either way.
uint32_t ElementStride(int32_t type)
{
    const uint32_t components = Components(type);
    if (components == 16)
    {
        return 64;
    }
    // In the packed layout a float steps 4 bytes and an ivec2 steps 8. A vec3 has three
    // components, fails this test and steps 16 in both layouts.
    if (D::GetLayout() == D::Layout::Packed && components <= 2)
    {
        return components * 4;
    }
    return 16;
}

// The array's elements packed tight, as glUniform*v reads them.
void Gather(const uint8_t* source, uint32_t count, int32_t type, uint32_t* out)
{
    const uint32_t components = Components(type);
    const uint32_t stride = ElementStride(type);
    for (uint32_t e = 0; e < count; ++e)
    {
        // Only the components are copied, which drops the padding. For vec3 elements, element 1 is
        // read from byte 16 and written at word 3, right behind element 0.
        std::memcpy(out + e * components, source + e * stride, components * 4);
    }
}

// A float component counts as changed when it moved by at least 1e-8 and by more than a millionth of the larger
// magnitude; a new value that is not a number never counts.
bool Changed(float cached, float value)
{
    if (std::isnan(value))
    {
        return false;
    }
    // A cached NaN would make both comparisons below false, and the uniform could then never be
    // replaced, so a proper number over a NaN is settled here as a change.
    if (std::isnan(cached))
    {
        return true;
    }
    const float difference = std::fabs(cached - value);
    const float larger = std::max(std::fabs(cached), std::fabs(value));
    // Two zeros fail the first test, so the division by zero is not reached. Going from 1000 to
    // 1000.0005 is a ratio of about 5e-7 and does not count, while 1 to 1.001 is about 1e-3 and
    // does.
    return difference >= 1e-8f && difference / larger > 1e-6f;
}

// Sends one described uniform, whose value starts at the given address in the shader's value
// block, with the GL call for its type. Arrays, integers and matrices go out on every call; single
// floats and float vectors are first compared with last_value. The glUniform calls write to the
// program in use, so the record's program has to be current.
void SendCustomUniform(qzrenderer_opengl_program::described_uniform& record, const uint8_t* value)
{
    const GLint at = record.location;
    const uint32_t count = record.count;
    const bool array = count > 1;
    if (array)
    {
        uint32_t packed[qzrenderer_opengl_uniform::kMaxArrayFloats];
        const uint32_t components = Components(record.type);
        // Caps the array at what the stack buffer holds. The division rounds down, so a vec3 array
        // is cut between elements and not inside one.
        const uint32_t elements = std::min(count, qzrenderer_opengl_uniform::kMaxArrayFloats / components);
        Gather(value, elements, record.type, packed);
        // The packed words are raw bits. The three pointers view the same bits as float, int or
        // unsigned, and the type picks the view that matches; nothing is converted.
        const auto* f = reinterpret_cast<const GLfloat*>(packed);
        const auto* i = reinterpret_cast<const GLint*>(packed);
        const auto* u = reinterpret_cast<const GLuint*>(packed);
        switch (record.type)
        {
        case D::kTypeInt:
            qzgl().glUniform1iv(at, GLsizei(elements), i);
            return;
        case D::kTypeUint:
            qzgl().glUniform1uiv(at, GLsizei(elements), u);
            return;
        case D::kTypeFloat:
            qzgl().glUniform1fv(at, GLsizei(elements), f);
            return;
        case D::kTypeVec2:
            qzgl().glUniform2fv(at, GLsizei(elements), f);
            return;
        case D::kTypeVec3:
            qzgl().glUniform3fv(at, GLsizei(elements), f);
            return;
        case D::kTypeVec4:
            qzgl().glUniform4fv(at, GLsizei(elements), f);
            return;
        case D::kTypeIvec2:
            qzgl().glUniform2iv(at, GLsizei(elements), i);
            return;
        case D::kTypeUvec2:
            qzgl().glUniform2uiv(at, GLsizei(elements), u);
            return;
        default:
            break; // matrices below
        }
    }
    // Sixteen words hold the largest element, a 4x4 matrix, so the copy below fits for any type
    // that Components knows.
    uint32_t words[16];
    std::memcpy(words, value, Components(record.type) * 4);
    GLint ints[2];
    std::memcpy(ints, words, sizeof(ints));
    switch (record.type)
    {
    case D::kTypeInt:
        qzgl().glUniform1i(at, ints[0]);
        return;
    case D::kTypeUint:
        qzgl().glUniform1ui(at, words[0]);
        return;
    case D::kTypeIvec2:
        qzgl().glUniform2i(at, ints[0], ints[1]);
        return;
    case D::kTypeUvec2:
        qzgl().glUniform2ui(at, words[0], words[1]);
        return;
    case D::kTypeMat3:
    {
        float matrix[16];
        std::memcpy(matrix, value, sizeof(matrix));
        // Drops the fourth float of each column and the whole fourth column, leaving nine tight
        // floats in column order, which is what glUniformMatrix3fv reads when it does not
        // transpose.
        const float upper[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                                matrix[6], matrix[8], matrix[9], matrix[10]};
        qzgl().glUniformMatrix3fv(at, 1, GL_FALSE, upper);
        return;
    }
    case D::kTypeMat4:
        // Matrices lie 64 bytes apart in both layouts, with no padding between them, so GL can
        // read the block directly without the packed copy. The count is capped at
        // kMaxArrayMatrices.
        qzgl().glUniformMatrix4fv(at, GLsizei(std::min(count, qzrenderer_opengl_uniform::kMaxArrayMatrices)), GL_FALSE,
                                  reinterpret_cast<const GLfloat*>(value));
        return;
    default:
        break;
    }
    // Single floats and float vectors: only a change is sent, and then cached.
    const uint32_t components = Components(record.type);
    // Four floats are enough here, because the matrix types, the only ones with more components,
    // have returned above.
    float next[4] = {};
    std::memcpy(next, words, components * 4);
    bool changed = false;
    for (uint32_t c = 0; c < components; ++c)
    {
        float cached = 0.0f;
        std::memcpy(&cached, &record.last_value[c], 4);
        // One changed component is enough to send the whole vector, as GL sets it in one call.
        changed = changed || Changed(cached, next[c]);
    }
    if (!changed)
    {
        return;
    }
    // The cache moves only when a value is sent. A run of steps too small to count therefore adds
    // up against the last sent value until it passes the threshold. The cache sits in the
    // program's record because GL keeps uniform values per program; another writer to this
    // location would leave it out of date.
    std::memcpy(record.last_value, next, components * 4);
    switch (components)
    {
    case 1:
        qzgl().glUniform1f(at, next[0]);
        break;
    case 2:
        qzgl().glUniform2f(at, next[0], next[1]);
        break;
    case 3:
        qzgl().glUniform3f(at, next[0], next[1], next[2]);
        break;
    default:
        qzgl().glUniform4f(at, next[0], next[1], next[2], next[3]);
        break;
    }
}

// Bytes a uniform occupies in the value block.
uint64_t ValueBytes(int32_t type, uint32_t count)
{
    // The last element counts without trailing padding. Three floats take 2 * 16 + 4 = 36 bytes in
    // std140 and 2 * 4 + 4 = 12 packed; a single mat4 takes 0 * 64 + 64 = 64. The count must not
    // be 0, since count - 1 would wrap for a matrix.
    return count > 1 || Components(type) == 16 ? uint64_t(count - 1) * ElementStride(type) + Components(type) * 4u
                                               : Components(type) * 4u;
}

// Sends the program's described uniforms from the shader's value block, passing over records that
// cannot be sent. The program supplies location, type and offset, the shader supplies the bytes,
// so two shaders sharing a program can send different values.
void SendCustomUniforms(qzrenderer_opengl_program& program, qzxglshader& shader)
{
    const uint8_t* block = shader.GetUniformBuffer();
    const uint64_t size = shader.GetUniformBufferSize();
    for (qzrenderer_opengl_program::described_uniform& record : program.described_uniforms)
    {
        // The order of the tests matters: offset is known not to be negative before it is cast to
        // unsigned, and count is known not to be 0 before ValueBytes subtracts 1. The end of the
        // value is compared in 64 bits, so a record reaching past the block is skipped instead of
        // read. With a block size of 0 no record passes.
        if (record.location < 0 || record.offset < 0 || record.count == 0 || record.type < D::kTypeInt ||
            record.type > D::kTypeUvec2 || uint64_t(record.offset) + ValueBytes(record.type, record.count) > size)
        {
            continue;
        }
        SendCustomUniform(record, block + record.offset);
    }
}

// A slot takes the value when its stamp differs from the group's.
qzrenderer_opengl_uniform* Stale(qzrenderer_opengl_program& program, uint32_t slot, int32_t stamp)
{
    if (slot >= program.common_uniforms.count || program.common_uniforms[slot] == nullptr ||
        program.common_uniforms[slot]->update_stamp == stamp)
    {
        return nullptr;
    }
    // The stamp is stored before the value is sent, so a caller that gets a uniform here must set
    // it, or the old value stays until the counter moves again. With stamp 7 stored, counter 7
    // gives null and counter 8 gives the uniform once. The test is for difference, not order, so a
    // counter that wraps round still registers.
    program.common_uniforms[slot]->update_stamp = stamp;
    return program.common_uniforms[slot];
}

// The same lookup without the stamp, for values sent on every pass. It gives null for a slot
// beyond the program's list or for an empty entry.
qzrenderer_opengl_uniform* Slot(qzrenderer_opengl_program& program, uint32_t slot)
{
    return slot < program.common_uniforms.count ? program.common_uniforms[slot] : nullptr;
}

// Takes the null that Stale and Slot may return, so SendCommonSlots can nest the calls without a
// test at each one.
void SetVector(qzrenderer_opengl_uniform* uniform, const qzvector3d& v)
{
    if (uniform != nullptr)
    {
        uniform->SetVec3(v.x, v.y, v.z);
    }
}

void SetVector(qzrenderer_opengl_uniform* uniform, const qzvector4d& v)
{
    if (uniform != nullptr)
    {
        uniform->SetVec4(v.x, v.y, v.z, v.w);
    }
}

void SetScalar(qzrenderer_opengl_uniform* uniform, double v)
{
    if (uniform != nullptr)
    {
        uniform->SetFloat(v);
    }
}

// Goes straight to GL instead of through the uniform object, so it checks the location itself and
// needs the uniform's program to be the one in use.
void SetIntPair(qzrenderer_opengl_uniform* uniform, const int32_t pair[2])
{
    if (uniform != nullptr && uniform->GetLocation() >= 0)
    {
        qzgl().glUniform2i(uniform->GetLocation(), pair[0], pair[1]);
    }
}

// Sends the common values as plain uniforms when no block carries them. The state keeps one
// counter for a group of values, such as the camera or the light, and each uniform keeps its own
// stamp, so one step of the counter refreshes the whole group in this program. Another program has
// its own uniforms and stamps and catches up when it is next applied.
void SendCommonSlots(qzrenderer_opengl_program& p, const qzrenderer_state& s)
{
    if (qzrenderer_opengl_uniform* u = Stale(p, kProjection, s.projection_counter))
    {
        u->SetMat4(1, s.projection_matrix.m);
    }
    SetVector(Stale(p, kCameraPosition, s.camera_counter), s.camera_position);
    SetVector(Stale(p, kCameraDirection, s.camera_counter), s.camera_direction);
    SetVector(Stale(p, kCameraLeft, s.camera_counter), s.camera_left);
    SetVector(Stale(p, kCameraUp, s.camera_counter), s.camera_up);
    SetVector(Stale(p, kCameraGlobalUp, s.camera_counter), s.camera_global_up);
    SetScalar(Stale(p, kCameraGlobalAltitude, s.camera_counter), s.camera_global_altitude);
    SetVector(Stale(p, kViewUp, s.camera_counter), s.view_up);
    SetScalar(Stale(p, kShadowMaxDistance, s.shadowmap_counter), s.shadowmap_max_distance);
    SetScalar(Stale(p, kShadowFadeDistance, s.shadowmap_counter), s.shadowmap_fade_distance);
    SetScalar(Stale(p, kShadowFadeScale, s.shadowmap_counter), s.shadowmap_fade_scale);
    SetScalar(Stale(p, kShadowSizeInv, s.shadowmap_counter), s.shadowmap_size_inv);
    // Stale is not called while there are no transforms, so the stamps of both arrays stay behind.
    // The arrays are then still sent once transforms appear, even if the counter has not moved
    // since.
    if (s.shadowmap_transform_count > 0)
    {
        if (qzrenderer_opengl_uniform* u = Stale(p, kShadowZOffset, s.shadowmap_counter))
        {
            // The number of offsets is separate from the number of transforms tested above, so it
            // gets its own limits: at most kMaxShadowCascades, and a negative count becomes 0
            // before the cast to unsigned.
            const int32_t n = std::min(s.shadowmap_zoffset_count, qzrenderer_state::kMaxShadowCascades);
            u->SetFloatArray(uint32_t(std::max(n, 0)), s.shadowmap_zoffset);
        }
        if (qzrenderer_opengl_uniform* u = Stale(p, kShadowTransform, s.shadowmap_counter))
        {
            double matrices[16 * qzrenderer_state::kMaxShadowCascades];
            const int32_t n = std::min(s.shadowmap_transform_count, qzrenderer_state::kMaxShadowCascades);
            for (int32_t i = 0; i < n; ++i)
            {
                // Lays the matrices end to end, cascade i starting at element 16 * i, because
                // SetMat4 takes one unbroken run of doubles.
                std::memcpy(matrices + 16 * i, s.shadowmap_transform[i].m, 16 * sizeof(double));
            }
            u->SetMat4(uint32_t(n), matrices);
        }
    }
    SetVector(Stale(p, kLightWorldDirection, s.light_counter), s.light0_world_direction);
    SetVector(Stale(p, kLightViewDirection, s.light_counter), s.light0_view_direction);
    SetVector(Stale(p, kLightAmbient, s.light_counter), s.light0_ambient);
    SetVector(Stale(p, kLightDiffuse, s.light_counter), s.light0_diffuse);
    SetVector(Stale(p, kLightSpecular, s.light_counter), s.light0_specular);
    SetScalar(Stale(p, kLightContrast, s.light_counter), s.light0_contrast_factor);
    SetVector(Stale(p, kLightExposure, s.light_counter), s.light0_exposure);
    SetVector(Stale(p, kHorizonColor, s.atmosphere_counter), s.atmosphere_horizon_color);
    SetVector(Stale(p, kHorizonColorSun, s.atmosphere_counter), s.atmosphere_horizon_color_sun);
    SetScalar(Stale(p, kFogStrength, s.atmosphere_counter), s.atmosphere_fog_strength);
    SetVector(Stale(p, kClipPlane, s.clipplane_counter), s.clipplane);
    SetScalar(Stale(p, kClipPlaneLevel, s.clipplane_counter), s.clipplane_level);
    SetScalar(Stale(p, kTimeClamped, s.time_counter), s.time_clamped);
    SetScalar(Stale(p, kTimeAbsolute, s.time_counter), s.time_absolute);
    // The light grid has no stamp of its own, and these four are cheap: sent whenever common values changed.
    SetIntPair(Slot(p, kLightGridTileSize), s.light_grid_tile_size);
    SetIntPair(Slot(p, kLightGridThreads), s.light_grid_num_threads);
    SetVector(Slot(p, kToneMapping), s.tonemapping);
    SetVector(Slot(p, kToneBalance), s.tonebalance);
    if (qzrenderer_opengl_uniform* u = Slot(p, kObjectFadeout))
    {
        u->SetVec2(s.object_fadeout[0], s.object_fadeout[1]);
    }
    if (qzrenderer_opengl_uniform* u = Slot(p, kGlassTransparency))
    {
        u->SetVec2(s.glass_transparency[0], s.glass_transparency[1]);
    }
}
} // namespace

// Puts the set's current buffers on shader storage bindings 0 and 1, the first list on 0 and the
// second on 1. Both lists are read at the same index, set->current. Where that index is past the
// end of a list, or the entry is null or of another class, the binding is left as it was.
void qzrenderer_opengl::BindStorageBuffers()
{
    const qzrenderer_storagebufferset* set = GetStorageBufferSet();
    if (set == nullptr)
    {
        return;
    }
    const qzlist<qzrenderer_resource*>* lists[2] = {&set->first, &set->second};
    for (GLuint binding = 0; binding < 2; ++binding)
    {
        const qzlist<qzrenderer_resource*>& list = *lists[binding];
        const auto* buffer =
            set->current < list.count ? dynamic_cast<const qzrenderer_opengl_buffer*>(list[set->current]) : nullptr;
        if (buffer != nullptr)
        {
            qzgl().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer->buffer);
        }
    }
}

// Readies the shader for a draw and leaves its linked program in m_AppliedProgram for
// ApplyCommonUniforms, which has to follow. It returns false when there is no linked program, and
// the draws then stop before they touch a mesh.
bool qzrenderer_opengl::ApplyShader(qzxglshader& shader)
{
    // The first draw with a shader loads it. If loading leaves no record, the next draw tries
    // again.
    if (shader.GetProgram().GetRecord() == nullptr)
    {
        shader.Load();
    }
    const qzxglshader_program* record = shader.GetProgram().GetRecord();
    qzrenderer_opengl_program* program =
        record != nullptr ? qzrenderer_opengl_programbuilder::GetLinked(*record) : nullptr;
    // Stored before the null test, so a shader that fails also clears the program of the previous
    // draw. ApplyCommonUniforms and gl_DrawIndirect rely on that null to stop.
    m_AppliedProgram = program;
    if (program == nullptr)
    {
        return false;
    }
    // Called for each shader applied, not just the depth-only ones, so that a colour shader
    // following a depth-only one takes the suppression off again.
    qzrenderer_opengl_statecache::Get()->SuppressColorWrites(shader.IsDepthOnly());
    qzrenderer_opengl_programbuilder::BindTextures(shader.GetTextureSet(), *program);
    SendCustomUniforms(*program, shader);
    BindStorageBuffers();
    return true;
}

// Brings matrices and common values up to date for the program in m_AppliedProgram. With uniform
// blocks, the data goes to the shared buffers of "qz" and "cu" when the state's flags report a
// change. Without them, the stamps in Stale decide what this program still needs. A null ctx
// stands for the global state.
void qzrenderer_opengl::ApplyCommonUniforms(qzrenderer_state* ctx)
{
    qzrenderer_state* state = ctx != nullptr ? ctx : GetGlobalState();
    qzrenderer_opengl_program* program = m_AppliedProgram;
    if (state == nullptr || program == nullptr)
    {
        return;
    }
    const bool blocks = m_Capabilities.uniform_buffer_object;
    // Without blocks the flag alone is not enough: the first program drawn clears it while other
    // programs still hold the old matrices. The stamps are therefore checked on every call in that
    // case.
    if (state->matrices_changed || !blocks)
    {
        state->matrices_changed = false;
        qzxglshader_commonblock* transform = blocks ? FindBlock("qz") : nullptr;
        float matrices[32];
        qzxglshader_ComputeDrawMatrices(state->modelview, state->projection, matrices);
        if (transform != nullptr && transform->buffer != nullptr)
        {
            // Copies both matrices at once, 32 floats or 128 bytes, and calls EndWrite only when
            // the copy is complete.
            std::memcpy(transform->buffer->Map(), matrices, sizeof(matrices));
            transform->buffer->EndWrite();
        }
        else
        {
            for (uint32_t slot : {uint32_t(kModelview), uint32_t(kProjectionModelview)})
            {
                if (qzrenderer_opengl_uniform* u = Stale(*program, slot, state->matrix_counter))
                {
                    double values[16];
                    for (int i = 0; i < 16; ++i)
                    {
                        // Floats 0 to 15 belong to the modelview slot and 16 to 31 to the
                        // projection-modelview slot. They are widened to double because that is
                        // what SetMat4 is given elsewhere too.
                        values[i] = matrices[(slot == kModelview ? 0 : 16) + i];
                    }
                    u->SetMat4(1, values);
                }
            }
        }
    }
    // With blocks, an unchanged state needs no work, since the buffer of "cu" serves the programs
    // together and still holds the last values. Without blocks, the code goes on to compare stamps
    // for this program.
    if (!state->common_changed && blocks)
    {
        return;
    }
    state->common_changed = false;
    qzxglshader_commonblock* common = blocks ? FindBlock("cu") : nullptr;
    if (common != nullptr && common->buffer != nullptr)
    {
        qzxglshader_FillCommonUniforms(*state, *common->buffer, 0);
        common->buffer->EndWrite();
        return;
    }
    if (program->common_uniforms.IsEmpty())
    {
        return;
    }
    SendCommonSlots(*program, *state);
}

void qzrenderer_opengl::SetRestart(bool restart)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    // The cache mirrors the GL state, so GL is called only on a change. Code that switches restart
    // by other means has to update primitive_restart as well, or this test skips a call that is
    // needed.
    if (cache == nullptr || cache->primitive_restart == restart)
    {
        return;
    }
    // Restart follows each draw: left on, it would drop every triangle that uses vertex 65535 of a 16-bit list.
    if (restart)
    {
        // The fixed index is the largest value of the index type, 65535 for 16-bit and 4294967295
        // for 32-bit lists, so no restart index has to be set when the index size changes.
        qzgl().glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    }
    else
    {
        qzgl().glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    }
    cache->primitive_restart = restart;
}

// The common path of the indexed draws. A null indexMesh means the mesh's own indices. Shader and
// uniforms are applied before the vertex array is tested, so m_AppliedProgram changes even when
// nothing is drawn. A count of 0 still sets the vertex format and binds the elements, which
// gl_DrawIndirect uses as its preparation.
void qzrenderer_opengl::DrawIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                    qzrenderer_mesh* indexMesh, uint8_t primitive, uint32_t count, uint32_t first,
                                    int32_t baseVertex, bool restart, uint32_t indexSize)
{
    qzrenderer_opengl_vertexarray* object = DrawVertexArrayOf(mesh);
    if (!ApplyShader(shader))
    {
        return;
    }
    ApplyCommonUniforms(ctx);
    if (object == nullptr)
    {
        return;
    }
    const bool useBase = baseVertex != 0 && m_Capabilities.draw_base_vertex;
    // Where GL cannot add a base vertex itself, the vertex data is read from further on instead:
    // with a stride of 32 and base vertex 100 the offset is 3200 bytes, and index 0 then reads
    // vertex 100. Only one of the two ways may apply, or the base would count twice.
    const uint32_t pointerOffset = useBase ? 0u : uint32_t(int64_t(baseVertex) * mesh.vertex_format.stride);
    object->SetVertexFormat(mesh.vertex_format, pointerOffset, false);
    qzrenderer_opengl_vertexarray* indices = indexMesh != nullptr ? DrawVertexArrayOf(*indexMesh) : object;
    if (indices == nullptr)
    {
        return;
    }
    // Also the mesh's own: an earlier draw with another mesh's indices left those in its vertex array.
    object->BindElements(indices->index_buffer);
    if (count == 0)
    {
        return;
    }
    SetRestart(restart);
    const GLenum type = IndexType(indexSize);
    // GL wants bytes where first counts indices: first 300 is byte 600 in a 16-bit list and 1200
    // in a 32-bit one. The product is taken in 64 bits so that a large first does not overflow.
    const void* offset = DrawByteOffset(uint64_t(first) * (indexSize == 2 ? 2u : 4u));
    if (useBase)
    {
        // GL adds baseVertex after it has read the index, so a 16-bit list can reach vertices
        // beyond 65535.
        qzgl().glDrawElementsBaseVertex(DrawPrimitiveMode(primitive), GLsizei(count), type, offset, baseVertex);
    }
    else
    {
        qzgl().glDrawElements(DrawPrimitiveMode(primitive), GLsizei(count), type, offset);
    }
}

// Draws a mesh by its own indices when it has some, otherwise by its vertices in order. A count of
// 0 stands for the whole mesh in both cases.
void qzrenderer_opengl::gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                                    uint32_t first)
{
    if (mesh.index_count > 0)
    {
        DrawIndexed(ctx, shader, mesh, nullptr, mesh.primitive, count != 0 ? count : mesh.index_count, first, 0,
                    mesh.restart != 0, mesh.index_size);
        return;
    }
    if (!ApplyShader(shader))
    {
        return;
    }
    ApplyCommonUniforms(ctx);
    qzrenderer_opengl_vertexarray* object = DrawVertexArrayOf(mesh);
    const uint32_t vertices = count != 0 ? count : mesh.vertex_count;
    if (object == nullptr || vertices == 0)
    {
        return;
    }
    // An earlier base-vertex draw may have set this vertex array with shifted offsets, so the
    // format is given again with offset 0.
    object->SetVertexFormat(mesh.vertex_format, 0, false);
    qzgl().glDrawArrays(DrawPrimitiveMode(mesh.primitive), 0, GLsizei(vertices));
}

void qzrenderer_opengl::gl_DrawMeshIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                           qzrenderer_mesh& indexMesh, uint32_t count, uint32_t first)
{
    // A count of 0 means the whole index mesh, but an index mesh without indices passes 0 on, and
    // DrawIndexed then draws nothing. Vertices and primitive come from mesh; restart and index
    // size come from indexMesh, as they describe the list being read.
    DrawIndexed(ctx, shader, mesh, &indexMesh, mesh.primitive,
                indexMesh.index_count == 0 ? 0u : (count != 0 ? count : indexMesh.index_count), first, 0,
                indexMesh.restart != 0, indexMesh.index_size);
}

// Draws a range of the mesh's own indices. The count is taken as it is, so 0 draws nothing here
// instead of the whole mesh, and the primitive is the caller's, not the mesh's.
void qzrenderer_opengl::gl_DrawMeshBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                              uint32_t count, uint32_t first, int32_t baseVertex, uint8_t primitive)
{
    DrawIndexed(ctx, shader, mesh, nullptr, primitive, count, first, baseVertex, mesh.restart != 0, mesh.index_size);
}

// Combines a separate index mesh with a base vertex, so one index list can serve several stretches
// of a vertex buffer. As in gl_DrawMeshBaseVertex, a count of 0 draws nothing.
void qzrenderer_opengl::gl_DrawMeshIndexedBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                     qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, uint32_t count,
                                                     uint32_t first, int32_t baseVertex)
{
    DrawIndexed(ctx, shader, mesh, &indexMesh, primitive, count, first, baseVertex, indexMesh.restart != 0,
                indexMesh.index_size);
}

// A submesh is a range within the buffers of its mesh data. It brings its own primitive, range,
// base vertex and restart, while the index size is the mesh's because the list is shared. Without
// mesh data it returns before the shader is applied.
void qzrenderer_opengl::gl_DrawSubMesh(qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh& subMesh)
{
    if (subMesh.mesh_data == nullptr)
    {
        return;
    }
    qzrenderer_mesh& mesh = subMesh.mesh_data->renderer_mesh;
    DrawIndexed(ctx, shader, mesh, nullptr, subMesh.primitive, subMesh.count, subMesh.first, subMesh.base_vertex,
                subMesh.restart != 0, mesh.index_size);
}

// Draws a batch whose counts, first indices and base vertices are read by GL from a buffer of
// commands. The vertices come from mesh and the indices from indexMesh.
void qzrenderer_opengl::gl_DrawIndirect(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                        qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, qzrenderer_resource& buffer,
                                        uint32_t drawCount)
{
    auto* commands = dynamic_cast<qzrenderer_opengl_buffer*>(&buffer);
    // Tested before anything is applied, because DrawIndexed reports no failure and would return
    // without binding the elements if either vertex array were missing.
    if (DrawVertexArrayOf(mesh) == nullptr || DrawVertexArrayOf(indexMesh) == nullptr || commands == nullptr)
    {
        return;
    }
    // Steps before the draw as an indexed draw of no indices, which binds the index mesh's elements.
    DrawIndexed(ctx, shader, mesh, &indexMesh, mesh.primitive, 0, 0, 0, false, indexMesh.index_size);
    // DrawIndexed returns nothing, so a shader that could not be applied shows up here as the null
    // that ApplyShader stored.
    if (m_AppliedProgram == nullptr || indexMesh.index_count == 0 || drawCount == 0)
    {
        return;
    }
    // The call with a count of 0 returned before its own SetRestart, so restart has to be set
    // here.
    SetRestart(indexMesh.restart != 0);
    qzgl().glBindBuffer(GL_DRAW_INDIRECT_BUFFER, commands->buffer);
    // With a buffer bound for indirect draws, the null pointer means byte 0 of that buffer. GL
    // steps by sizeof(qzrenderer_indirectdraw) from one command to the next, so the struct must
    // begin with the fields of GL's indexed command in their order, and the buffer must hold
    // drawCount of them.
    qzgl().glMultiDrawElementsIndirect(DrawPrimitiveMode(primitive), IndexType(indexMesh.index_size), nullptr,
                                       GLsizei(drawCount), sizeof(qzrenderer_indirectdraw));
    qzgl().glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}
