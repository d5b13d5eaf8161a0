#pragma once
#include "extras/qz_extras_host.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_heliprecision_list.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/qzsim_extrashost.h"
#include "sim/qzsim_programhost.h"
#include "sim/qzsim_sceneryhooks.h"
#include "sim/qzsim_startup.h"
#include "support/qztest_programhost.h"

#include <string>

// The contests on the whole program: the start-up of the program host on a scenery of the data tree (default-field
// unless asked), with the extras installed as rcsim installs them (the extras host behind the simulator's own
// listener, the scenery's contest records read by the extras, the Extras menu's entries) and the per-scenery
// conditions file, which keeps the contests' best results, in the user folder. Tests only.
class qztest_extrasprogram
{
public:
    explicit qztest_extrasprogram(const char* scenery = "default-field")
        : program(scenery)
        , m_Scenery(scenery)
    {
        qzsim_sceneryhooks hooks;
        hooks.create_contest_objects = [](const qzfile_chunkref& definition) -> qzscenery_extension*
        { return qz_scenery_extras::CreateFromDefinition(definition); };
        hooks.create_heli_course = &qz_scenery_heliprecision_list::Create;
        qzsim_sceneryhooks::Set(hooks);
        // The simulator GUI's menu bar and its refresh, which the Extras entries live in.
        m_SavedHooks = qzsimgui::GetHooks();
        qzsimgui::GetHooks().create_menu_bar = &qzsimgui::CreateMenuBarForGui;
        qzsimgui::GetHooks().forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
        qzsimgui::GetHooks().refresh_menu_state = &qzsimgui::RefreshMenuBarState;
        qz_extras_host::Install();
    }

    ~qztest_extrasprogram()
    {
        if (m_Started)
        {
            Shutdown();
        }
        qzsimgui::GetMenuBarHooks().add_contest_entries = nullptr;
        qzsimgui::GetHooks() = m_SavedHooks;
        qzsim::SetExtrasHost(nullptr);
        qzsim_sceneryhooks::Set(qzsim_sceneryhooks());
    }

    qztest_extrasprogram(const qztest_extrasprogram&) = delete;
    qztest_extrasprogram& operator=(const qztest_extrasprogram&) = delete;

    void Startup()
    {
        qzsim::Startup(host, program.shell, qzsim::GetSettings(), nullptr);
        m_Started = true;
    }

    void Shutdown()
    {
        qzsim::Shutdown(host);
        m_Started = false;
    }

    // Where the scenery's conditions, its contests' best results among them, are kept between runs.
    std::string ConditionsFile() const { return program.user_folder() + "/config/scenery_" + m_Scenery + ".qzc"; }

    qztest_programhost program;
    qzsim_programhost host{nullptr, 64, 32};

private:
    std::string m_Scenery;
    qzsimgui::hooks m_SavedHooks;
    bool m_Started = false;
};
