#pragma once
#include "shell/rcsim_frontend_services.h"
#include "sim/qzsim_shellsimulator.h"

#include <memory>

class qzpaint;
class qzpaint_shellpainter;
class qzsim_configrenderhost;
class qzsim_programhost;
class qzsim_programinputhost;
class qzsim_sceneryhost;
class qzsim_windhelperhost;

// The program's services to the front end: the simulator's preparation, start-up and shutdown with the program's
// hosts (start-up, frame, rendering, input and the GUI behind them), the scenery code's host and the simulator the
// flight module runs. The shell's painter, the menus' focus frame and every menu screen (a kind it does not know
// gets the shell's stand-in). One for the program, never destroyed: exit handlers of a
// failing display may run on another thread while the front end still lives. Render thread.
class rcsim_services : public rcsim_frontend_services
{
public:
    rcsim_services();
    ~rcsim_services() override;

    qzstring GetSimulatorUserFolder() override;
    void PrepareSimulator(module_config& config, bool loadConfiguration, const qzstring_u8& language) override;
    void StartSimulator(rcsim_frontend& frontend) override;
    void ShutdownSimulator() override;
    void SetSimulatorStickMover(qzsysasm_stickmover* mover) override; // the one the simulator's frame feeds

    // The shell's painter: the settings' language, display font only.
    void CreatePainter(const qzstring_u8& language) override;
    void DestroyPainter() override;
    qzshell_painter* GetPainter() override;
    void SetMenuPainter() override;
    void SetMenuFocusHighlight() override;

    // The main menu, the settings hub, support, the key shortcuts and the update screen; any other kind gets the
    // shell's stand-in.
    qzprogrammodule* CreateMenu(const rcsim_menu_request& request) override;

    qzshell_simulator* GetSimulator() override { return &m_Simulator; }

private:
    qzsim_shellsimulator m_Simulator;
    std::unique_ptr<qzsim_sceneryhost> m_SceneryHost;       // installed from preparation to shutdown
    std::unique_ptr<qzsim_windhelperhost> m_WindHelperHost; // the thermals' helper model, likewise
    std::unique_ptr<qzsim_programhost> m_Host;              // from start-up to shutdown
    std::unique_ptr<qzsim_configrenderhost> m_RenderHost;   // the frame renderer's, likewise
    std::unique_ptr<qzsim_programinputhost> m_InputHost;    // the mouse handling's, likewise
    std::unique_ptr<qzpaint> m_Painter;                     // from the user interface's start to its end
    std::unique_ptr<qzpaint_shellpainter> m_ShellPainter;   // the same painter as the shell sees it
};
