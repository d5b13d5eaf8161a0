#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_catalogue.h"

void qzrenderer_vulkan::PreloadNamedShaders()
{
    // Loading goes through the current renderer: this one, for the length of the preload.
    qzrenderer* const previous = qzrenderer::GetCurrent();
    qzrenderer::SetCurrent(this);
    for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
    {
        if (row.preloaded)
        {
            PreloadShader(row.make());
        }
    }
    qzrenderer::SetCurrent(previous);
}
