/*
 * Builds the Extras menu's contest entries, greys them in or out to suit the aircraft and scenery,
 * and closes windows a new model no longer suits. BuildContestsMenu must run first: it fills a
 * table of entries, indexed by menu_entry, that the availability update and GetMenuEntry read. A
 * click goes through OnChosen, either to the dynamic-soaring start or to the matching window's
 * OnMenu. The model checks all rest on the kind flags of pilot 1's model, where a negative value
 * means there is no model to judge by. The table holds plain pointers, so ForgetMenuEntries has to
 * clear it before the GUI objects behind it are used no more.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_scenery_extras.h"
#include "gui/base/qzguiaction.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "physics/model/modelinformation.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_launchaids.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <set>
#include <string>

namespace
{
// The same source's table as the window texts: the language files address both by position in one context.
constexpr char kMenuContext[] = "qz_extras_base";
QZ_LOCALIZED_TEXT(s_MenuTorque, kMenuContext, "ML_TrainingTorque", "Torque Trainer");
QZ_LOCALIZED_TEXT(s_MenuHeli, kMenuContext, "ML_TrainingHeli", "Heli Hover Trainer");
QZ_LOCALIZED_TEXT(s_MenuSpotLanding, kMenuContext, "ML_SpotLanding", "Spot Landing Contest");
QZ_LOCALIZED_TEXT(s_MenuAutorotation, kMenuContext, "ML_Autorotation", "Autorotation Contest");
QZ_LOCALIZED_TEXT(s_MenuPylonRace, kMenuContext, "ML_PylonRace", "Pylon Race");
QZ_LOCALIZED_TEXT(s_MenuAirRace, kMenuContext, "ML_AirRace", "Air Race");
QZ_LOCALIZED_TEXT(s_MenuLimbo, kMenuContext, "ML_LimboContest", "Limbo Contest");
QZ_LOCALIZED_TEXT(s_MenuBalloon, kMenuContext, "ML_BalloonPop", "Balloon Pop");
QZ_LOCALIZED_TEXT(s_MenuGliderTow, kMenuContext, "ML_GliderTow", "Glider Tow");
QZ_LOCALIZED_TEXT(s_MenuDynamicSoaring, kMenuContext, "ML_DynamicSoaring", "Dynamic Soaring");
// The seven notes share the id "none", so the id cannot tell them apart; their place in the
// context has to.
QZ_LOCALIZED_TEXT(s_NoteAirplane, kMenuContext, "none", "(airplane required)");
QZ_LOCALIZED_TEXT(s_NoteAerobatic, kMenuContext, "none", "(aerobatic model required)");
QZ_LOCALIZED_TEXT(s_NoteHelicopter, kMenuContext, "none", "(helicopter required)");
QZ_LOCALIZED_TEXT(s_Note4D, kMenuContext, "none", "(4D sceneries only)");
QZ_LOCALIZED_TEXT(s_NoteUnavailable, kMenuContext, "none", "(unavailable in scenery)");
QZ_LOCALIZED_TEXT(s_NoteGlider, kMenuContext, "none", "(glider required)");
QZ_LOCALIZED_TEXT(s_NoteGliderTow, kMenuContext, "none", "(glider & tow-plane required)");

using menu_window = qz_extras_base::window_kind;
using menu_item = qz_extras_base::menu_entry;

struct menu_row
{
    menu_item which;
    const qzlocalizedtext* text;
    bool separatorBefore;
};

constexpr int32_t kMenuClick = 5;

// The array order is the order on screen. A separator goes in front of the marked rows, which
// splits the menu into trainers, contests and dynamic soaring.
const menu_row kMenuRows[] = {
    {menu_item::torque_trainer, &s_MenuTorque, false},
    {menu_item::hover_trainer, &s_MenuHeli, false},
    {menu_item::spot_landing, &s_MenuSpotLanding, true},
    {menu_item::autorotation, &s_MenuAutorotation, false},
    {menu_item::air_race, &s_MenuAirRace, false},
    {menu_item::pylon_race, &s_MenuPylonRace, false},
    {menu_item::limbo, &s_MenuLimbo, false},
    {menu_item::balloon_pop, &s_MenuBalloon, false},
    {menu_item::dynamic_soaring, &s_MenuDynamicSoaring, true},
};

// Indexed by the menu_entry value, not by the row's place in kMenuRows, so rows can be reordered
// without breaking lookups. A slot is null until its entry has been built.
qzguipulldownselector* s_Entries[int32_t(menu_item::count)] = {};

// The two enums order the races differently, so a plain cast would open the wrong window: air_race
// is 4 in menu_entry, but 4 in window_kind is pylon_race. Dynamic soaring has no window and yields
// count.
menu_window WindowOf(menu_item which)
{
    switch (which)
    {
    case menu_item::torque_trainer:
        return menu_window::torque_trainer;
    case menu_item::hover_trainer:
        return menu_window::hover_trainer;
    case menu_item::spot_landing:
        return menu_window::spot_landing;
    case menu_item::autorotation:
        return menu_window::autorotation;
    case menu_item::air_race:
        return menu_window::air_race;
    case menu_item::pylon_race:
        return menu_window::pylon_race;
    case menu_item::limbo:
        return menu_window::limbo;
    case menu_item::balloon_pop:
        return menu_window::balloon_pop;
    default:
        return menu_window::count;
    }
}

// A linear search by key, which keeps the text right whatever the row order. The fallback after
// the loop satisfies the return type; the entries below count all have a row.
const qzlocalizedtext& TextOf(menu_item which)
{
    for (const menu_row& row : kMenuRows)
    {
        if (row.which == which)
        {
            return *row.text;
        }
    }
    return s_MenuDynamicSoaring;
}

// An entry whose window does not exist yet says so in the log, once a run.
void OpenWindowOf(menu_item which)
{
    if (qz_extras_base* window = qz_extras_base::GetWindow(WindowOf(which)))
    {
        window->OnMenu();
        return;
    }
    static std::set<int32_t> logged;
    // insert reports true in second just the first time a value goes in, so repeated clicks on the
    // same entry add no further log lines.
    if (logged.insert(int32_t(which)).second)
    {
        qzsysdebug::Debug(false, "qz_extras_base", "%s not built yet\n", TextOf(which).GetText());
    }
}

void OnChosen(menu_item which)
{
    // Handled before the window lookup because this entry moves pilot 1 instead of opening a
    // window. Without pilot 1 the click does nothing.
    if (which == menu_item::dynamic_soaring)
    {
        if (qzsimplayer* pilot = qzsim::GetPlayer(0))
        {
            qzsim::DynamicSoaringStart(*pilot);
        }
        return;
    }
    OpenWindowOf(which);
}

// The start positions belong to the scenery itself, not to the contest lists, so this needs its
// own search. One position with the flag bit set is enough; no scenery counts as none.
bool HasDynamicSoaringStart()
{
    const qzscenery* scenery = qzsim::GetScenery();
    if (scenery == nullptr)
    {
        return false;
    }
    for (const start_position& start : scenery->start_positions)
    {
        if ((start.start_flags & start_position::kDynamicSoaring) != 0)
        {
            return true;
        }
    }
    return false;
}

// Kind flags of pilot 1's model; -1 without one.
int64_t FirstPilotFlags()
{
    const qzsimplayer* pilot = qzsim::GetPlayer(0);
    const qzsim_followedmodel* model = pilot != nullptr ? qzsim::FindSceneModel(pilot->GetAircraftId()) : nullptr;
    // Going through uint32_t keeps the widened value non-negative even when bit 31 is set:
    // 0x80000000 becomes 2147483648, not a negative number. That leaves -1 free to mean "no
    // model", which the callers test with flags < 0.
    return model != nullptr ? int64_t(uint32_t(model->GetFlags())) : -1;
}

// The unavailable case sets the note and leaves the enabled state alone, so the caller must have
// disabled the entry beforehand, as UpdateAvailability does for the whole table. Enabling also
// wipes the note left from an earlier model or scenery.
void SetAvailable(menu_item which, bool available, const qzstring& note)
{
    qzguipulldownselector* item = s_Entries[int32_t(which)];
    if (item == nullptr)
    {
        return;
    }
    if (available)
    {
        qzguiobject_SetEnabled(item, true);
        item->SetNote(qzstring());
        return;
    }
    item->SetNote(note);
}
} // namespace

void qz_extras_base::BuildContestsMenu()
{
    qzguimenubar* bar = qzguimenubar::GetCurrent();
    if (bar == nullptr || bar->GetLastMenu() == nullptr)
    {
        return;
    }
    for (const menu_row& row : kMenuRows)
    {
        if (row.separatorBefore)
        {
            bar->GetLastMenu()->AddSeparator();
        }
        // A failed entry is skipped and its table slot left untouched; the separator before it has
        // already been added.
        if (qzguimenubar::AddMenuEntry(bar, row.text->GetText(), nullptr, qzstring()) == nullptr)
        {
            continue;
        }
        // The new entry is fetched as the menu's last one, so nothing may be added to this menu
        // between the two calls.
        qzguipulldownselector* item = bar->GetLastMenu()->GetLastEntry();
        s_Entries[int32_t(row.which)] = item;
        auto* binding = new qzguiaction(kMenuClick, nullptr, 0, nullptr);
        const menu_item which = row.which;
        // The entry's key is captured by value, since the callback runs on a later click, long
        // after the loop has ended.
        binding->SetCallbackD([which](void*) { OnChosen(which); });
        item->AddAction(binding);
    }
}

qzguipulldownselector* qz_extras_base::GetMenuEntry(menu_entry which)
{
    // The range check comes before the indexing, so count or a value cast from outside the enum
    // gives null and not a read past the table.
    return which >= menu_entry::torque_trainer && which < menu_entry::count ? s_Entries[int32_t(which)] : nullptr;
}

void qz_extras_base::ForgetMenuEntries()
{
    for (qzguipulldownselector*& item : s_Entries)
    {
        item = nullptr;
    }
}

void qz_extras_base::UpdateAvailability()
{
    // Everything starts disabled because SetAvailable can enable an entry but not disable it;
    // without this pass an entry enabled for the previous model would stay so.
    for (qzguipulldownselector* item : s_Entries)
    {
        qzguiobject_SetEnabled(item, false);
    }
    const int64_t flags = FirstPilotFlags();
    if (flags < 0)
    {
        return; // the notes stay as they were
    }
    const bool airplane = (flags & modelinformation::kAirplane) != 0;
    const bool helicopter = (flags & modelinformation::kHelicopter) != 0;
    const bool glider = (flags & modelinformation::kGlider) != 0;
    const bool aerobatic = (flags & modelinformation::kAerobatic) != 0;

    const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent();
    // Without contest data each list counts as empty, so the contest entries fall to their notes.
    auto has = [contests](int32_t list) { return contests != nullptr && contests->GetCount(list) > 0; };
    const qzstring& unavailable = s_NoteUnavailable.GetText();

    SetAvailable(menu_item::torque_trainer, airplane && aerobatic, s_NoteAerobatic.GetText());
    SetAvailable(menu_item::hover_trainer, helicopter, s_NoteHelicopter.GetText());
    // The scenery's lack is reported ahead of the model's. With a helicopter, a scenery without a
    // pad gives "(unavailable in scenery)", while one with a pad gives "(airplane required)".
    const bool spotPad = has(qz_scenery_extras::kSpotLandings);
    SetAvailable(menu_item::spot_landing, spotPad && airplane, spotPad ? s_NoteAirplane.GetText() : unavailable);
    const bool autorotPad = has(qz_scenery_extras::kAutorotLandings);
    SetAvailable(menu_item::autorotation, autorotPad && helicopter,
                 autorotPad ? s_NoteHelicopter.GetText() : unavailable);
    // The races, limbo and balloon pop depend on the scenery alone, so any model will do. For the
    // air race the note also tells a photo scenery apart from one that merely has no course.
    SetAvailable(menu_item::air_race, has(qz_scenery_extras::kAirRaces),
                 qzsim::IsPhotoScenery() ? s_Note4D.GetText() : unavailable);
    SetAvailable(menu_item::pylon_race, has(qz_scenery_extras::kPylonRaces), unavailable);
    SetAvailable(menu_item::limbo, has(qz_scenery_extras::kLimboCourses), unavailable);
    SetAvailable(menu_item::balloon_pop, has(qz_scenery_extras::kBalloonFields), unavailable);
    const bool soaringStart = HasDynamicSoaringStart();
    SetAvailable(menu_item::dynamic_soaring, soaringStart && glider,
                 soaringStart ? s_NoteGlider.GetText() : unavailable);
}

void qz_extras_base::CloseUnsuitableWindows()
{
    const int64_t flags = FirstPilotFlags();
    if (flags < 0)
    {
        // Without a model there is nothing to compare against, so open windows are left as they
        // are.
        return;
    }
    qz_extras_base* torque = GetWindow(window_kind::torque_trainer);
    qz_extras_base* hover = GetWindow(window_kind::hover_trainer);
    const bool aerobaticAirplane =
        (flags & modelinformation::kAirplane) != 0 && (flags & modelinformation::kAerobatic) != 0;
    if (torque != nullptr && !aerobaticAirplane && torque->IsShown())
    {
        torque->Close();
    }
    if (hover != nullptr && (flags & modelinformation::kHelicopter) == 0 && hover->IsShown())
    {
        hover->Close();
    }
    // Read after the trainers' Close calls, so that a change they make to the shared pointer is
    // seen. Any other active window closes whatever the new model is: a limbo round ends even on a
    // change from one airplane to another.
    qz_extras_base* active = GetActive();
    if (active != nullptr && active != torque && active != hover)
    {
        active->Close();
        // Close is virtual, so the pointer is cleared here as well and does not depend on what an
        // override does.
        GetShared().active = nullptr;
    }
}

bool qz_extras_base::EscapeActiveWindow()
{
    qz_extras_base* active = GetActive();
    if (active == nullptr)
    {
        return false;
    }
    active->Close();
    GetShared().active = nullptr;
    // Runs with the active pointer already null, so what remains is to close a trainer that is
    // still shown but does not suit the model.
    CloseUnsuitableWindows();
    return true;
}
