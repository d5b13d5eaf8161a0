#pragma once
#include "renderer/qzrenderer_mesh.h"
#include "shell/module_config.h"
#include "shell/qzprogrammodule_registry.h"
#include "sim/qzsim_librarywiring.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_renderhost.h"
#include "sim/qzsim_sceneryhost.h"
#include "sim/qzsim_shellsimulator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class rcsim_frontend;

// The simulator started without the application, as the program starts it: the libraries wired, a user folder
// made, the settings files read, the flight module of a front end whose screen has the given size started and made
// current; taken down in the program's order when the object goes. For tools and benchmarks that draw the
// program's frames. Render thread, with the current renderer initialised, one at a time.
class qzsim_standalone
{
public:
    // Changes the settings after they are read and before the start: the program-wide record through the
    // configuration, the simulator's (aircraft, scenery) through qzsim::GetSettings().
    using configure_function = std::function<void(module_config&)>;
    // The render host of the frames, over the configuration.
    using renderhost_factory = std::function<std::unique_ptr<qzsim_renderhost>(module_config*)>;

    qzsim_standalone(const std::string& userFolder, int32_t width, int32_t height, const configure_function& configure,
                     const renderhost_factory& makeRenderHost);
    ~qzsim_standalone();
    qzsim_standalone(const qzsim_standalone&) = delete;
    qzsim_standalone& operator=(const qzsim_standalone&) = delete;

    // One frame of the front end at now (s), dt (s) after the last.
    void Frame(double now, double dt);

    qzsim_programhost& GetHost() { return *m_Host; }

    qzsim_renderhost& GetRenderHost() { return *m_RenderHost; }

    // The front end, whose screen framebuffer holds the last frame's picture.
    rcsim_frontend& GetFrontend() { return *m_Frontend; }

private:
    qzsim_librarywiring m_Wiring;
    std::unique_ptr<module_config> m_Config;
    std::unique_ptr<qzsim_sceneryhost> m_SceneryHost;
    qzsim_shellsimulator m_Simulator;
    qzprogrammodule_registry m_Modules;
    qzrenderer_mesh m_Quad;
    qzrenderer_mesh m_Strip;
    std::unique_ptr<rcsim_frontend> m_Frontend;
    std::unique_ptr<qzsim_programhost> m_Host;
    std::unique_ptr<qzsim_renderhost> m_RenderHost;
};
