#pragma once
#include <cstdint>

class qzguicheckbox;
class qzguiitem;
class qzguiviewwindow;
class qzpaint;
class qzrenderer_font;
class qzsimplayer;
class qzstring;

// Each pilot's set of info windows: built once with the simulator GUI for both pilot slots, opened and closed
// from the pilot's record (config_player), from the View menu and from the key commands, with their check marks
// and remembered places. Every window comes from the factory its own class registers; a kind without one gets a
// plain view window. Free functions over module-level slots; render thread only.
namespace qzsimview
{
// The windows of one pilot slot, in the order they are built.
enum window_kind : int32_t
{
    kModelView = 0,
    kFlightInfo,
    kCompass,
    kVario,
    kTransmitter,
    kModelFunctions,
    kSpeed,
    kRadar,
    kMultiplayerInfo,
    kChat,
    kConsole,
    kWindowKinds
};

// Check marks: one per window kind, then the player name tags.
constexpr int32_t kPlayerTags = kWindowKinds;
constexpr int32_t kCheckMarks = kWindowKinds + 1;
constexpr int32_t kSlots = 2;
constexpr int32_t kMultiplayerEntries = 3; // multiplayer info, chat, player tags

// Makes the window of a kind for a pilot (null for a slot without pilot); painter: the simulator's 2D painter the
// dial windows draw with (null until there is one). The window is not yet on the screen.
using window_factory = qzguiviewwindow* (*)(qzsimplayer* player, qzpaint* painter);

// Registered by each window class's owner at program start; null takes the kind back to the plain window.
void SetFactory(window_kind kind, window_factory factory);
window_factory GetFactory(window_kind kind);

// The per-window steps of RefreshPlayerWindows, filled by the windows' owners; an empty member skips its step.
struct refresh_hooks
{
    void (*set_vario_sound)(qzguiviewwindow* vario, bool on) = nullptr;
    // -1: no controller, no aircraft or the aircraft is not in the scene; else the stick mode.
    void (*show_stick_mode)(qzguiviewwindow* transmitter, int32_t mode) = nullptr;
    void (*apply_units)(qzguiviewwindow* window) = nullptr; // the speed and vario windows
    void (*update_multiplayer_values)(qzguiviewwindow* multiplayerInfo) = nullptr;
    void (*update_multiplayer_texts)(qzguiviewwindow* multiplayerInfo) = nullptr;
    // The session's player list changed: the window builds its rows again.
    void (*rebuild_multiplayer_rows)(qzguiviewwindow* multiplayerInfo) = nullptr;
    // The pilot slot's multiplayer client's own player id; -1 without client or before the host accepted the join.
    int32_t (*multiplayer_player_id)(int32_t slot) = nullptr;
};

refresh_hooks& GetRefreshHooks();

// Builds both pilot slots' windows and check marks and adds the windows to the GUI root; the chat window of slot 0
// becomes the root's key target. Needs the GUI root; a second call without ForgetWindows is refused (logged).
void CreateWindows(qzpaint* painter);
// Forgets every window, check mark and menu entry; the GUI root deletes them with itself.
void ForgetWindows();
bool IsBuilt();

qzguiviewwindow* GetWindow(int32_t slot, window_kind kind); // null outside slots 0 and 1 or before CreateWindows
qzguicheckbox* GetCheckMark(int32_t slot, int32_t mark);
// The View menu's transmitter entry of a pilot slot; the multiplayer entries (info, chat, tags) of slot 0.
qzguiitem* GetTransmitterEntry(int32_t slot);
qzguiitem* GetMultiplayerEntry(int32_t index);

// Opens or closes a pilot's windows by its record and sets their check marks; nothing for a slot above 1 or
// without pilot. Multiplayer info and chat are left as they are.
void ShowPlayerWindows(int32_t slot);
// Closes the open windows of a slot's eight menu entries as their toggles would (shown flag and check mark
// cleared); multiplayer info, chat and console are left as they are. Nothing for a slot above 1 or before
// CreateWindows.
void ClosePlayerWindows(int32_t slot);
// Sound button, stick mode, tags mark, units and multiplayer entries of both pilots' windows, then their places
// into the pilots' records.
void RefreshPlayerWindows();
// Between the windows' relative rectangles and the pilot's record (nine windows; chat and console are not kept).
void StorePlayerWindowPositions(int32_t slot);
void RestorePlayerWindowPositions(int32_t slot);

// The toggles, run as simulator commands with the pilot: the shown flag flips, the window opens or closes, the
// check mark follows. Null pilots and pilots in no slot do nothing.
void ToggleFlightInfoWindow(qzsimplayer* player);
void ToggleModelViewWindow(qzsimplayer* player);
void ToggleCompassWindow(qzsimplayer* player);
void ToggleVarioWindow(qzsimplayer* player);
// Refused while about to open for a joystick (layout 1) or keyboard and mouse (3); a layout above 3 becomes 0.
void ToggleTransmitterWindow(qzsimplayer* player);
void ToggleModelFunctionsWindow(qzsimplayer* player);
void ToggleSpeedWindow(qzsimplayer* player);
void ToggleRadarWindow(qzsimplayer* player);
void ToggleConsoleWindow(qzsimplayer* player);
void ToggleMultiplayerInfoWindow(qzsimplayer* player);
void ToggleChatWindow(qzsimplayer* player);
void TogglePlayerTags(qzsimplayer* player);
// Closes the chat window and clears its mark; the shown flag stays.
void CloseChatWindow(qzsimplayer* player);

// Post the toggle for the pilot in slot 0 or 1 into the simulator's command queue; false (nothing posted) when
// the arena is full or the slot has no pilot.
bool PostToggleRadarWindow(int32_t slot);
bool PostToggleConsoleWindow(int32_t slot);
bool PostToggleMultiplayerInfoWindow(int32_t slot);
bool PostToggleChatWindow(int32_t slot);
bool PostTogglePlayerTags(int32_t slot);

// The eight entries of a pilot slot's info windows, and the three multiplayer entries of slot 0, on the current
// menu bar's last menu.
void AddPlayerMenuEntries(int32_t slot);
void AddMultiplayerMenuEntries();

// The console: a message for the pilot in slot 0 or 1, always shown on slot 0's console, "Player 2: " in front
// while two pilots share the screen; colour RGBA 0..1, seconds its life time. Empty texts and a missing console do
// nothing.
void ShowConsoleMessage(const qzstring& text, const float colour[4], double seconds, int32_t player);
void ClearConsoleMessages();
// White text at (x, y) over a (0, 0, 0, 0.4) shadow at (x + 1, y - 1), into the font's glyph batch.
void DrawShadowedText(int32_t x, int32_t y, const qzstring& text, qzrenderer_font& font);
// Draws the font's glyph batch in the GUI's draw state on the GUI's render context, then empties it.
void DrawGlyphBatch(qzrenderer_font& font);
// White text with a dark outline one pixel all round: readable over a bright sky without a window behind it.
void DrawOutlinedText(int32_t x, int32_t y, const qzstring& text, qzrenderer_font& font);

// The program's factories and hooks into the simulator GUI and the menu bar.
void InstallProgramHooks();
} // namespace qzsimview
