#include "sim/gui/qzsimgui_menucommands.h"

#include "core/qzsysdebug.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/qzsim_commands.h"

#include <set>
#include <string>

namespace
{
std::vector<qzguiobject*> g_SessionLocked;
std::vector<qzguiobject*> g_Conditions;
bool g_PausedAtEdit = false;

// The simulator operations these reach come with the menu commands; until then an entry logs once.
void NotBuilt(const char* what)
{
    static std::set<std::string> logged;
    if (logged.insert(what).second)
    {
        qzsysdebug::Debug(false, "qzsimgui", "%s not built yet\n", what);
    }
}
} // namespace

namespace qzsimgui::menucommands
{
void AddSessionLocked(qzguiobject* item)
{
    g_SessionLocked.push_back(item);
}

void AddConditions(qzguiobject* item)
{
    g_Conditions.push_back(item);
}

const std::vector<qzguiobject*>& GetSessionLocked()
{
    return g_SessionLocked;
}

const std::vector<qzguiobject*>& GetConditions()
{
    return g_Conditions;
}

void ClearLists()
{
    g_SessionLocked.clear();
    g_Conditions.clear();
}

void RememberPauseAtEdit(bool paused)
{
    g_PausedAtEdit = paused;
}

bool WasPausedAtEdit()
{
    return g_PausedAtEdit;
}

void PostRemovePlayer2Aircraft()
{
    qzsim::PostCall([](void*, double) { NotBuilt("RemovePlayer2Aircraft"); }, nullptr, 0.0);
}

void PostLoadRecording(qzsimplayer* pilot)
{
    qzsim::PostCall(
        [](void* context, double)
        {
            const menubar_hooks& hooks = GetMenuBarHooks();
            if (hooks.load_recording)
            {
                hooks.load_recording(static_cast<qzsimplayer*>(context));
            }
        },
        pilot, 0.0);
}

void BackToMainMenu()
{
    NotBuilt("BackToMainMenu");
}

void SetSplitscreen(int32_t /*mode*/)
{
    NotBuilt("SetSplitscreen");
}

void ToggleFlightPath(int32_t /*slot*/)
{
    NotBuilt("ToggleFlightPath");
}

void ClearFlightPath(int32_t /*slot*/)
{
    NotBuilt("ClearFlightPath");
}

void ToggleVirtualGrid(int32_t /*slot*/)
{
    NotBuilt("ToggleVirtualGrid");
}

void TogglePositionGuide(int32_t /*slot*/)
{
    NotBuilt("TogglePositionGuide");
}

void ToggleF3AGrid(int32_t /*slot*/)
{
    NotBuilt("ToggleF3AGrid");
}

void ToggleSmoke()
{
    NotBuilt("ToggleSmoke");
}

void ToggleSunGlare()
{
    NotBuilt("ToggleSunGlare");
}

void ToggleFpsDisplay()
{
    NotBuilt("ToggleFpsDisplay");
}
} // namespace qzsimgui::menucommands
