/*
 * Turns the SPIR-V files of a named shader into shader modules and keeps a list of the program
 * objects alive. gl_ProgramCreate passes a callback that takes the compute file or else the vertex
 * file with an optional fragment file, checks the code, makes the modules and stores the program
 * in the shared record. Constructor and destructor keep the list under its mutex. A renderer has
 * to call ReleaseModulesOf while its device still exists; programs left over then have no
 * renderer, and their destructors make no Vulkan call.
 */
#include "renderer/vulkan/qzrenderer_vulkan_program.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using PFN_vkCreateShaderModule_qz = VkResult (*)(VkDevice, const VkShaderModuleCreateInfo*,
                                                 const VkAllocationCallbacks*, VkShaderModule*);
using PFN_vkDestroyShaderModule_qz = void (*)(VkDevice, VkShaderModule, const VkAllocationCallbacks*);

// Joins folder, name and suffix as they are: foo with .vert.spv gives the folder string followed
// directly by foo.vert.spv. A separator has to come from the folder string or the name.
qzstring ProgramFilePath(const qzstring_u8& shaderName, const char* suffix)
{
    qzstring_u8 path = qzxglshader_folder::Get();
    path.Append(shaderName);
    path.AppendChars(16, suffix);
    return qzstring::ConstructFromBytes(path);
}

// The whole file when it exists with at least one byte; bytes stays empty otherwise or when the read fails.
bool ProgramFileExists(const qzstring& path)
{
    return qzsysfile_GetFileSize(path) > 0;
}

// Reads a stage's file and checks it is SPIR-V; false, with a log line for a file that is not, when no code.
bool ProgramReadStage(const qzstring& path, qzlist<uint8_t>& bytes)
{
    if (qzsysfile_ReadFile(path, bytes) <= 0)
    {
        // Both failure paths empty the list, so the caller is not left with partial or unchecked
        // code.
        bytes.FreeAll();
        return false;
    }
    if (!qzrenderer_vulkan_IsSpirv(bytes))
    {
        const qzstring_u8 shown = qzstring_u8::ConstructFromString(path);
        qzsysdebug::Debug(true, "qzrenderer_vulkan", "(invalid SPIR-V file '%s')\n", shown);
        bytes.FreeAll();
        return false;
    }
    return true;
}

// Every program object alive, so that a renderer going down can take its modules back from records that other
// owners still hold. Programs die on any thread, so the list has its own lock.
std::mutex& LiveProgramsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<qzrenderer_vulkan_program*>& LivePrograms()
{
    static std::vector<qzrenderer_vulkan_program*> programs;
    return programs;
}

// Needs program.renderer to be set, since the device is reached through it. Both callers hold the
// list's lock. Each module is nulled once destroyed, so a second call finds nothing to do.
void DestroyProgramModules(qzrenderer_vulkan_program& program)
{
    const auto destroy = qzvk_Call<PFN_vkDestroyShaderModule_qz>(qzvk.vkDestroyShaderModule);
    for (VkPipelineShaderStageCreateInfo* stage : {&program.second_stage, &program.first_stage})
    {
        if (stage->module != nullptr)
        {
            destroy(program.renderer->device, stage->module, nullptr);
            stage->module = nullptr;
        }
    }
}
} // namespace

bool qzrenderer_vulkan_IsSpirv(const qzlist<uint8_t>& bytes)
{
    // Zero would pass the remainder test, so emptiness is tested apart; together they leave at
    // least four bytes for the copy below. A count of 6 is refused, 8 goes on to the magic number.
    if (bytes.IsEmpty() || bytes.GetCount() % 4 != 0)
    {
        return false;
    }
    uint32_t magic = 0;
    std::memcpy(&magic, bytes.data, sizeof(magic));
    return magic == qzvk_kSpirvMagic;
}

qzrenderer_vulkan_program::qzrenderer_vulkan_program(qzrenderer_vulkan& owner, const qzstring_u8& shaderName)
    : renderer(&owner)
    , name(shaderName)
{
    for (VkPipelineShaderStageCreateInfo* stage : {&first_stage, &second_stage})
    {
        stage->sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage->pName = "main";
    }
    // The list holds the object's address, so a program must stay where it was built until its
    // destructor takes it out.
    const std::lock_guard lock(LiveProgramsMutex());
    LivePrograms().push_back(this);
}

qzrenderer_vulkan_program::~qzrenderer_vulkan_program()
{
    // The lock covers both the removal and the destruction. ReleaseModulesOf has therefore either
    // finished with this program, leaving renderer null, or no longer finds it; the modules cannot
    // be destroyed twice.
    const std::lock_guard lock(LiveProgramsMutex());
    std::vector<qzrenderer_vulkan_program*>& live = LivePrograms();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (renderer != nullptr)
    {
        DestroyProgramModules(*this);
    }
}

void qzrenderer_vulkan_program::ReleaseModulesOf(const qzrenderer_vulkan& owner)
{
    const std::lock_guard lock(LiveProgramsMutex());
    for (qzrenderer_vulkan_program* program : LivePrograms())
    {
        if (program->renderer == &owner)
        {
            DestroyProgramModules(*program);
            // Tells the destructor that nothing is left to destroy. CreateStage must not be called
            // on the program after this, as it reads the device through renderer.
            program->renderer = nullptr;
        }
    }
}

bool qzrenderer_vulkan_program::CreateStage(bool second, VkFlags stage, const qzlist<uint8_t>& code)
{
    // Vertex and compute code both go to the first stage; the second is for a fragment stage, and
    // HasFragment tests its module.
    VkPipelineShaderStageCreateInfo& target = second ? second_stage : first_stage;
    target.stage = stage;
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Counted in bytes, although pCode points to 32-bit words; the callers have checked with
    // qzrenderer_vulkan_IsSpirv that it is a multiple of four.
    info.codeSize = code.GetCount();
    // qzlist storage comes from the allocator, aligned for any scalar.
    info.pCode = reinterpret_cast<const uint32_t*>(code.data);
    if (qzvk_Call<PFN_vkCreateShaderModule_qz>(qzvk.vkCreateShaderModule)(renderer->device, &info, nullptr,
                                                                          &target.module) != VK_SUCCESS)
    {
        target.module = nullptr;
        return false;
    }
    return true;
}

bool qzrenderer_vulkan::gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines,
                                         qzxglshader_programref& program, qzxglshader& shader, bool cache)
{
    // Vulkan programs are shared by name alone; the flag asks for a fragment stage.
    const bool wantsFragment = cache;
    qzlist<qzstring_u8> keyDefines = defines;
    // The callback uses name but not the defines, so the same files are loaded whatever the
    // defines are. When it returns false the record gets no program, and made destroys any module
    // already created.
    return qzxglshader_CreateProgram(
        GetKind(), name, keyDefines, program, shader,
        [this, &name, wantsFragment](qzxglshader_program& record)
        {
            auto made = std::make_unique<qzrenderer_vulkan_program>(*this, name);
            qzlist<uint8_t> code;
            const qzstring computePath = ProgramFilePath(name, ".comp.spv");
            // A compute file wins: when it exists the vertex and fragment files are not looked at,
            // and a failure to use it fails the load instead of falling back to them.
            if (ProgramFileExists(computePath))
            {
                if (!ProgramReadStage(computePath, code) ||
                    !made->CreateStage(false, VK_SHADER_STAGE_COMPUTE_BIT, code))
                {
                    return false;
                }
                record.backend_program = std::move(made);
                return true;
            }
            if (!ProgramReadStage(ProgramFilePath(name, ".vert.spv"), code))
            {
                return false;
            }
            qzlist<uint8_t> fragment;
            const qzstring fragmentPath = ProgramFilePath(name, ".frag.spv");
            // A missing or empty fragment file is no error and gives a program with a vertex stage
            // only. A file that is there but cannot be read, or is not SPIR-V, fails the load.
            if (wantsFragment && ProgramFileExists(fragmentPath))
            {
                if (qzsysfile_ReadFile(fragmentPath, fragment) <= 0)
                {
                    qzsysdebug::Debug(true, "qzrenderer_vulkan", "shader '%s' expects a fragment shader -> BUMMER\n",
                                      name);
                    return false;
                }
                if (!qzrenderer_vulkan_IsSpirv(fragment))
                {
                    const qzstring_u8 shown = qzstring_u8::ConstructFromString(fragmentPath);
                    qzsysdebug::Debug(true, "qzrenderer_vulkan", "(invalid SPIR-V file '%s')\n", shown);
                    return false;
                }
            }
            // A module the driver refuses fails the load now rather than every pipeline later.
            if (!made->CreateStage(false, VK_SHADER_STAGE_VERTEX_BIT, code) ||
                (!fragment.IsEmpty() && !made->CreateStage(true, VK_SHADER_STAGE_FRAGMENT_BIT, fragment)))
            {
                return false;
            }
            record.backend_program = std::move(made);
            return true;
        });
}

bool qzrenderer_vulkan::PreloadShader(std::unique_ptr<qzxglshader> shader)
{
    // The vertex file is required, so a shader with only a compute file is not preloaded.
    if (shader == nullptr || !ProgramFileExists(ProgramFilePath(shader->GetName(), ".vert.spv")))
    {
        return false;
    }
    // Load's outcome is not looked at: true from this method means the shader is kept, not that
    // its program was made.
    shader->Load();
    if (preloaded_shaders.GetCount() == preloaded_shaders.GetCapacity())
    {
        // Grows by half plus four, so requests run 4, 10, 19; the four gets a list of capacity 0
        // started.
        preloaded_shaders.Reserve(preloaded_shaders.GetCapacity() + preloaded_shaders.GetCapacity() / 2 + 4);
    }
    preloaded_shaders.PushBack(std::move(shader));
    return true;
}
