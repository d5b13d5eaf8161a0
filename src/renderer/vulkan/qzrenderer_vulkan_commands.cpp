/*
 * Creates command lists and replays them on a draw context's current command buffer. A deferred
 * record gets a draw context as its state and a list of its own, while a free-standing list
 * belongs to the caller's pointer.
 */
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include <memory>

// The interface's deferred command lists on this back end.

void qzrenderer_vulkan::gl_CommandBufferCreateDeferred(void* handle, const qzstring_u8& name,
                                                       qzrenderer_commandbuffer& record)
{
    auto* context = static_cast<qzrenderer_vulkan_threadcontext*>(handle);
    if (context == nullptr)
    {
        // The ring needs a thread context's command pool; the record stays as it is and records nothing.
        ErrorText("(no thread context for deferred command buffer '%s')\n", record.name);
        return;
    }
    // Keeps a draw context already in place and makes one if the state is empty or of another
    // type; the list below is replaced on every call.
    if (dynamic_cast<qzrenderer_vulkan_drawcontext*>(record.state.get()) == nullptr)
    {
        record.state = std::make_unique<qzrenderer_vulkan_drawcontext>(*this, context, record.name);
    }
    record.deferred = std::make_unique<qzrenderer_vulkan_commandlist>(name);
}

// The returned pointer is borrowed: list owns the object, and whatever it held before is
// destroyed.
qzrenderer_resource* qzrenderer_vulkan::gl_CommandListCreate(std::unique_ptr<qzrenderer_resource>& list,
                                                             const qzstring_u8& name)
{
    list = std::make_unique<qzrenderer_vulkan_commandlist>(name);
    return list.get();
}

void qzrenderer_vulkan::gl_CommandListExecute(qzrenderer_state* ctx, qzrenderer_resource* list)
{
    auto* drawContext = dynamic_cast<qzrenderer_vulkan_drawcontext*>(ctx);
    auto* commands = dynamic_cast<qzrenderer_vulkan_commandlist*>(list);
    // A null argument also ends here, because dynamic_cast passes null through.
    if (drawContext == nullptr || commands == nullptr)
    {
        return;
    }
    commands->Replay(drawContext->GetCurrentCommandBuffer());
}
