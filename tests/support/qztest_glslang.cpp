/*
 * Turns one stage of GLSL text into a plain reflection record with glslang, or into a record
 * holding only a log when that cannot be done. Compile looks the stage and text up in a cache and
 * runs CompileOnce on a miss; that parses, links and reflects, and Entries and Entry copy the
 * program's reflection objects into strings. The result thus holds no pointers into glslang and
 * outlives the shader and program. A single mutex covers both the cache and the compiler. Built
 * without glslang, Compile reports that in the log.
 */
#include "support/qztest_glslang.h"

#include <cstdio>
#include <mutex>

#if QZ_HAVE_GLSLANG
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#endif

namespace
{
#if QZ_HAVE_GLSLANG
// Leaves language untouched when the name is not in the table, so the caller must test the result,
// not the value.
bool StageOf(const std::string& stage, EShLanguage& language)
{
    const std::pair<const char*, EShLanguage> stages[] = {
        {"vert", EShLangVertex},  {"frag", EShLangFragment},    {"geom", EShLangGeometry},
        {"comp", EShLangCompute}, {"tesc", EShLangTessControl}, {"tese", EShLangTessEvaluation},
    };
    for (const auto& [name, value] : stages)
    {
        if (stage == name)
        {
            language = value;
            return true;
        }
    }
    return false;
}

// The type is written in hex without a prefix because entry::Type parses it in base 16: 0x8b5c
// becomes "8b5c" and reads back as 0x8b5c. Numbers in the other fields are decimal, as entry::Int
// expects.
qztest_glslang::entry Entry(const glslang::TObjectReflection& object)
{
    qztest_glslang::entry result;
    result.name = object.name;
    char type[16];
    std::snprintf(type, sizeof type, "%x", unsigned(object.glDefineType));
    result.fields["offset"] = std::to_string(object.offset);
    result.fields["type"] = type;
    result.fields["size"] = std::to_string(object.size);
    result.fields["index"] = std::to_string(object.index);
    result.fields["binding"] = std::to_string(object.getBinding());
    result.fields["stages"] = std::to_string(int(object.stages));
    // An unset counter is left out, and entry::Int gives -1 for a missing field, so a reader sees
    // the same value. The strides below differ: a stride of 0 is left out and also reads back as
    // -1.
    if (object.counterIndex != -1)
    {
        result.fields["counter"] = std::to_string(object.counterIndex);
    }
    if (object.numMembers != -1)
    {
        result.fields["numMembers"] = std::to_string(object.numMembers);
    }
    if (object.arrayStride != 0)
    {
        result.fields["arrayStride"] = std::to_string(object.arrayStride);
    }
    if (object.topLevelArrayStride != 0)
    {
        result.fields["topLevelArrayStride"] = std::to_string(object.topLevelArrayStride);
    }
    return result;
}

// One reflection section: every object a program's count and getter pair lists.
std::vector<qztest_glslang::entry> Entries(const glslang::TProgram& program, int (glslang::TProgram::*count)() const,
                                           const glslang::TObjectReflection& (glslang::TProgram::*item)(int) const)
{
    std::vector<qztest_glslang::entry> result;
    for (int i = 0; i < (program.*count)(); ++i)
    {
        result.push_back(Entry((program.*item)(i)));
    }
    return result;
}

// An early return leaves compiled false and the sections empty; the log then holds whatever
// messages were gathered up to that point.
qztest_glslang::reflection CompileOnce(const std::string& stage, const std::string& source)
{
    qztest_glslang::reflection result;
    EShLanguage language = EShLangVertex;
    if (!StageOf(stage, language))
    {
        result.log = "unknown stage '" + stage + "'";
        return result;
    }
    // The compiler's pools and symbol tables are process-wide; they are built once.
    static const bool initialised = glslang::InitializeProcess();
    // The outcome is kept for the whole run, so a failed initialisation fails each later compile
    // as well.
    if (!initialised)
    {
        result.log = "glslang did not initialise";
        return result;
    }
    // Declared before the program so that it is destroyed after it: glslang wants a linked program
    // gone before its shaders.
    glslang::TShader shader(language);
    const char* text = source.c_str();
    // glslang keeps the pointer and not a copy, so source has to stay alive until parsing is done.
    shader.setStrings(&text, 1);
    // A text without a version line is read as ES 1.00, as the validator reads it.
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, EShMsgDefault);
    // Taken before the result is tested, so warnings of a successful parse are kept too.
    result.log = shader.getInfoLog();
    if (!parsed)
    {
        return result;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    const bool linked = program.link(EShMsgDefault);
    result.log += program.getInfoLog();
    // Reflection is built from the linked program, hence the order of the two tests.
    if (!linked || !program.buildReflection(EShReflectionDefault | EShReflectionAllBlockVariables))
    {
        return result;
    }
    result.compiled = true;
    using program_type = glslang::TProgram;
    // These titles are the keys that Section and Find look up; a title that differs by a letter
    // gives an empty list, not an error.
    result.sections["Uniform reflection"] =
        Entries(program, &program_type::getNumUniformVariables, &program_type::getUniform);
    result.sections["Uniform block reflection"] =
        Entries(program, &program_type::getNumUniformBlocks, &program_type::getUniformBlock);
    result.sections["Buffer variable reflection"] =
        Entries(program, &program_type::getNumBufferVariables, &program_type::getBufferVariable);
    result.sections["Buffer block reflection"] =
        Entries(program, &program_type::getNumBufferBlocks, &program_type::getBufferBlock);
    result.sections["Pipeline input reflection"] =
        Entries(program, &program_type::getNumPipeInputs, &program_type::getPipeInput);
    result.sections["Pipeline output reflection"] =
        Entries(program, &program_type::getNumPipeOutputs, &program_type::getPipeOutput);
    return result;
}
#endif
} // namespace

bool qztest_glslang::IsInstalled()
{
    return QZ_HAVE_GLSLANG != 0;
}

qztest_glslang::reflection qztest_glslang::Compile(const std::string& stage, const std::string& source)
{
#if QZ_HAVE_GLSLANG
    // Failed results are cached like good ones. The lock is held through the compile, so a second
    // thread asking for the same text waits and then finds it here; the returned copy is made
    // before the lock is released.
    static std::mutex lock;
    static std::map<std::string, reflection> compiled;
    // One compile at a time: the compiler's shared symbol tables are built on first use.
    const std::lock_guard<std::mutex> hold(lock);
    const std::string key = stage + '\n' + source;
    const auto found = compiled.find(key);
    if (found != compiled.end())
    {
        return found->second;
    }
    return compiled.emplace(key, CompileOnce(stage, source)).first->second;
#else
    reflection result;
    result.log = "built without glslang";
    (void)stage;
    (void)source;
    return result;
#endif
}
