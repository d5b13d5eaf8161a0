/*
 * Turns a named shader source with its defines into a GL program and binds the textures of a draw
 * to it. Create finds an existing record or registers a new one whose program name is still 0;
 * GetLinked compiles and links it on first use and remembers a failure. A link reads the active
 * uniforms first, since the common uniform pointers and the sampler units are looked up in that
 * list. Texture binding goes through the state cache, which must agree with GL about each unit's
 * texture, because a bind it believes done is skipped.
 */
#include "renderer/opengl/qzrenderer_opengl_programbuilder.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_glcontext.h"
#include "renderer/opengl/qzrenderer_opengl_program.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzrenderer_opengl_texturebuilder.h"
#include "renderer/opengl/qzrenderer_opengl_uniformbuffer.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_definelist.h"
#include "xgl/shaders/qzxglshader_programlist.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace
{
constexpr char kProgramBuilderModule[] = "qzrenderer_opengl";
constexpr uint32_t kCommonUniformCount = 36; // "qz" 2 + "cu" 34; the draw code addresses them by position
constexpr uint64_t kMaxUniformName = 63;

struct stagerow
{
    int32_t stage;
    GLenum type;
    const char* name;
};

// The row number also indexes the shader array of a link, so each stage has one slot there. The
// names are the kinds that qzrenderer_opengl_CheckStatus puts into its text.
constexpr stagerow kStages[] = {
    {qzrenderer_opengl_shadersource::kStageVertex, GL_VERTEX_SHADER, "vsh"},
    {qzrenderer_opengl_shadersource::kStagePixel, GL_FRAGMENT_SHADER, "psh"},
    {qzrenderer_opengl_shadersource::kStageCompute, GL_COMPUTE_SHADER, "csh"},
};
constexpr uint32_t kStageCount = sizeof(kStages) / sizeof(kStages[0]);

std::string_view BuilderView(const qzstring_u8& text)
{
    return std::string_view(text.GetData(), text.GetLength());
}

std::string_view BuilderView(const qzstring_view& text)
{
    return std::string_view(text.GetText(), text.GetLength());
}

// The two block queries the context code does not look up (they serve only this offset check).
struct blockqueries
{
    PFNGLGETUNIFORMINDICESPROC get_indices = nullptr;
    PFNGLGETACTIVEUNIFORMSIVPROC get_active = nullptr;
};

const blockqueries& BlockQueries()
{
    static const blockqueries queries = {
        reinterpret_cast<PFNGLGETUNIFORMINDICESPROC>(qzplatform_glcontext::GetProcAddress("glGetUniformIndices")),
        reinterpret_cast<PFNGLGETACTIVEUNIFORMSIVPROC>(qzplatform_glcontext::GetProcAddress("glGetActiveUniformsiv"))};
    return queries;
}

// Compacts the text in place: kept never passes i, so no unread byte is overwritten. With the
// pattern "uni.", "a = uni.b;" becomes "a = b;". The match is on plain bytes and takes no account
// of where an identifier starts. The pattern must not be empty, since i would then never advance.
void RemoveAll(qzstring_u8& text, std::string_view pattern)
{
    char* data = text.GetData();
    uint64_t kept = 0;
    for (uint64_t i = 0; i < text.GetLength();)
    {
        if (text.GetLength() - i >= pattern.size() && std::memcmp(data + i, pattern.data(), pattern.size()) == 0)
        {
            i += pattern.size();
            continue;
        }
        data[kept++] = data[i++];
    }
    qzstring_u8 shortened = qzstring_u8::ConstructFromChars(kept, data);
    text = shortened;
}

// Tries each start position where the needle still fits, so a 5-character text and a 3-character
// needle give starts 0 to 2. An empty needle is found in any text.
bool ContainsNoCase(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size())
    {
        return false;
    }
    for (size_t at = 0; at + needle.size() <= text.size(); ++at)
    {
        size_t i = 0;
        while (i < needle.size() && std::tolower(static_cast<unsigned char>(text[at + i])) ==
                                        std::tolower(static_cast<unsigned char>(needle[i])))
        {
            ++i;
        }
        if (i == needle.size())
        {
            return true;
        }
    }
    return false;
}

// Without explicit locations the generic attributes get their slots by name before linking.
void BindAttributes(uint32_t program, std::string_view text)
{
    // clang-format off
    const struct { const char* legacy; GLuint location; const char* generic; } kLegacy[] = {
        {"qz_Vertex", 0, "qz_VertexAttrib_00"}, {"qz_Normal", 2, "qz_VertexAttrib_02"},
        {"qz_Color", 3, "qz_VertexAttrib_03"}, {"qz_Weights", 4, "qz_VertexAttrib_04"},
        {"qz_TexCoord0", 8, "qz_VertexAttrib_08"}, {"qz_TexCoord1", 9, "qz_VertexAttrib_09"},
        {"qz_TexCoord2", 10, "qz_VertexAttrib_10"}, {"qz_TexCoord3", 11, "qz_VertexAttrib_11"},
    };

    // clang-format on
    for (const auto& entry : kLegacy)
    {
        // A legacy name in the text selects the generic name that is bound: "qz_TexCoord1" ties
        // "qz_VertexAttrib_09" to slot 9. "qz_Vertex" also matches inside "qz_VertexAttrib_05" and
        // so binds slot 0 too; GL accepts a binding for a name the program does not have.
        if (ContainsNoCase(text, entry.legacy))
        {
            qzgl().glBindAttribLocation(program, entry.location, entry.generic);
        }
    }
    for (GLuint n = 0; n < 16; ++n)
    {
        char generic[24];
        std::snprintf(generic, sizeof(generic), "qz_VertexAttrib_%02u", n);
        if (ContainsNoCase(text, generic))
        {
            qzgl().glBindAttribLocation(program, n, generic);
        }
    }
}

// Compiles every section into shaders (by stage row); false, with every shader deleted, on a compile failure.
bool CompileSections(qzrenderer_opengl_shadersource& source, GLuint (&shaders)[kStageCount])
{
    for (qzrenderer_opengl_shadersource::section& section : source.sections)
    {
        // An unknown stage ends with row equal to kStageCount, which yields shader 0 below and
        // keeps kStages from being read past its end.
        uint32_t row = 0;
        while (row < kStageCount && kStages[row].stage != section.stage)
        {
            ++row;
        }
        const GLuint shader = row < kStageCount ? qzgl().glCreateShader(kStages[row].type) : 0;
        if (shader == 0)
        {
            qzsysdebug::Debug(true, kProgramBuilderModule, "shader type '%d' not supported.\n", section.stage);
            continue;
        }
        shaders[row] = shader;
        // The prefix is cut from the section itself, so BindAttributes later searches the edited
        // text.
        RemoveAll(section.text, "uni.");
        const GLchar* text = section.text.GetTerminatedData();
        qzgl().glShaderSource(shader, 1, &text, nullptr);
        qzgl().glCompileShader(shader);
        qzstring_u8 failure;
        if (!qzrenderer_opengl_CheckStatus(source, shader, kStages[row].name, failure))
        {
            qzsysdebug::Debug(true, kProgramBuilderModule, "loading shader '%s'= %s error(%s)\n", source.path,
                              kStages[row].name, failure);
            // Slots still at 0 need no test, since glDeleteShader ignores 0. Shaders of earlier
            // sections go too, so the caller has nothing to free.
            for (GLuint& made : shaders)
            {
                qzgl().glDeleteShader(made);
                made = 0;
            }
            return false;
        }
    }
    return true;
}

void ReadUniforms(qzrenderer_opengl_program& built, const qzxglshader_description& description)
{
    GLint active = 0;
    qzgl().glGetProgramiv(built.program, GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i)
    {
        // Read into a larger buffer than a name may fill, so that a cut name is seen and skipped, not misread.
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        qzgl().glGetActiveUniform(built.program, GLuint(i), sizeof(name), &length, &size, &type, name);
        if (length <= 0 || uint64_t(length) > kMaxUniformName)
        {
            continue;
        }
        // GL has no location for members of a uniform block and returns -1, so they stay out of
        // the list. The name is asked for as GL gave it, before "[0]" is cut.
        const GLint location = qzgl().glGetUniformLocation(built.program, name);
        if (location < 0)
        {
            continue;
        }
        std::string_view stripped(name, size_t(length));
        // GL reports an array by its first element: "lights[0]" is kept as "lights", the form
        // compared with the description and expected by FindUniform. A name of just "[0]" is left
        // whole.
        if (stripped.size() > 3 && stripped.substr(stripped.size() - 3) == "[0]")
        {
            stripped.remove_suffix(3);
        }
        const qzstring_u8 uniformName = qzstring_u8::ConstructFromChars(stripped.size(), stripped.data());
        built.uniforms.EmplaceBack(uniformName, location);
        for (const qzxglshader_uniform& entry : description.uniforms)
        {
            if (BuilderView(entry.name) == stripped)
            {
                qzrenderer_opengl_program::described_uniform* record =
                    built.described_uniforms.PushBack(qzrenderer_opengl_program::described_uniform());
                record->type = entry.type;
                record->count = entry.count;
                record->stage = entry.stage;
                record->name = uniformName;
                record->name_hash = qzstringhash::FromBytes(stripped.data(), stripped.size());
                record->offset = entry.offset;
                record->location = location;
                break;
            }
        }
    }
}

// Appends one pointer per member of each common block, null for a uniform the program lacks, so
// that a member's position is the same in each program. The pointers lead into built.uniforms,
// which must be complete before this runs and must not be rebuilt while they are in use.
void PointCommonUniforms(qzrenderer_opengl_program& built)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        for (const qzxglshader_uniform& member : block.layout.uniforms)
        {
            built.common_uniforms.PushBack(
                built.FindUniform(qzstring_u8::ConstructFromChars(member.name.GetLength(), member.name.GetText())));
        }
        // The count runs over the blocks so far, so at "cu" it should be the 2 members before it
        // plus its own 34. A mismatch is logged and the program is still used.
        if (BuilderView(block.name) == "cu" && built.common_uniforms.count != kCommonUniformCount)
        {
            qzsysdebug::Debug(true, kProgramBuilderModule, "(wrong opengl fixed shader uniform table)\n");
        }
    }
}

// Texture unit m serves the description's m-th sampler; only the first 16 locations are recorded.
void AssignSamplers(qzrenderer_opengl_program& built, const qzxglshader_description& description)
{
    for (uint64_t m = 0; m < description.samplers.count; ++m)
    {
        const qztexture_index_row& sampler = description.samplers[m];
        // Needs ReadUniforms to have run; a sampler that is not among the active uniforms is kept
        // aside in inactive_samplers.
        const qzrenderer_opengl_uniform* uniform = built.FindUniform(sampler.sampler_name);
        if (uniform == nullptr)
        {
            built.inactive_samplers.PushBack(sampler);
            continue;
        }
        if (built.sampler_location_count < qzrenderer_opengl_program::kMaxSamplers)
        {
            built.sampler_locations[built.sampler_location_count++] = uniform->GetLocation();
            built.sampler_handles[built.sampler_handle_count++] = 0;
        }
        // glUniform1i writes to the current program, so the glUseProgram in Link has to come
        // before this. A sampler past the sixteenth recorded one still gets its unit here.
        qzgl().glUniform1i(uniform->GetLocation(), GLint(m));
    }
}

// Each common block the program reads gets its binding, and its buffer when it is the first; the block's offsets are
// checked against the driver's, whose win where they differ.
void BindUniformBlocks(const qzrenderer_opengl_programbuilder::options& opts, qzrenderer_opengl_program& built)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        const GLuint index = qzgl().glGetUniformBlockIndex(built.program, block.name.GetTerminatedData());
        if (index == GL_INVALID_INDEX)
        {
            continue;
        }
        GLint size = 0;
        qzgl().glGetActiveUniformBlockiv(built.program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        if (size <= 0)
        {
            continue;
        }
        // The common blocks are shared by the programs, so the first program that reads a block
        // creates its buffer, with the size the driver reports for that program, and later ones
        // only get the binding.
        if (block.buffer == nullptr)
        {
            block.buffer = std::make_unique<qzrenderer_opengl_uniformbuffer>(
                uint32_t(size), block.binding, block.name, opts.buffer_storage, opts.direct_state_access);
        }
        qzgl().glUniformBlockBinding(built.program, index, block.binding);
        const blockqueries& queries = BlockQueries();
        // The binding above is done by now; without the queries the table's offsets stand
        // unchecked.
        if (queries.get_indices == nullptr || queries.get_active == nullptr)
        {
            continue;
        }
        for (qzxglshader_uniform& member : block.layout.uniforms)
        {
            qzstring_u8 name = qzstring_u8::ConstructFromChars(member.name.GetLength(), member.name.GetText());
            const GLchar* names[1] = {name.GetTerminatedData()};
            GLuint uniformIndex = GL_INVALID_INDEX;
            queries.get_indices(built.program, 1, names, &uniformIndex);
            if (uniformIndex == GL_INVALID_INDEX)
            {
                continue;
            }
            GLint offset = -1;
            queries.get_active(built.program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &offset);
            if (offset >= 0 && offset != member.offset)
            {
                qzsysdebug::Debug(
                    true, kProgramBuilderModule,
                    "  shader '%s' -> common uniform '%s' offset not where it's supposed to be -> %u %d\n",
                    built.file_name, name, uint32_t(offset), member.offset);
                // The corrected offset is stored in the shared block, so the next program is
                // compared with this value and the same difference is not logged again.
                member.offset = offset;
            }
        }
    }
}

// Binds the name and records it in the cache, so a bind made here leaves cache and GL in step. The
// EXT call names its unit and leaves the active unit alone; the older path must select the unit
// first and note that in active_texture_unit.
void BindToUnit(qzrenderer_opengl_statecache& cache, uint32_t unit, GLenum target, GLuint name)
{
    if (qzgl().glBindMultiTextureEXT != nullptr)
    {
        qzgl().glBindMultiTextureEXT(GL_TEXTURE0 + unit, target, name);
    }
    else
    {
        if (cache.active_texture_unit != unit)
        {
            qzgl().glActiveTexture(GL_TEXTURE0 + unit);
            cache.active_texture_unit = unit;
        }
        qzgl().glBindTexture(target, name);
    }
    cache.textures[unit] = name;
}

// The cache's blank texture, made on the unit on first use; 0 where the context cannot make it.
GLuint BlankTexture(qzrenderer_opengl_statecache& cache, uint32_t unit)
{
    if (cache.blank_texture == 0 && qzgl().glGenTextures != nullptr && qzgl().glTexImage2D != nullptr &&
        qzgl().glTexParameteri != nullptr)
    {
        GLuint name = 0;
        qzgl().glGenTextures(1, &name);
        if (name == 0)
        {
            return 0;
        }
        // This bind also records the name for the unit, so BindTextures then finds it in place and
        // skips a second bind.
        BindToUnit(cache, unit, GL_TEXTURE_2D, name);
        // One texel is enough: with all four bytes 0 a sample gives transparent black at any
        // coordinate.
        const uint8_t transparent[4] = {0, 0, 0, 0};
        qzgl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, transparent);
        qzgl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        qzgl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        cache.blank_texture = name;
    }
    return cache.blank_texture;
}
} // namespace

// On failure returns false with built.program still 0 and the GL objects made here deleted. The
// file name, defines and link options of built must be set beforehand, and a context must be
// current.
bool qzrenderer_opengl_programbuilder::Link(const qzxglshader_description& description,
                                            qzrenderer_opengl_program& built)
{
    const options& opts = built.link_options;
    qzrenderer_opengl_shadersource* source =
        qzrenderer_opengl_shadersource::Get(built.file_name, description, built.defines, opts.source);
    if (source == nullptr)
    {
        return false;
    }
    // The build below makes its program current behind the cache's back.
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        // With 0 in the cache the next BindTextures sees a different program and calls
        // glUseProgram, whatever the link below left current.
        cache->program = 0;
    }
    GLuint shaders[kStageCount] = {};
    if (!CompileSections(*source, shaders))
    {
        return false;
    }
    const GLuint glProgram = qzgl().glCreateProgram();
    for (GLuint& made : shaders)
    {
        if (made != 0)
        {
            qzgl().glAttachShader(glProgram, made);
            // GL keeps an attached shader until it is detached or its program is deleted, so the
            // delete here only marks it and no shader name has to be kept.
            qzgl().glDeleteShader(made);
            made = 0;
        }
    }
    // Slots must be bound before glLinkProgram, because a binding takes effect only at the next
    // link. The first section's text alone is searched.
    if (!opts.source.explicit_locations && source->sections.count > 0)
    {
        BindAttributes(glProgram, BuilderView(source->sections[0].text));
    }
    qzgl().glLinkProgram(glProgram);
    // Made current here because AssignSamplers sets uniforms on the current program.
    qzgl().glUseProgram(glProgram);
    qzstring_u8 failure;
    // A failed validation only leaves a warning; the link status tested next decides.
    if (!qzrenderer_opengl_CheckStatus(*source, glProgram, "val", failure))
    {
        qzsysdebug::Debug(false, kProgramBuilderModule, "WARNING:  loading shader '%s'= program validate error(%s)\n",
                          source->path, failure);
    }
    if (!qzrenderer_opengl_CheckStatus(*source, glProgram, "prg", failure))
    {
        qzgl().glUseProgram(0);
        qzsysdebug::Debug(true, kProgramBuilderModule, "loading shader '%s'= program shader error(%s)\n", source->path,
                          failure);
        qzgl().glDeleteProgram(glProgram);
        return false;
    }
    if (opts.object_labels && qzgl().glObjectLabel != nullptr)
    {
        qzgl().glObjectLabel(GL_PROGRAM, glProgram, GLsizei(built.file_name.GetLength()), built.file_name.GetData());
    }

    built.program = glProgram;
    ReadUniforms(built, description);
    PointCommonUniforms(built);
    AssignSamplers(built, description);
    if (opts.source.uniform_buffer_object)
    {
        BindUniformBlocks(opts, built);
    }
    return true;
}

qzrenderer_opengl_program* qzrenderer_opengl_programbuilder::GetLinked(const qzxglshader_program& record)
{
    // The cast gives null both for a record with no backend program and for one of another type.
    auto* built = dynamic_cast<qzrenderer_opengl_program*>(record.backend_program.get());
    if (built == nullptr)
    {
        return nullptr;
    }
    if (built->link_pending)
    {
        // Cleared before the attempt, so a failing program is tried once; link_failed then answers
        // each later call with null.
        built->link_pending = false;
        built->link_failed = !Link(record.description, *built);
    }
    return built->link_failed ? nullptr : built;
}

bool qzrenderer_opengl_programbuilder::Create(const options& opts, const qzstring_u8& name,
                                              const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                                              qzxglshader& shader)
{
    // Works on a copy, which leaves the caller's list alone. The global defines become part of the
    // set, and sorting lets the same defines in another order, such as B, A for A, B, find the
    // same program.
    qzlist<qzstring_u8> defineSet = defines;
    for (const qzstring_u8& global : qzxglshader_definelist::GetCopy())
    {
        defineSet.PushBack(global);
    }
    qzrenderer_opengl_shadersource::SortDefines(defineSet);

    qzxglshader_description description;
    shader.DescribeInterface(description);
    if (description.uniforms.count > 0)
    {
        description.ComputeLayout(qzxglshader_description::Layout::Std140);
    }
    // Set before the lookup, so the shader gets its description even when the program already
    // exists.
    shader.SetDescription(description);

    qzxglshader_programref found = qzxglshader_FindProgram(name, defineSet);
    if (found.GetRecord() != nullptr)
    {
        program = std::move(found);
        return true;
    }

    // The source is read and completed now, so a missing or unreadable file fails here; the compile and link wait
    // for the program's first use (GetLinked).
    if (qzrenderer_opengl_shadersource::Get(name, description, defineSet, opts.source) == nullptr)
    {
        return false;
    }
    program =
        qzxglshader_programref::MakeShared(int32_t(qzxglshader_GetProgramCount() + 1), name, description, nullptr);
    qzxglshader_program& record = *program.GetRecord();
    record.defines = defineSet;
    // GL name 0 and link_pending mark the program as not yet linked; the options are stored with
    // it because GetLinked is given only the record.
    auto made =
        std::make_unique<qzrenderer_opengl_program>(0u, name, defineSet, uint32_t(record.description.samplers.count));
    made->link_options = opts;
    made->link_pending = true;
    record.backend_program = std::move(made);
    qzxglshader_AddProgram(program);
    return true;
}

void qzrenderer_opengl_programbuilder::BindTextures(const qzxgltexture_set& textures, const qzxglshader_program& record)
{
    // Linking may happen here, before the cache is read, and changes the current program. When the
    // link failed nothing is bound.
    if (const qzrenderer_opengl_program* built = GetLinked(record))
    {
        BindTextures(textures, *built);
    }
}

void qzrenderer_opengl_programbuilder::BindTextures(const qzxgltexture_set& textures,
                                                    const qzrenderer_opengl_program& built)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr)
    {
        return;
    }
    if (cache->program != built.program)
    {
        cache->program = built.program;
        qzgl().glUseProgram(built.program);
    }
    for (uint32_t i = 0; i < textures.GetCount(); ++i)
    {
        const qzxgltexture_set::binding& entry = textures.GetBinding(i);
        // With 2 samplers described and 3 textures given, units 0 and 1 are handled, and the third
        // texture is logged and ends the call.
        if (i >= built.sampler_count)
        {
            qzsysdebug::Debug(true, kProgramBuilderModule,
                              "too many textures for shader ->  tex='%s'  shader='%s'  tu=%u  slts=%u  oglts=%u  "
                              "shader='%s'\n",
                              entry.texture != nullptr ? entry.texture->GetName() : qzstring_u8(), built.file_name, i,
                              built.sampler_count, built.sampler_location_count, built.file_name);
            return;
        }
        // Ends quietly: 20 described samplers, all active, give 16 recorded locations, so textures
        // from index 16 on are not bound.
        if (i >= built.sampler_location_count)
        {
            return;
        }
        if (built.sampler_locations[i] < 0 || entry.texture == nullptr)
        {
            continue;
        }
        const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(entry.texture->renderer_object.get());
        GLenum target = 0;
        GLuint name = 0;
        if (object != nullptr)
        {
            target = object->GetTarget();
            name = object->GetTextureName();
        }
        else
        {
            // Not made yet (a picture shown before the creation queue ran): a 2D texture samples the blank one, any
            // other kind nothing, rather than what an earlier draw left on the unit.
            target = qzrenderer_opengl_texturebuilder::GetTarget(entry.texture->target);
            name = target == GL_TEXTURE_2D ? BlankTexture(*cache, i) : 0;
        }
        // For existing textures comparing names is enough, because GL fixes a texture's target at
        // its first bind.
        if (name == cache->textures[i])
        {
            continue;
        }
        BindToUnit(*cache, i, target, name);
    }
}
