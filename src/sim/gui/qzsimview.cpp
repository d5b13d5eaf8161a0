/*
 * Keeps the info windows over the simulator screen, such as flight information, radar and chat, in
 * step with each pilot's settings and the menu's check marks. CreateWindows fills one pilot_set
 * per slot from the registered factories; menu entries, close events and the Post functions then
 * queue a toggle, which flips the pilot's flag, opens or closes the window and sets the mark.
 * Factories must be registered before CreateWindows, and menu entries added after it, because they
 * take over the marks it makes. The sets hold plain pointers into the GUI tree, so ForgetWindows
 * drops them without deleting anything.
 */
#include "sim/gui/qzsimview.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiscreen.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguicheck.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/modelinformation.h"
#include "renderer/qzrenderer.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzguiviewwindow_flightinfo.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/qzsim_consolewindow.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "xgl/textures/qzrenderer_font.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr char kSimViewModule[] = "qzsimview";
constexpr char kSimViewTextSource[] = __FILE__;
constexpr char kSimViewTextContext[] = "simview";

// clang-format off
qzlocalizedtext s_TitleAircraft(kSimViewTextSource, kSimViewTextContext, "TextViewWindowAircraft", u"Binoculars");
qzlocalizedtext s_TitleFlightInfo(kSimViewTextSource, kSimViewTextContext, "TextViewWindowFlightinfo", u"Flight Information");
qzlocalizedtext s_TitleWind(kSimViewTextSource, kSimViewTextContext, "TextViewWindowWind", u"Wind");
qzlocalizedtext s_TitleVario(kSimViewTextSource, kSimViewTextContext, "TextViewWindowVario", u"Vario");
qzlocalizedtext s_TitleRadio(kSimViewTextSource, kSimViewTextContext, "TextViewWindowRadio", u"Radio");
qzlocalizedtext s_TitleModelFunctions(kSimViewTextSource, kSimViewTextContext, "TextViewWindowModelfunctions", u"Model Functions");
qzlocalizedtext s_TitleSpeed(kSimViewTextSource, kSimViewTextContext, "TextViewWindowSpeed", u"Speed");
qzlocalizedtext s_TitleRadar(kSimViewTextSource, kSimViewTextContext, "TextViewWindowRadar", u"Radar");
qzlocalizedtext s_TitleMultiplayer(kSimViewTextSource, kSimViewTextContext, "TextViewWindowMultiPlayer", u"Multiplayer Info");
qzlocalizedtext s_TitleChat(kSimViewTextSource, kSimViewTextContext, "TextViewWindowChat", u"Multiplayer Chat");
qzlocalizedtext s_TitleConsole(kSimViewTextSource, kSimViewTextContext, "TextViewWindowConsole", u"Console");
qzlocalizedtext s_PrefixPlayer1(kSimViewTextSource, kSimViewTextContext, "none", u"");
qzlocalizedtext s_PrefixPlayer2(kSimViewTextSource, kSimViewTextContext, "none", u"Player 2 ");
qzlocalizedtext s_ViewFlightInfo(kSimViewTextSource, kSimViewTextContext, "ML_ViewFlightInfo", u"Show Flight Information");
qzlocalizedtext s_ViewAcftOnly(kSimViewTextSource, kSimViewTextContext, "ML_ViewAcftOnly", u"Show Binoculars");
qzlocalizedtext s_ViewVario(kSimViewTextSource, kSimViewTextContext, "ML_ViewVario", u"Show Variometer");
qzlocalizedtext s_ViewWind(kSimViewTextSource, kSimViewTextContext, "ML_ViewWind", u"Show Compass & Wind");
qzlocalizedtext s_ViewRadio(kSimViewTextSource, kSimViewTextContext, "ML_ViewRadio", u"Show Transmitter");
qzlocalizedtext s_ViewModelFunctions(kSimViewTextSource, kSimViewTextContext, "ML_ViewModelFunctions", u"Show Model Functions");
qzlocalizedtext s_ViewSpeed(kSimViewTextSource, kSimViewTextContext, "ML_ViewSpeed", u"Show Speed");
qzlocalizedtext s_ViewRadar(kSimViewTextSource, kSimViewTextContext, "ML_ViewRadar", u"Show Radar");
qzlocalizedtext s_ViewMultiPlayer(kSimViewTextSource, kSimViewTextContext, "ML_ViewMultiPlayer", u"Show Multiplayer Info");
qzlocalizedtext s_ViewChat(kSimViewTextSource, kSimViewTextContext, "ML_ViewChat", u"Show Chat Console");
qzlocalizedtext s_ViewTags(kSimViewTextSource, kSimViewTextContext, "ML_ViewTags", u"Show Player tags");
qzlocalizedtext s_Shift(kSimViewTextSource, kSimViewTextContext, "ML_Shift", u"Shift+");
qzlocalizedtext s_ControlShift(kSimViewTextSource, kSimViewTextContext, "ML_ControlShift", u"Ctrl+Shift+");
// Registered for translators; no window shows them.
qzlocalizedtext s_ViewTextModel(kSimViewTextSource, kSimViewTextContext, "TextModel", u"Model");
qzlocalizedtext s_TextVarioVZ(kSimViewTextSource, kSimViewTextContext, "TextVarioVZ", u"Vz");
qzlocalizedtext s_TextVarioHeight(kSimViewTextSource, kSimViewTextContext, "TextVarioHeight", u"dH");
qzlocalizedtext s_TextLandingHeight(kSimViewTextSource, kSimViewTextContext, "TextLandingHeight", u"Height (Runway)");
qzlocalizedtext s_PlayerNameText(kSimViewTextSource, kSimViewTextContext, "PlayerNameText", u"Player Name");
qzlocalizedtext s_TitleRecording(kSimViewTextSource, kSimViewTextContext, "TextViewWindowRecording", u"Recording");
qzlocalizedtext s_RadarSpeedText(kSimViewTextSource, kSimViewTextContext, "RadarSpeedText", u"Speed");
qzlocalizedtext s_ShowRadarText(kSimViewTextSource, kSimViewTextContext, "ShowRadarText", u"Show Radar");
qzlocalizedtext s_VolumeText2(kSimViewTextSource, kSimViewTextContext, "VolumeText2", u"Volume");
qzlocalizedtext s_HideText2(kSimViewTextSource, kSimViewTextContext, "HideText2", u"Player");
qzlocalizedtext s_LookAtText2(kSimViewTextSource, kSimViewTextContext, "LookAtText2", u"Model");
qzlocalizedtext s_PlayerText(kSimViewTextSource, kSimViewTextContext, "PlayerText", u"Player");
// clang-format on

using qzsimview::window_kind;

// One row of kKindInfo. The table is indexed directly by window_kind, so its rows must stand in
// the order of that enum; a row in the wrong place gives a window another one's title and
// placement.
struct window_kind_info
{
    const qzlocalizedtext* title;
    int32_t placement;      // the root's add-window placement code
    int32_t preferred_slot; // -1: none
    bool prefixed;          // "Player 2 " in front for the second pilot
};

// clang-format off
const window_kind_info kKindInfo[qzsimview::kWindowKinds] = {
    {&s_TitleAircraft,       0,  0,  true},
    {&s_TitleFlightInfo,     0,  7,  true},
    {&s_TitleWind,           0,  -1, true},
    {&s_TitleVario,          0,  -1, true},
    {&s_TitleRadio,          0,  -1, true},
    {&s_TitleModelFunctions, 0,  2,  true},
    {&s_TitleSpeed,          0,  -1, true},
    {&s_TitleRadar,          0,  2,  true},
    {&s_TitleMultiplayer,    13, -1, false},
    {&s_TitleChat,           19, -1, false},
    {&s_TitleConsole,        19, -1, false},
};

// clang-format on

// The window whose place each position record keeps.
constexpr struct
{
    // Chat and console have no row here, so StorePlayerWindowPositions and
    // RestorePlayerWindowPositions leave their places alone.
    window_kind kind;
    config_player::window record;
} kKeptPlaces[] = {
    {qzsimview::kModelView, config_player::kAircraft},
    {qzsimview::kFlightInfo, config_player::kFlightInfo},
    {qzsimview::kCompass, config_player::kWind},
    {qzsimview::kVario, config_player::kVario},
    {qzsimview::kSpeed, config_player::kSpeed},
    {qzsimview::kRadar, config_player::kRadar},
    {qzsimview::kTransmitter, config_player::kRadio},
    {qzsimview::kModelFunctions, config_player::kModelFunctions},
    {qzsimview::kMultiplayerInfo, config_player::kMultiplayer},
};

// What one pilot slot has on screen. The pointers are null before CreateWindows and after
// ForgetWindows, so code that reads them tests for null first or runs only once the set is built.
struct pilot_set
{
    qzguiviewwindow* windows[qzsimview::kWindowKinds] = {};
    // Indexed by window_kind, plus kPlayerTags for the one mark without a window. That index has
    // to lie outside the window kinds, or CreateWindows would replace a window's mark with it.
    qzguicheckbox* checks[qzsimview::kCheckMarks] = {};
    // Null until AddPlayerMenuEntries has added the slot's transmitter entry.
    qzguiitem* transmitter_entry = nullptr;
};

// A null factory makes MakeWindow fall back to a plain qzguiviewwindow. ForgetWindows leaves this
// table alone, so registered factories also serve the next CreateWindows.
qzsimview::window_factory s_Factories[qzsimview::kWindowKinds] = {};
// Each hook may be null and is tested before its call; like the factories, the hooks survive
// ForgetWindows.
qzsimview::refresh_hooks s_RefreshHooks;
pilot_set s_Sets[qzsimview::kSlots];
// Slot 0's entries in menu order: 0 multiplayer info, 1 chat, 2 player tags. RefreshPlayerWindows
// enables or disables them together.
qzguiitem* s_MultiplayerEntries[qzsimview::kMultiplayerEntries] = {};
// Holds the check marks until a menu entry takes them (the console's and slot 1's tags never are); a child object
// of the GUI root, so the root deletes whatever is left.
qzguiobject* s_CheckHolder = nullptr;
// Set by CreateWindows and cleared by ForgetWindows. It blocks a second build and turns away the
// functions that need the windows.
bool s_ViewsBuilt = false;

bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < qzsimview::kSlots;
}

// The pilot's slot, else -1; before the set exists its windows and marks are null.
int32_t SlotOf(const qzsimplayer* player)
{
    if (player == nullptr || !ValidSlot(player->GetSlot()))
    {
        return -1;
    }
    return player->GetSlot();
}

// Needs s_CheckHolder, so CreateWindows makes the holder before the first mark.
qzguicheckbox* MakeCheckMark()
{
    auto* check = new qzguicheck;
    s_CheckHolder->AttachChild(check);
    return check;
}

// For slot 1 the flight info title reads "Player 2 Flight Information" in the default texts, while
// the multiplayer info, chat and console titles are the same for both pilots.
qzstring WindowTitle(int32_t slot, window_kind kind)
{
    const window_kind_info& info = kKindInfo[kind];
    if (!info.prefixed)
    {
        return info.title->GetText();
    }
    qzstring title = (slot == 0 ? s_PrefixPlayer1 : s_PrefixPlayer2).GetText();
    title.Append(info.title->GetText());
    return title;
}

// Gives 0 while there is no main object or no normal font, so callers get a usable number at any
// time.
int32_t TextFontHeight()
{
    const qzsim_main* main = qzsim_main::GetCurrent();
    return main != nullptr && main->font_normal != nullptr ? main->font_normal->height : 0;
}

// Makes the window through the kind's factory, hands it to the GUI root at the placement from
// kKindInfo, and only then sets title, preferred slot and layout. The player may be null, for a
// slot without a pilot.
qzguiviewwindow* MakeWindow(int32_t slot, window_kind kind, qzsimplayer* player, qzpaint* painter)
{
    const qzstring title = WindowTitle(slot, kind);
    qzguiviewwindow* window = nullptr;
    if (s_Factories[kind] != nullptr)
    {
        window = s_Factories[kind](player, painter);
    }
    // Covers both a kind without a factory and a factory that returned null, so the set never ends
    // up with a gap that the menu entries and toggles would have to work around.
    if (window == nullptr)
    {
        qzsysdebug::Debug(false, kSimViewModule, "info window '%s' not built yet\n", title);
        window = new qzguiviewwindow(player);
    }
    // The cast is unchecked: it relies on CreateWindows having returned early when the root is
    // missing or is not a qzguiscreen.
    static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, kKindInfo[kind].placement, {});
    window->SetTitle(title);
    if (kKindInfo[kind].preferred_slot >= 0)
    {
        window->SetPreferredSlot(kKindInfo[kind].preferred_slot);
    }
    if (kind == qzsimview::kFlightInfo)
    {
        // With a normal font 14 high this passes 16; without a font it passes 2.
        qzguiviewwindow_flightinfo::LayOut(*window, TextFontHeight() + 2);
    }
    return window;
}

// A callback on the object's event.
void BindCallback(qzguiobject* source, int event, std::function<void()> callback)
{
    if (source == nullptr)
    {
        return;
    }
    auto* binding = new qzguiaction(event, nullptr, 0, nullptr);
    // The callback is moved into the closure, so whatever it captured outlives this call and is
    // still there when the event fires.
    binding->SetCallbackD([callback = std::move(callback)](void*) { callback(); });
    source->AddAction(binding);
}

// Looks the pilot up at the moment of posting and queues the toggle with that pilot as its
// argument. False means that nothing was queued: the slot is out of range, it has no pilot, or
// PostCallPtr refused.
bool PostForSlot(void (*toggle)(qzsimplayer*), int32_t slot)
{
    qzsimplayer* player = ValidSlot(slot) ? qzsim::GetPlayer(slot) : nullptr;
    return player != nullptr && qzsimgui::PostCallPtr(reinterpret_cast<void (*)(void*)>(toggle), player);
}

// Flips the flag, closes the window when it was set or opens it when it was clear, and sets the mark.
void Toggle(qzsimplayer* player, window_kind kind, bool config_player::*flag)
{
    const int32_t slot = SlotOf(player);
    if (slot < 0)
    {
        return;
    }
    // A reference into the pilot's config, so the flip below is at once the stored setting. With
    // the flag set, was is true and shown becomes false: the window closes and the mark is
    // cleared.
    bool& shown = player->GetConfig().*flag;
    const bool was = shown;
    shown = !shown;
    // Before CreateWindows window and mark are both null, and then just the flag flips.
    if (qzguiviewwindow* window = s_Sets[slot].windows[kind])
    {
        if (was)
        {
            window->Close();
        }
        else
        {
            window->Open();
        }
    }
    if (qzguicheckbox* check = s_Sets[slot].checks[kind])
    {
        check->SetChecked(shown);
    }
}

// Run after the chat or the player tags changed, so that the slot's multiplayer info window
// follows. Values are updated before texts, and either hook may be missing.
void UpdateMultiplayerInfo(int32_t slot)
{
    qzguiviewwindow* info = s_Sets[slot].windows[qzsimview::kMultiplayerInfo];
    if (info == nullptr)
    {
        return;
    }
    if (s_RefreshHooks.update_multiplayer_values != nullptr)
    {
        s_RefreshHooks.update_multiplayer_values(info);
    }
    if (s_RefreshHooks.update_multiplayer_texts != nullptr)
    {
        s_RefreshHooks.update_multiplayer_texts(info);
    }
}

// The mode depends on the kind of aircraft as well as on the controller, so without either of them
// the answer is -1.
int32_t StickModeOf(const qzsimplayer& player)
{
    const qzcontroller_rc* controller = player.GetController();
    if (controller == nullptr || player.GetAircraft() == nullptr)
    {
        return -1;
    }
    return controller->GetStickMode(modelinformation::StickFunctionKind(uint32_t(player.GetAircraftFlags())));
}

using toggle_action = void (*)(qzsimplayer* player);

// Each window kind's toggle, which its close button and its menu entry post for the slot's pilot.
constexpr toggle_action kToggles[qzsimview::kWindowKinds] = {
    &qzsimview::ToggleModelViewWindow, &qzsimview::ToggleFlightInfoWindow,  &qzsimview::ToggleCompassWindow,
    &qzsimview::ToggleVarioWindow,     &qzsimview::ToggleTransmitterWindow, &qzsimview::ToggleModelFunctionsWindow,
    &qzsimview::ToggleSpeedWindow,     &qzsimview::ToggleRadarWindow,       &qzsimview::ToggleMultiplayerInfoWindow,
    &qzsimview::ToggleChatWindow,      &qzsimview::ToggleConsoleWindow,
};

// Captures the slot, not the pilot: the player is looked up when the event fires, so a pilot who
// came into the slot after the binding was made is the one toggled.
void BindToggle(qzguiobject* source, int event, toggle_action toggle, int32_t slot)
{
    BindCallback(source, event, [toggle, slot] { PostForSlot(toggle, slot); });
}

// Takes a check mark out of the holder, for a menu entry to own.
qzguicheckbox* TakeCheckMark(int32_t slot, int32_t mark)
{
    qzguicheckbox* check = s_Sets[slot].checks[mark];
    // A mark is detached only while the holder still has it; one that an earlier entry took is
    // returned as it is. The null test on the holder is needed because a mark without a holder
    // would otherwise compare equal to a null s_CheckHolder.
    if (check != nullptr && check->GetHolder() == s_CheckHolder && s_CheckHolder != nullptr)
    {
        s_CheckHolder->DetachChild(check);
    }
    return check;
}

qzguiitem* AddToggleEntry(qzguimenubar* bar, const qzlocalizedtext& text, qzguicheckbox* check, const qzstring& prefix,
                          char16_t letter, toggle_action toggle, int32_t slot)
{
    qzstring right = prefix;
    right.AppendChar(letter);
    if (qzguimenubar::AddMenuEntry(bar, text.GetText(), check, right) == nullptr)
    {
        return nullptr;
    }
    // The result of AddMenuEntry serves only as a success test. The entry itself is read back as
    // the last one of the bar's last menu, so nothing else may be added between the two calls.
    qzguiitem* entry = bar->GetLastMenu()->GetLastEntry();
    BindToggle(entry, 5, toggle, slot);
    return entry;
}

// Under the test switch: where pilot 1's shown windows and their content frames stand, in window pixels from the
// top-left corner, and which closed, logged whenever that changes, so that a smoke test knows where to look.
constexpr int kWindowsLayoutLogEvent = 71; // reaches only bindings
// The last known line of each of pilot 1's windows, indexed by window_kind; empty means that the
// window has not been looked at since AddWindowLog.
std::vector<std::string> s_LoggedWindows;

// Works on single UTF-16 units: each one outside ASCII becomes a question mark, so "Höhe" gives
// "H?he" and a character stored as a surrogate pair gives two marks.
std::string NarrowToAscii(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t unit = text.GetData()[i];
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

// GUI rectangles count y upwards from the bottom, the log counts it downwards from the top. On a
// screen 1080 high, a window at y 900 with height 100 is logged at 1080 - 900 - 100 = 80.
std::string WindowRectText(const qzguiarea& rect, int32_t screenHeight)
{
    return std::to_string(rect.x) + " " + std::to_string(screenHeight - rect.y - rect.height) + " " +
           std::to_string(rect.width) + " " + std::to_string(rect.height);
}

void LogWindows()
{
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    // Only the first pass after AddWindowLog changes the size and fills in empty lines; later
    // passes keep what they find.
    s_LoggedWindows.resize(qzsimview::kWindowKinds);
    for (int32_t kind = 0; kind < qzsimview::kWindowKinds; ++kind)
    {
        const qzguiviewwindow* window = s_Sets[0].windows[kind];
        if (window == nullptr)
        {
            continue;
        }
        const std::string title = NarrowToAscii(WindowTitle(0, window_kind(kind)));
        const std::string line =
            window->IsShown()
                ? "view window rect=" + WindowRectText(window->GetAbsoluteRect(), screenHeight) +
                      " content=" + WindowRectText(window->GetContentArea()->GetAbsoluteRect(), screenHeight) +
                      " title=" + title
                : "view window closed title=" + title;
        if (line != s_LoggedWindows[size_t(kind)])
        {
            // A window never shown is not news.
            if (window->IsShown() || !s_LoggedWindows[size_t(kind)].empty())
            {
                qzsysdebug::Debug(false, kSimViewModule, "%s\n", line.c_str());
            }
            // Stored even when nothing was logged. The next pass then finds a closed window
            // unchanged, and its first opening still differs from the stored line and is logged.
            s_LoggedWindows[size_t(kind)] = line;
        }
    }
}

void AddWindowLog(qzguiobject& root)
{
    // Lines left from an earlier set of windows would hide the first report of the new ones.
    s_LoggedWindows.clear();
    // The timer raises the event and the binding below answers it with LogWindows. The log is
    // therefore sampled, and a window opened and closed between two ticks leaves no line.
    root.AddTimer(qzguitimer::kPeriodic, 0.25, kWindowsLayoutLogEvent, 0.0, -1);
    auto* binding = new qzguiaction(kWindowsLayoutLogEvent, nullptr, 0, nullptr);
    binding->SetCallbackD([](void*) { LogWindows(); });
    root.AddAction(binding);
}
} // namespace

namespace qzsimview
{
// Takes effect when MakeWindow next runs, so windows that already stand keep their type. A kind
// out of range is ignored, and a null factory brings back the plain window.
void SetFactory(window_kind kind, window_factory factory)
{
    if (kind >= 0 && kind < kWindowKinds)
    {
        s_Factories[kind] = factory;
    }
}

window_factory GetFactory(window_kind kind)
{
    return kind >= 0 && kind < kWindowKinds ? s_Factories[kind] : nullptr;
}

// Hands out the hooks themselves, so the caller fills in single fields and leaves the others as
// they were.
refresh_hooks& GetRefreshHooks()
{
    return s_RefreshHooks;
}

// Builds the windows and marks of all slots, then binds their events. It needs a qzguiscreen as
// the GUI root and works once until ForgetWindows; otherwise it logs a message and changes
// nothing.
void CreateWindows(qzpaint* painter)
{
    auto* root = dynamic_cast<qzguiscreen*>(qzgui_Root);
    if (root == nullptr)
    {
        qzsysdebug::Debug(true, kSimViewModule, "(info windows need the GUI root)\n");
        return;
    }
    if (s_ViewsBuilt)
    {
        qzsysdebug::Debug(true, kSimViewModule, "(info windows are built already)\n");
        return;
    }
    s_ViewsBuilt = true;
    qzgui_LoadComplexTexture(qzstring("menu/viewwindows.png"), 0);
    // Must stand before the loop, because MakeCheckMark attaches each new mark to it.
    s_CheckHolder = new qzguiobject;
    root->AttachChild(s_CheckHolder);
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        pilot_set& set = s_Sets[slot];
        // May be null. The slot still gets its full set of windows, made with a null player, so a
        // factory has to cope with one.
        qzsimplayer* player = qzsim::GetPlayer(slot);
        for (int32_t kind = 0; kind < kWindowKinds; ++kind)
        {
            set.checks[kind] = MakeCheckMark();
            set.windows[kind] = MakeWindow(slot, window_kind(kind), player, painter);
        }
        set.checks[kPlayerTags] = MakeCheckMark();
    }
    // The cast gives null when the console kind has no factory and a plain window stands in its
    // place; qzsim then has no console window.
    qzsim::SetConsoleWindow(dynamic_cast<qzguiviewwindow_console*>(s_Sets[0].windows[kConsole]));
    // Tab and typed keys that the screen does not use go to the chat the user sees: slot 0's.
    root->SetKeyTarget(s_Sets[0].windows[kChat]);
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        pilot_set& set = s_Sets[slot];
        for (int32_t kind = 0; kind < kWindowKinds; ++kind)
        {
            // The event posts the toggle instead of closing the window directly, which keeps the
            // pilot's flag and the check mark in step with the window.
            BindToggle(set.windows[kind], 33, kToggles[kind], slot);
        }
        // Unlike the toggles this is not posted: it runs within the event and passes on just the
        // slot number.
        BindCallback(set.windows[kModelFunctions], 46, [slot] { qzeasysetup_AssignFunctionsForPlayer(slot); });
    }
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        AddWindowLog(*root);
    }
}

// Drops the pointers and deletes nothing, as the GUI tree owns the objects. It belongs with the
// end of that tree: if the old root lived on, its windows would stay and the next CreateWindows
// would add a second set beside them.
void ForgetWindows()
{
    // Withdrawn as well, so that qzsim does not keep a pointer to a console that goes away with
    // the GUI.
    qzsim::SetConsoleWindow(nullptr);
    for (pilot_set& set : s_Sets)
    {
        set = pilot_set();
    }
    for (qzguiitem*& entry : s_MultiplayerEntries)
    {
        entry = nullptr;
    }
    s_CheckHolder = nullptr;
    s_ViewsBuilt = false;
}

bool IsBuilt()
{
    return s_ViewsBuilt;
}

// Null for a slot or kind out of range, and also while the windows are not built.
qzguiviewwindow* GetWindow(int32_t slot, window_kind kind)
{
    return ValidSlot(slot) && kind >= 0 && kind < kWindowKinds ? s_Sets[slot].windows[kind] : nullptr;
}

qzguicheckbox* GetCheckMark(int32_t slot, int32_t mark)
{
    return ValidSlot(slot) && mark >= 0 && mark < kCheckMarks ? s_Sets[slot].checks[mark] : nullptr;
}

qzguiitem* GetTransmitterEntry(int32_t slot)
{
    return ValidSlot(slot) ? s_Sets[slot].transmitter_entry : nullptr;
}

qzguiitem* GetMultiplayerEntry(int32_t index)
{
    return index >= 0 && index < kMultiplayerEntries ? s_MultiplayerEntries[index] : nullptr;
}

// Brings the windows in line with the pilot's saved flags, which it reads and does not change.
// Multiplayer info and chat are not in the table, so they stay as they are.
void ShowPlayerWindows(int32_t slot)
{
    qzsimplayer* player = ValidSlot(slot) ? qzsim::GetPlayer(slot) : nullptr;
    if (player == nullptr || !s_ViewsBuilt)
    {
        return;
    }
    const config_player& config = player->GetConfig();

    const struct
    {
        window_kind kind;
        bool shown;
    } windows[] = {
        {kModelView, config.show_aircraft},   {kFlightInfo, config.show_flightinfo},
        {kCompass, config.show_wind},         {kVario, config.show_vario},
        {kTransmitter, config.show_radio},    {kModelFunctions, config.show_modelfunctions},
        {kSpeed, config.show_speed},          {kRadar, config.show_radar},
        {kConsole, config.show_further_info},
    };

    pilot_set& set = s_Sets[slot];
    for (const auto& w : windows)
    {
        qzguiviewwindow* window = set.windows[w.kind];
        if (window == nullptr)
        {
            continue;
        }
        if (w.shown)
        {
            window->Open();
        }
        else
        {
            window->Close();
        }
        if (qzguicheckbox* check = set.checks[w.kind])
        {
            // Taken from the window and not from the flag, so a window that did not open stays
            // unmarked. Toggle, in contrast, sets the mark from the flag.
            check->SetChecked(window->IsShown());
        }
    }
}

// Also works for a slot whose pilot is gone: the windows close and their marks are cleared, and
// only the flags are passed over.
void ClosePlayerWindows(int32_t slot)
{
    if (!ValidSlot(slot) || !s_ViewsBuilt)
    {
        return;
    }
    qzsimplayer* player = qzsim::GetPlayer(slot);

    // The eight windows of the slot's menu entries; console, multiplayer info and chat stay as they are.
    const struct
    {
        window_kind kind;
        bool config_player::*flag;
    } windows[] = {
        {kModelView, &config_player::show_aircraft}, {kFlightInfo, &config_player::show_flightinfo},
        {kCompass, &config_player::show_wind},       {kVario, &config_player::show_vario},
        {kTransmitter, &config_player::show_radio},  {kModelFunctions, &config_player::show_modelfunctions},
        {kSpeed, &config_player::show_speed},        {kRadar, &config_player::show_radar},
    };

    pilot_set& set = s_Sets[slot];
    for (const auto& w : windows)
    {
        qzguiviewwindow* window = set.windows[w.kind];
        // A hidden window is skipped together with its flag, so a flag that is set while its
        // window is not shown keeps its value.
        if (window == nullptr || !window->IsShown())
        {
            continue;
        }
        // As the window's toggle closes it: the shown flag and the check mark follow.
        if (player != nullptr)
        {
            player->GetConfig().*w.flag = false;
        }
        window->Close();
        if (qzguicheckbox* check = set.checks[w.kind])
        {
            check->SetChecked(false);
        }
    }
}

// Pushes the pilot's settings and the controller's stick mode into the windows through the hooks,
// then saves where the windows stand. Slots without a pilot are skipped, and a missing hook leaves
// out just its own step.
void RefreshPlayerWindows()
{
    if (!s_ViewsBuilt)
    {
        return;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        qzsimplayer* player = qzsim::GetPlayer(slot);
        if (player == nullptr)
        {
            continue;
        }
        pilot_set& set = s_Sets[slot];
        const config_player& config = player->GetConfig();
        if (s_RefreshHooks.set_vario_sound != nullptr && set.windows[kVario] != nullptr)
        {
            s_RefreshHooks.set_vario_sound(set.windows[kVario], config.vario_sound);
        }
        if (s_RefreshHooks.show_stick_mode != nullptr && set.windows[kTransmitter] != nullptr)
        {
            s_RefreshHooks.show_stick_mode(set.windows[kTransmitter], StickModeOf(*player));
        }
        if (qzguicheckbox* tags = set.checks[kPlayerTags])
        {
            tags->SetChecked(config.show_player_tags);
        }
        if (s_RefreshHooks.apply_units != nullptr)
        {
            for (window_kind kind : {kSpeed, kVario})
            {
                if (set.windows[kind] != nullptr)
                {
                    s_RefreshHooks.apply_units(set.windows[kind]);
                }
            }
        }
        // Only slot 0 has multiplayer entries.
        if (slot == 0)
        {
            // Without the hook the id is -1, which disables the multiplayer entries just as having
            // no multiplayer player does.
            const int32_t playerId =
                s_RefreshHooks.multiplayer_player_id != nullptr ? s_RefreshHooks.multiplayer_player_id(slot) : -1;
            for (qzguiitem* entry : s_MultiplayerEntries)
            {
                // The entries are null until AddMultiplayerMenuEntries has run, and a refresh may
                // come before that.
                if (entry == nullptr)
                {
                    continue;
                }
                if (playerId >= 0)
                {
                    entry->Enable();
                }
                else
                {
                    entry->Disable();
                }
            }
        }
        if (s_RefreshHooks.update_multiplayer_texts != nullptr && set.windows[kMultiplayerInfo] != nullptr)
        {
            s_RefreshHooks.update_multiplayer_texts(set.windows[kMultiplayerInfo]);
        }
    }
    // The refresh writes the windows' present places over those in the config. A config loaded
    // with other places therefore needs RestorePlayerWindowPositions before the next refresh, or
    // the loaded places are lost.
    StorePlayerWindowPositions(0);
    StorePlayerWindowPositions(1);
}

// Copies the four numbers of the window's relative rectangle into the config, hidden windows
// included. RestorePlayerWindowPositions passes them back in the same order, so the two functions
// have to change together.
void StorePlayerWindowPositions(int32_t slot)
{
    qzsimplayer* player = ValidSlot(slot) ? qzsim::GetPlayer(slot) : nullptr;
    if (player == nullptr || !s_ViewsBuilt)
    {
        return;
    }
    config_player& config = player->GetConfig();
    for (const auto& kept : kKeptPlaces)
    {
        const qzguiviewwindow* window = s_Sets[slot].windows[kept.kind];
        if (window == nullptr)
        {
            continue;
        }
        const int32_t* r = window->GetRelativeRect();
        window_position& place = config.window_positions[kept.record];
        place.x1 = r[0];
        place.y1 = r[1];
        place.x2 = r[2];
        place.y2 = r[3];
    }
}

// Overwrites the present place of each window listed in kKeptPlaces, and does not look at whether
// the window is shown.
void RestorePlayerWindowPositions(int32_t slot)
{
    qzsimplayer* player = ValidSlot(slot) ? qzsim::GetPlayer(slot) : nullptr;
    if (player == nullptr || !s_ViewsBuilt)
    {
        return;
    }
    const config_player& config = player->GetConfig();
    for (const auto& kept : kKeptPlaces)
    {
        qzguiviewwindow* window = s_Sets[slot].windows[kept.kind];
        if (window == nullptr)
        {
            continue;
        }
        const window_position& place = config.window_positions[kept.record];
        window->SetRelativeRect(place.x1, place.y1, place.x2, place.y2);
    }
}

void ToggleFlightInfoWindow(qzsimplayer* player)
{
    Toggle(player, kFlightInfo, &config_player::show_flightinfo);
}

void ToggleModelViewWindow(qzsimplayer* player)
{
    Toggle(player, kModelView, &config_player::show_aircraft);
}

void ToggleCompassWindow(qzsimplayer* player)
{
    Toggle(player, kCompass, &config_player::show_wind);
}

void ToggleVarioWindow(qzsimplayer* player)
{
    Toggle(player, kVario, &config_player::show_vario);
}

void ToggleTransmitterWindow(qzsimplayer* player)
{
    // Tested here as well as in Toggle, because the player is used below before Toggle gets to see
    // it.
    if (SlotOf(player) < 0)
    {
        return;
    }
    qzcontroller_rc* controller = player->GetController();
    // The controller matters only for opening. A window that is already shown can be closed
    // whatever the device, and without a controller it opens too.
    if (!player->GetConfig().show_radio && controller != nullptr)
    {
        // A joystick or the keyboard has no transmitter to show.
        const int32_t layout = controller->GetDeviceType();
        if (layout == 1 || layout == 3)
        {
            // Leaves before Toggle, so flag, window and mark all stay as they were.
            return;
        }
        // Types 0 and 2 pass unchanged. Anything outside 0 to 3, such as -1 or 7, is written back
        // to the controller as 0, and then the window opens.
        if (layout < 0 || layout > 3)
        {
            controller->SetDeviceType(0);
        }
    }
    Toggle(player, kTransmitter, &config_player::show_radio);
}

void ToggleModelFunctionsWindow(qzsimplayer* player)
{
    Toggle(player, kModelFunctions, &config_player::show_modelfunctions);
}

void ToggleSpeedWindow(qzsimplayer* player)
{
    Toggle(player, kSpeed, &config_player::show_speed);
}

void ToggleRadarWindow(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    // With this test nothing happens before the windows are built, not even the flip of the flag
    // that Toggle alone would make.
    if (slot >= 0 && s_Sets[slot].checks[kRadar] != nullptr)
    {
        Toggle(player, kRadar, &config_player::show_radar);
    }
}

void ToggleConsoleWindow(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    if (slot >= 0 && s_Sets[slot].checks[kConsole] != nullptr)
    {
        Toggle(player, kConsole, &config_player::show_further_info);
    }
}

void ToggleMultiplayerInfoWindow(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    if (slot >= 0 && s_Sets[slot].windows[kMultiplayerInfo] != nullptr)
    {
        Toggle(player, kMultiplayerInfo, &config_player::show_multiplayer_info);
    }
}

void ToggleChatWindow(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    if (slot < 0 || s_Sets[slot].checks[kChat] == nullptr)
    {
        return;
    }
    Toggle(player, kChat, &config_player::show_chat);
    // Comes after the toggle, so that the multiplayer info is updated from the new state of the
    // chat.
    UpdateMultiplayerInfo(slot);
}

void TogglePlayerTags(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    if (slot < 0)
    {
        return;
    }
    // The tags have a mark but no window, so Toggle does not fit and the flag is flipped here.
    // Without a mark the flag keeps its value.
    if (qzguicheckbox* check = s_Sets[slot].checks[kPlayerTags])
    {
        bool& tags = player->GetConfig().show_player_tags;
        tags = !tags;
        check->SetChecked(tags);
    }
    UpdateMultiplayerInfo(slot);
}

void CloseChatWindow(qzsimplayer* player)
{
    const int32_t slot = SlotOf(player);
    if (slot < 0)
    {
        return;
    }
    if (qzguicheckbox* check = s_Sets[slot].checks[kChat])
    {
        if (qzguiviewwindow* chat = s_Sets[slot].windows[kChat])
        {
            chat->Close();
        }
        check->SetChecked(false);
    }
    UpdateMultiplayerInfo(slot);
}

// Queues the toggle instead of running it; false means that nothing was queued. The Post functions
// below work the same way.
bool PostToggleRadarWindow(int32_t slot)
{
    return PostForSlot(&ToggleRadarWindow, slot);
}

bool PostToggleConsoleWindow(int32_t slot)
{
    return PostForSlot(&ToggleConsoleWindow, slot);
}

bool PostToggleMultiplayerInfoWindow(int32_t slot)
{
    return PostForSlot(&ToggleMultiplayerInfoWindow, slot);
}

bool PostToggleChatWindow(int32_t slot)
{
    return PostForSlot(&ToggleChatWindow, slot);
}

bool PostTogglePlayerTags(int32_t slot)
{
    return PostForSlot(&TogglePlayerTags, slot);
}

// Appends the slot's entries to the last menu of the bar, so call it while that menu is being
// filled. It has to follow CreateWindows, whose check marks the entries take over.
void AddPlayerMenuEntries(int32_t slot)
{
    qzguimenubar* bar = qzguimenubar::GetCurrent();
    if (bar == nullptr || !ValidSlot(slot) || !s_ViewsBuilt)
    {
        return;
    }
    // The same letter serves both pilots: flight info reads "Shift+I" for slot 0 and
    // "Ctrl+Shift+I" for slot 1.
    const qzstring& prefix = (slot == 0 ? s_Shift : s_ControlShift).GetText();

    // The letters name the keys that do the same (Shift+E opens the transmitter; Shift+T changes the time).
    const struct
    {
        const qzlocalizedtext* text;
        char16_t letter;
        // Picks both the check mark and the toggle, so one value ties the entry to its window.
        window_kind kind;
    } entries[] = {
        {&s_ViewFlightInfo, u'I', kFlightInfo}, {&s_ViewAcftOnly, u'B', kModelView},
        {&s_ViewVario, u'V', kVario},           {&s_ViewWind, u'W', kCompass},
        {&s_ViewRadio, u'E', kTransmitter},     {&s_ViewModelFunctions, u'M', kModelFunctions},
        {&s_ViewSpeed, u'S', kSpeed},           {&s_ViewRadar, u'R', kRadar},
    };

    for (const auto& e : entries)
    {
        qzguiitem* entry =
            AddToggleEntry(bar, *e.text, TakeCheckMark(slot, e.kind), prefix, e.letter, kToggles[e.kind], slot);
        if (e.kind == kTransmitter)
        {
            // Kept so that GetTransmitterEntry can hand it out; null when the entry could not be
            // added.
            s_Sets[slot].transmitter_entry = entry;
        }
    }
}

// Serves slot 0 alone. An entry that could not be added stays null in s_MultiplayerEntries, and
// RefreshPlayerWindows passes over it.
void AddMultiplayerMenuEntries()
{
    qzguimenubar* bar = qzguimenubar::GetCurrent();
    if (bar == nullptr || !s_ViewsBuilt)
    {
        return;
    }
    const qzstring& prefix = s_Shift.GetText();
    s_MultiplayerEntries[0] = AddToggleEntry(bar, s_ViewMultiPlayer, TakeCheckMark(0, kMultiplayerInfo), prefix, u'N',
                                             kToggles[kMultiplayerInfo], 0);
    // K, as the key that opens the chat.
    s_MultiplayerEntries[1] =
        AddToggleEntry(bar, s_ViewChat, TakeCheckMark(0, kChat), prefix, u'K', kToggles[kChat], 0);
    bar->GetLastMenu()->AddSeparator();
    // The tags are no window kind and have no row in kToggles, so their toggle is named directly.
    s_MultiplayerEntries[2] =
        AddToggleEntry(bar, s_ViewTags, TakeCheckMark(0, kPlayerTags), prefix, u'P', &qzsimview::TogglePlayerTags, 0);
}
} // namespace qzsimview

namespace qzsimview
{
// Connects this code to the start-up, the menu bar and the menu refresh, and registers two
// factories. It has to run before create_info_windows is called, because a factory registered
// later does not change windows already made.
void InstallProgramHooks()
{
    qzsimgui::hooks& h = qzsimgui::GetHooks();
    // The start-up's info-window value is the simulator's 2D painter.
    h.create_info_windows = [](void* painter) { CreateWindows(static_cast<qzpaint*>(painter)); };
    h.forget_info_windows = &ForgetWindows;
    qzsimgui::menubar_hooks& menus = qzsimgui::GetMenuBarHooks();
    menus.add_info_window_entries = [](int32_t slot) { AddPlayerMenuEntries(slot); };
    menus.add_multiplayer_info_entries = [] { AddMultiplayerMenuEntries(); };
    qzsimgui::GetMenuRefreshHooks().close_player_windows = [](int32_t slot) { ClosePlayerWindows(slot); };
    SetFactory(kConsole,
               [](qzsimplayer* player, qzpaint*) -> qzguiviewwindow* { return new qzguiviewwindow_console(player); });
    SetFactory(kFlightInfo,
               [](qzsimplayer* player, qzpaint*) -> qzguiviewwindow*
               { return new qzguiviewwindow_flightinfo(player); });
}

// Shows a message in slot 0's console, whichever pilot it concerns. With two or more active
// players the pilot's number goes in front, so in the default texts player 1 and "Landed" give
// "Player 2: Landed".
void ShowConsoleMessage(const qzstring& text, const float colour[4], double seconds, int32_t player)
{
    auto* console = dynamic_cast<qzguiviewwindow_console*>(GetWindow(0, kConsole));
    // The console is null before the windows are built, and also when a plain window stands in its
    // place; the message is then dropped.
    if (console == nullptr || text.IsEmpty())
    {
        return;
    }
    if (qzsim::GetActivePlayerCount() < 2)
    {
        console->AddMessage(text, colour, seconds);
        return;
    }
    qzstring named = s_PlayerText.GetText();
    named.AppendChar(u' ');
    // The index counts from zero, the shown number from one. Widening to 64 bits first keeps the
    // addition from overflowing.
    const std::string number = std::to_string(int64_t{player} + 1);
    named.Append(qzstring::ConstructFromChars(number.size(), number.c_str()));
    named.Append(qzstring(": "));
    named.Append(text);
    console->AddMessage(named, colour, seconds);
}

void ClearConsoleMessages()
{
    if (auto* console = dynamic_cast<qzguiviewwindow_console*>(GetWindow(0, kConsole)))
    {
        console->ClearMessages();
    }
}

void DrawShadowedText(int32_t x, int32_t y, const qzstring& text, qzrenderer_font& font)
{
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.4f};
    font.AddTextWithShadow(float(x), float(y), text, kWhite, kShadow);
}

// Draws the text four times in a translucent black, shifted by one diagonally, and then once in
// white. For (100, 50) the outline goes to (99, 49), (101, 49), (99, 51) and (101, 51). The white
// text has to come last, or the outline would darken it.
void DrawOutlinedText(int32_t x, int32_t y, const qzstring& text, qzrenderer_font& font)
{
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kOutline[4] = {0.0f, 0.0f, 0.0f, 0.6f};
    static constexpr int32_t kAround[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& d : kAround)
    {
        font.AddText(float(x + d[0]), float(y + d[1]), 1.0f, text, kOutline);
    }
    font.AddText(float(x), float(y), 1.0f, text, kWhite);
}

// Draws the glyphs collected so far and empties the batch. The lists belong to the font class and
// not to one font, yet the whole batch is drawn with this font's shader, so draw the batch before
// adding text in a font with another shader.
void DrawGlyphBatch(qzrenderer_font& font)
{
    constexpr uint8_t kTriangles = 1; // the renderer's triangle-list primitive
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (vertices.GetCount() > 0 && renderer != nullptr && qzgui_RenderContext != nullptr)
    {
        qzgui_SetDrawState();
        renderer->gl_DrawStreamedIndexedLayout4(qzgui_RenderContext, font.GetShader(), kTriangles, indices, vertices);
    }
    // Emptied even when nothing could be drawn, so that glyphs do not pile up and appear in a
    // later batch. Both lists go together, because the indices refer to the vertices.
    vertices.Clear();
    indices.Clear();
}
} // namespace qzsimview
