/*
 * Builds the Simulation and Sound pages of a settings dialog and carries their widget changes to
 * the user settings in module_config, the current simulator settings and the running sound and
 * music objects. The constructor creates the widgets once; Open then copies the current simulator
 * settings into m_Backup and loads the widgets from it. After that OnChildEvent handles one
 * changed widget at a time, until OnOK collects the widgets into a new record and saves it or
 * OnCancel assigns the backup. Two flags steer this flow: m_Filling mutes the handler while code
 * sets the widgets, and m_PlaylistDirty marks a track selection not yet handed over.
 */
#include "sim/gui/qzwindowgeneralsettings.h"

#include "core/strings/qzlocalizedtext.h"
#include "file/qzmusic.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_music.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "system/qzsyssound.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr char kGeneralSettingsTextContext[] = "qzwindowgeneralsettings";
constexpr char kGeneralSettingsTextSource[] = __FILE__;

qzlocalizedtext s_GeneralSettingsTitle(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "GeneralSettingsText",
                                       u"Settings");
// The constructor pairs entry i with m_Pages[i], so the order must stay that of the page enum.
qzlocalizedtext s_TextTabs[4] = {
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Simulation"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Conditions"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Wind"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Sound"},
};
qzlocalizedtext s_TextParameters(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none",
                                 u"Simulation Parameters");
// Indexed by row number in BuildSimulationPage, so the order must match the rows and sliders
// arrays there.
qzlocalizedtext s_TextRows[qzwindowgeneralsettings::kSimulationRows] = {
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Simulation Speed"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Auto Restart After Crash"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Transmitter Reliability"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Glider-Tow Rope Length"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Winch Start Drag-Speed"},
};
qzlocalizedtext s_TextSlow(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"slow");
qzlocalizedtext s_TextFast(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"fast");
qzlocalizedtext s_TextShort(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"short");
qzlocalizedtext s_TextLong(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"long");
qzlocalizedtext s_TextAdjustVolumes(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Adjust Volumes");
qzlocalizedtext s_TextSoundOn(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "SoundOnOffText",
                              u"Enable Sound");
qzlocalizedtext s_TextSoundVolume(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Sound volume");
qzlocalizedtext s_TextExtrasVolume(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "ExtrasVolumeText",
                                   u"Extras Volume");
qzlocalizedtext s_TextVarioVolume(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "VarioVolumeText",
                                  u"Vario Volume");
qzlocalizedtext s_TextMusicVolume(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Music volume");
qzlocalizedtext s_TextOff(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Off");
qzlocalizedtext s_TextMax(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Max");
qzlocalizedtext s_TextSelectMusic(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Select Music");
qzlocalizedtext s_TextRestartMusic(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none",
                                   u"Restart Music Track after model reposition or crash");
qzlocalizedtext s_TextAvailableTracks(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none",
                                      u"Available Tracks");
qzlocalizedtext s_TextTrackHint(kGeneralSettingsTextSource, kGeneralSettingsTextContext, "TrackSelectText",
                                u"(Select multiple Tracks by Ctrl-click)");
// The index is also the play mode stored in music_play_mode: 0 off, 1 loop, 2 random. Reordering
// the texts would change what a stored number means to the user.
qzlocalizedtext s_TextPlayModes[3] = {
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Music off"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Loop"},
    {kGeneralSettingsTextSource, kGeneralSettingsTextContext, "none", u"Random"},
};

constexpr int32_t kWindowWidth = 928;  // pixels
constexpr int32_t kSliderLength = 200; // pixels of bar
constexpr int32_t kValueBoxWidth = 80;
// The crash delay's right end means "never restart", stored as a delay no flight reaches.
constexpr double kNeverRestart = 100000000.0; // s
constexpr double kNeverRestartFrom = 99.5;    // slider value

// One row of the Simulation page.
struct simulation_row
{
    double minimum, maximum, smallStep, bigStep;
    int32_t decimals;
    // Goes to the slider's constructor; only the speed row asks for a logarithmic scale.
    int32_t scaleMode;
    int32_t unitKind; // a quantity of the unit tables, or -1 for a fixed unit text
    // Read only when unitKind is negative, so rows with a unit kind leave it empty.
    const char* unitText;
    // Shown only until Open loads the real settings into the slider.
    double initial;
    // Null makes the slider's ends read 0% and 100%. When low is set, high is dereferenced without
    // a test of its own, so set both or neither.
    const qzlocalizedtext* low;
    const qzlocalizedtext* high;
};

// The colon is added here so that the translated texts stay free of it. Callers pass the new label
// straight to a container's AddChild.
qzguitext* SettingsLabel(const qzstring& text, bool colon)
{
    return new qzguitext(colon ? text.ConcatChar(u':') : text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

// Leaves the slider's value unset and the slider unconnected: the caller connects event 36, and
// the value arrives when the window is filled.
qzguislider<float>* VolumeSlider()
{
    auto* slider = new qzguislider<float>(0);
    slider->GetValueEditor()->SetRange(0.0f, 1.0f, 0.0f, 0.0f);
    slider->SetTexts(s_TextOff.GetText(), s_TextMax.GetText());
    slider->SetBarNaturalSize(kSliderLength, slider->GetSlideBar()->GetNaturalHeight());
    return slider;
}

// Dereferences the slider at once, so it may be used only after the page that creates the slider
// has been built.
template <class T> T ValueOf(const qzguislider<T>* slider)
{
    return slider->GetValueEditor()->GetValue();
}
} // namespace

// Creates the whole widget tree with placeholder values; nothing is read from the settings record
// here, since Open does that each time. The GUI slots must be reachable already, because two of
// the tabs are registered in them at the end.
qzwindowgeneralsettings::qzwindowgeneralsettings(module_config* settings)
    : qzguiwindow(0)
    , m_Settings(settings)
{
    // Widgets set while they are built raise changes the handler must not act on yet.
    m_Filling = true;
    SetTitle(s_GeneralSettingsTitle.GetText());
    AddCloseButton();
    SetModal(true);
    SetNaturalSize(kWindowWidth, 100);
    SetSizing(0, 4);
    if (qzguiframe* content = GetContentFrame())
    {
        content->SetSizing(content->GetSizing(0), 4);
    }

    m_Buttons = new qzguiokcancelframe;
    qzguiobject_Connect(m_Buttons, 46, this, 46);
    qzguiobject_Connect(m_Buttons, 47, this, 47);
    AddChild(m_Buttons, 6, {}, 1);

    m_Tabs = new qzguitabframe(1);
    m_Tabs->SetSizing(2, 3);
    AddChild(m_Tabs, 2, {8, 8, 8, 0}, 1);
    // The window ignores the tab frame's own change; it only keeps the event from climbing further.
    qzguiobject_ConnectWith(m_Tabs, 36, this, 36, m_Tabs);

    // The page frames must exist before the builders run, because those add their boxes to
    // m_Pages.
    for (int32_t i = 0; i < 4; ++i)
    {
        m_Pages[i] = new qzguiframe;
        m_Pages[i]->SetSizing(2, 4);
    }
    BuildSimulationPage();
    BuildConditionsPage();
    BuildWindPage();
    BuildSoundPage();
    for (int32_t i = 0; i < 4; ++i)
    {
        // The page count before AddTab is the index the new tab is about to get. With an empty tab
        // frame this yields 0, 1, 2, 3; taking it after AddTab would be one too high.
        m_PageIndex[i] = static_cast<int32_t>(m_Tabs->GetPages().count);
        m_Tabs->AddTab(s_TextTabs[i].GetText(), m_Pages[i], {});
    }
    // Makes the dialog start on its first page if adding the tabs left another one current.
    if (m_Tabs->GetCurrentIndex() != 0 && !m_Tabs->GetTabs().IsEmpty())
    {
        m_Tabs->OnChildEvent(m_Tabs->GetTabs()[0]);
    }

    // A multiplayer session locks the simulation parameters; the wind follows the conditions switches.
    qzsimgui::slots& slots = qzsimgui::GetSlots();
    slots.session_locked.PushBack(m_Tabs->GetTabs()[static_cast<uint64_t>(m_PageIndex[kSimulationPage])]);
    slots.conditions.PushBack(m_Tabs->GetTabs()[static_cast<uint64_t>(m_PageIndex[kWindPage])]);

    m_Filling = false;
    // Starts dirty, so that the first change of music volume or play mode hands over the selection
    // even if no track was clicked.
    m_PlaylistDirty = true;
}

qzwindowgeneralsettings::~qzwindowgeneralsettings() = default;

// Builds one table row per simulation parameter. The local arrays rows and sliders and the global
// s_TextRows are all indexed by r, so a new parameter needs an entry at the same position in each,
// a higher kSimulationRows and its own branch in StoreSimulationRow.
void qzwindowgeneralsettings::BuildSimulationPage()
{
    // clang-format off
    const simulation_row rows[kSimulationRows] = {
        {0.33, 3.0,   0.0, 0.0,  1, qzguislider<double>::kLogarithmic, -1, "",     1.0,   &s_TextSlow,  &s_TextFast},
        {1.0,  100.0, 5.0, 20.0, 0, 0,                                  -1, " sec", 3.0,   &s_TextShort, &s_TextLong},
        {0.0,  100.0, 2.0, 10.0, 0, 0,                                  -1, "%",    100.0, nullptr,      nullptr},
        {10.0, 40.0,  1.0, 10.0, 1, 0,                                  13, "",     20.0,  &s_TextShort, &s_TextLong},
        {0.5,  2.0,   0.1, 0.5,  2, 0,                                  0,  "",     1.0,   &s_TextSlow,  &s_TextFast},
    };
    // clang-format on
    qzguislider<double>** sliders[kSimulationRows] = {&m_Speed, &m_CrashDelay, &m_Reliability, &m_Rope, &m_DragSpeed};

    auto* box = new qzguiframebox(s_TextParameters.GetText());
    auto* table = new qzguitable(3, kSimulationRows, 0, 0, 1);
    table->SetSizing(4, 4);
    // Asked once, while the window is built, and used only for rows that have a unit kind.
    const int units = qzsimgui::UsesAlternateUnits() ? 1 : 0;
    for (int32_t r = 0; r < kSimulationRows; ++r)
    {
        const simulation_row& row = rows[r];
        auto* slider = new qzguislider<double>(row.scaleMode);
        slider->SetRange(row.minimum, row.maximum, row.smallStep, row.bigStep, row.decimals);
        qzguivalue<double>* editor = slider->GetValueEditor();
        // Kind 0 is a real kind, used by the drag-speed row, so the test must be >= 0 and not
        // non-zero.
        if (row.unitKind >= 0)
        {
            editor->SetUnitKind(row.unitKind);
            editor->SetUnitSystem(units);
        }
        else
        {
            editor->SetUnitText(qzstring::ConstructFromChars(16, row.unitText), 1.0);
        }
        slider->SetValue(row.initial);
        // Only the speed row gets a mark for real time. On its logarithmic scale the mark lands
        // almost in the middle, since 0.33 times 3.0 is about 1.
        if (r == 0)
        {
            slider->SetMarker(1.0, qzstring("1:1"));
        }
        if (row.low != nullptr)
        {
            slider->SetTexts(row.low->GetText(), row.high->GetText());
        }
        else
        {
            slider->SetTexts(qzstring("0%"), qzstring("100%"));
        }
        slider->SetBarNaturalSize(kSliderLength, slider->GetSlideBar()->GetNaturalHeight());
        // The last argument passes the slider itself along, which lets OnChildEvent recognise the
        // changed widget by comparing pointers with the members.
        qzguiobject_ConnectWith(slider, 36, this, 36, slider);
        *sliders[r] = slider;

        // The box is given the slider's own editor, so it can show the value without OnChildEvent
        // having to forward changes to it.
        auto* value = new qzguivaluebox<double>(editor);
        value->SetSize(kValueBoxWidth, value->GetHeight());
        SetValueBoxDisplayOnly(value);
        m_ValueBoxes[r] = value;

        // The table has three columns, and these three calls fill them in order: label, slider,
        // value.
        table->AddChild(SettingsLabel(s_TextRows[r].GetText(), true), 4, qzguimargin(8), 1);
        table->AddChild(slider, 4, qzguimargin(8), 1);
        table->AddChild(value, 4, qzguimargin(8), 1);
    }
    box->AddChild(table, 7, qzguimargin(8), 1);
    m_Pages[kSimulationPage]->AddChild(box, 7, qzguimargin(8), 1);
}

// Puts two boxes on the page, the volumes and then the music choice. The sound switch and sound
// volume belong to the user settings, the other values to the simulator settings, which is why
// they are loaded and stored by different methods.
void qzwindowgeneralsettings::BuildSoundPage()
{
    auto* volumes = new qzguiframebox(s_TextAdjustVolumes.GetText());
    // Five rows are the sound switch plus the four sliders listed below; another slider needs a
    // higher count.
    auto* table = new qzguitable(2, 5, 0, 0, 1);
    table->SetSizing(4, 4);
    const qzguimargin cell{8, 8, 2, 2};
    m_SoundOn = new qzguicheckbox(qzstring());
    qzguiobject_ConnectWith(m_SoundOn, 36, this, 36, m_SoundOn);
    table->AddChild(SettingsLabel(s_TextSoundOn.GetText(), false), 4, cell, 1);
    table->AddChild(m_SoundOn, 4, cell, 1);
    const std::pair<const qzlocalizedtext*, qzguislider<float>**> rows[] = {
        {&s_TextSoundVolume, &m_SoundVolume},
        {&s_TextExtrasVolume, &m_ExtrasVolume},
        {&s_TextVarioVolume, &m_VarioVolume},
        {&s_TextMusicVolume, &m_MusicVolume},
    };
    // Each entry holds the address of a member, so the new slider is stored through it and
    // OnChildEvent can compare against that member later.
    for (const auto& [text, slider] : rows)
    {
        *slider = VolumeSlider();
        qzguiobject_ConnectWith(*slider, 36, this, 36, *slider);
        table->AddChild(SettingsLabel(text->GetText(), true), 4, cell, 1);
        table->AddChild(*slider, 4, cell, 1);
    }
    volumes->AddChild(table, 7, qzguimargin(8), 1);
    m_Pages[kSoundPage]->AddChild(volumes, 7, qzguimargin(8), 1);

    auto* music = new qzguiframebox(s_TextSelectMusic.GetText());
    m_RestartMusic = new qzguicheckbox(s_TextRestartMusic.GetText());
    qzguiobject_ConnectWith(m_RestartMusic, 36, this, 36, m_RestartMusic);
    music->AddChild(m_RestartMusic, 14, {}, 1);

    auto* white = new qzguiwhitebox;
    white->SetSizing(1, 0);
    // Five tracks' height: with more the list scrolls, and the window still fits a 720-pixel screen under the
    // menu bar.
    white->SetNaturalSize(500, 112);
    white->SetSize(500, 112);
    m_Tracks = new qzguiselectorlist(0, 2, 0);
    qzguiobject_ConnectWith(m_Tracks, 36, this, 36, m_Tracks);
    white->AddChild(m_Tracks, 12, qzguimargin(2), 1);
    white->EnableScrollBarY();
    music->AddChild(white, 14, {}, 1);
    music->AddChild(SettingsLabel(s_TextAvailableTracks.GetText(), true), 14, {}, 1);
    music->AddChild(SettingsLabel(s_TextTrackHint.GetText(), false), 14, {}, 1);

    m_PlayMode = new qzguiradiogroup(3, 0);
    // The group itself is not placed in a layout: it is attached to the window, while its three
    // buttons are added to the music box one by one.
    AttachChild(m_PlayMode);
    qzguiobject_ConnectWith(m_PlayMode, 36, this, 36, m_PlayMode);
    for (int i = 0; i < 3; ++i)
    {
        qzguiradiobutton* button = m_PlayMode->GetButton(i);
        button->SetText(s_TextPlayModes[i].GetText());
        // A pixel more above and below: the label's line is taller than the button it is centred on, and the
        // button's outer edge clips it.
        music->AddChild(button, 4, {0, 0, 1, 1}, 1);
    }
    m_Pages[kSoundPage]->AddChild(music, 7, qzguimargin(8), 1);
}

void qzwindowgeneralsettings::Open()
{
    // Every opening logs its layout again under the test switch.
    std::fill(std::begin(m_LoggedLayout), std::end(m_LoggedLayout), 0);
    // The backup comes first because the widgets are filled from it, and because OnCancel must
    // return to the state before any change made in this opening.
    m_Backup.Assign(qzsim::GetSettings());
    FillFromSettings(m_Backup);
    qzguiwindow::Open();
}

void qzwindowgeneralsettings::OpenAtTab(int32_t index)
{
    // An index past the last tab is ignored too: with four tabs, 4 returns here without opening
    // the window.
    if (index < 0 || static_cast<uint64_t>(index) >= m_Tabs->GetTabs().count)
    {
        return;
    }
    qzguitab* tab = m_Tabs->GetTabs()[static_cast<uint64_t>(index)];
    // The session lock registered in the constructor is one reason a tab may be disabled; the
    // window then does not open at all, not even on another page.
    if (tab->GetState() == qzguiitem::kDisabled)
    {
        return;
    }
    if (m_Tabs->GetCurrentIndex() != index)
    {
        m_Tabs->OnChildEvent(tab);
    }
    Open();
}

// Lists the songs in playlist order and selects those whose names stand in settings.music_list.
// Entry i must stay the label of song i, because CollectSelectedTracks maps positions back to
// names. A stored name that no song has selects nothing, and so drops out of the list at the next
// OK.
void qzwindowgeneralsettings::FillTrackList(const qzsettings_simulator& settings)
{
    m_Tracks->Clear();
    const qzlist<qzstring>& songs = qzsim::GetMusicPlaylist();
    for (uint64_t i = 0; i < songs.GetCount(); ++i)
    {
        m_Tracks->AddChild(SettingsLabel(songs[i], false), 4, {}, 1);
    }
    qzguiselectablegroup* group = m_Tracks->GetGroup();
    group->ClearSelection();
    const qzlist<qzguiselectorframe*, 8>& entries = group->GetMembers();
    for (uint64_t i = 0; i < songs.GetCount() && i < entries.count; ++i)
    {
        for (uint64_t k = 0; k < settings.music_list.GetCount(); ++k)
        {
            if (settings.music_list[k] == songs[i])
            {
                group->AddToSelection(entries[i]);
                // One match is enough; a name stored twice would otherwise add the same entry to
                // the selection again.
                break;
            }
        }
    }
    m_Tracks->SendEvent(36, m_Tracks);
}

// Loads the values kept in the user settings. Without m_Settings the rows show a
// default-constructed qzsettings_sim and the sound volume shows 1. The record is copied inside the
// Read callback, and the widgets are set only after it.
void qzwindowgeneralsettings::FillSimulationRows()
{
    qzsettings_sim values;
    if (m_Settings != nullptr)
    {
        m_Settings->Read([&values](const qzsettings_sim& settings) { values.Assign(settings); });
    }
    m_Speed->SetValue(values.simulation_speed);
    // Brings the stored "never" delay back onto the slider: 100000000 becomes 100, the right end,
    // while 30 stays 30. The stored value is not altered by this, as filling does not trigger a
    // store.
    m_CrashDelay->SetValue(std::min(values.crash_restart_delay, 100.0));
    // Stored as a fraction but shown in percent: 0.85 becomes 85, and StoreSimulationRow
    // multiplies by 0.01 on the way back.
    m_Reliability->SetValue(values.transmitter_reliability * 100.0);
    m_Rope->SetValue(values.rope_length);
    m_DragSpeed->SetValue(values.drag_speed_ratio);
    m_SoundOn->SetChecked(values.sound_on);
    m_SoundVolume->GetValueEditor()->SetValue(m_Settings != nullptr ? static_cast<float>(m_Settings->GetSoundVolume())
                                                                    : 1.0f);
}

// Sets every widget with m_Filling raised, so that the changes this causes are not taken for the
// user's and written back. The flag is cleared unconditionally at the end, so do not call this
// from inside another filling phase that still needs it.
void qzwindowgeneralsettings::FillFromSettings(const qzsettings_simulator& settings)
{
    m_Filling = true;
    FillTrackList(settings);
    const int32_t mode = settings.music_play_mode;
    // A stored mode outside the three choices, such as 7 or -1, is shown as 0, music off.
    m_PlayMode->SetSelection(mode == 1 || mode == 2 ? mode : 0);
    m_RestartMusic->SetChecked(settings.music_restart_after_crash);
    m_MusicVolume->GetValueEditor()->SetValue(settings.music_volume);
    m_ExtrasVolume->GetValueEditor()->SetValue(settings.extras_volume);
    m_VarioVolume->GetValueEditor()->SetValue(settings.vario_volume);
    FillSimulationRows();
    FillConditions(settings);
    m_Filling = false;
}

// Appends to tracks without clearing it, so callers must pass an empty list.
void qzwindowgeneralsettings::CollectSelectedTracks(qzlist<qzstring>& tracks) const
{
    const qzlist<qzstring>& songs = qzsim::GetMusicPlaylist();
    const qzguiselectablegroup* group = m_Tracks->GetGroup();
    const qzlist<qzguiselectorframe*, 8>& entries = group->GetMembers();
    for (uint64_t i = 0; i < entries.count; ++i)
    {
        if (group->IsInSelection(entries[i]) && i < songs.GetCount())
        {
            tracks.PushBack(songs[i]);
        }
    }
}

void qzwindowgeneralsettings::SetValueBoxDisplayOnly(qzguivaluebox<double>* box)
{
    if (box == nullptr)
    {
        return;
    }
    qzguivalue<double>* editor = box->GetEditor();
    editor->SetHitMode(1);
    editor->SetEditable(false);
}

// Passes on the selection as it stands; with nothing selected the playlist set is an empty list.
void qzwindowgeneralsettings::HandOverPlaylist()
{
    m_PlaylistDirty = false;
    qzlist<qzstring> tracks;
    CollectSelectedTracks(tracks);
    qzsim::SetMusicPlaylist(tracks);
}

int32_t qzwindowgeneralsettings::SelectedPlayMode() const
{
    // Any index other than 1 or 2, including whatever the group reports for no selection, counts
    // as 0. This matches the mapping in FillFromSettings.
    const int selected = m_PlayMode->GetSelectedIndex();
    return selected == 1 || selected == 2 ? selected : 0;
}

// Writes only the field of the slider that moved, so the others keep their stored values. The last
// branch takes any pointer that is not one of the first four sliders as the drag speed; the caller
// must therefore pass one of the five, as OnChildEvent checks.
void qzwindowgeneralsettings::StoreSimulationRow(const qzguiobject* slider)
{
    if (m_Settings == nullptr)
    {
        return;
    }
    const double speed = ValueOf(m_Speed);
    const double delay = ValueOf(m_CrashDelay);
    const double reliability = ValueOf(m_Reliability);
    const double rope = ValueOf(m_Rope);
    const double drag = ValueOf(m_DragSpeed);
    // The callback captures locals by reference, so it has to run before Write returns.
    m_Settings->Write(
        [&](qzsettings_sim& settings)
        {
            if (slider == m_Speed)
            {
                settings.simulation_speed = speed;
            }
            else if (slider == m_CrashDelay)
            {
                // With the slider at 100 this stores 100000000 s; at 30 it stores 30.
                settings.crash_restart_delay = delay > kNeverRestartFrom ? kNeverRestart : delay;
            }
            else if (slider == m_Reliability)
            {
                settings.transmitter_reliability = reliability * 0.01;
            }
            else if (slider == m_Rope)
            {
                settings.rope_length = rope;
            }
            else
            {
                settings.drag_speed_ratio = drag;
            }
        });
}

// Finds the changed widget by pointer and runs at most one branch. Widgets of the Conditions and
// Wind pages are offered to OnConditionsChange once no sound or music widget has matched, and the
// simulation sliders come last.
void qzwindowgeneralsettings::OnChildEvent(qzguiobject* sender)
{
    if (m_Filling || sender == nullptr)
    {
        return;
    }
    qzsettings_simulator working;
    working.Assign(qzsim::GetSettings());
    bool assignBack = false;
    qzmusic* music = qzsim::GetMusic();
    if (sender == m_SoundVolume)
    {
        if (m_Settings != nullptr)
        {
            m_Settings->SetSoundVolume(ValueOf(m_SoundVolume));
            if (qzsyssound* sound = qzsyssound::GetCurrent())
            {
                // Takes the volume back from the settings rather than from the slider, so the
                // sound system gets the value that module_config holds.
                sound->SetMasterVolume(m_Settings->GetSoundVolume());
            }
        }
    }
    else if (sender == m_SoundOn)
    {
        if (m_Settings != nullptr)
        {
            const bool checked = m_SoundOn->IsChecked();
            bool on = checked;
            m_Settings->Write([checked](qzsettings_sim& settings) { settings.sound_on = checked; });
            // Reads the switch back after writing it, so the sound system follows the stored
            // state; on already holds the checkbox state as its starting value.
            m_Settings->Read([&on](const qzsettings_sim& settings) { on = settings.sound_on; });
            if (qzsyssound* sound = qzsyssound::GetCurrent())
            {
                if (on)
                {
                    sound->Enable();
                }
                else
                {
                    sound->Disable();
                }
            }
        }
    }
    else if (sender == m_ExtrasVolume)
    {
        working.extras_volume = ValueOf(m_ExtrasVolume);
    }
    else if (sender == m_VarioVolume)
    {
        working.vario_volume = ValueOf(m_VarioVolume);
    }
    else if (sender == m_MusicVolume)
    {
        // A pending selection goes out before the volume is set, so the player is not left with an
        // older playlist.
        if (m_PlaylistDirty)
        {
            HandOverPlaylist();
        }
        if (music != nullptr)
        {
            music->SetVolume(ValueOf(m_MusicVolume));
        }
    }
    else if (sender == m_PlayMode)
    {
        if (m_PlaylistDirty)
        {
            // The playlist has to be in place before the play mode is applied to it.
            HandOverPlaylist();
        }
        if (music != nullptr)
        {
            music->ApplyPlayMode(SelectedPlayMode());
        }
    }
    else if (sender == m_Tracks)
    {
        // A selection of exactly one track takes effect at once, while larger or empty ones wait.
        // For example, clicking one track hands it over; Ctrl-clicking a second makes the count 2
        // and only sets the flag, and the next change of play mode or music volume then hands over
        // both.
        m_PlaylistDirty = true;
        if (m_Tracks->GetGroup()->GetSelection().count == 1)
        {
            HandOverPlaylist();
            if (music != nullptr)
            {
                music->ApplyPlayMode(qzsim::GetSettings().music_play_mode);
            }
        }
    }
    else if (!OnConditionsChange(sender, working, assignBack) &&
             (sender == m_Speed || sender == m_CrashDelay || sender == m_Reliability || sender == m_Rope ||
              sender == m_DragSpeed))
    {
        StoreSimulationRow(sender);
        assignBack = true;
    }
    // OnConditionsChange receives working and assignBack by reference, so it can edit the copy and
    // have it taken over here.
    if (assignBack)
    {
        qzsim::GetSettings().Assign(working);
    }
}

void qzwindowgeneralsettings::OnOK()
{
    qzsettings_simulator next;
    // Starting from the current record keeps the fields that this dialog does not set.
    next.Assign(qzsim::GetSettings());
    // The simulation sliders need no store here, since StoreSimulationRow has already written each
    // of them when it moved.
    if (m_Settings != nullptr)
    {
        m_Settings->SetSoundVolume(ValueOf(m_SoundVolume));
        const bool checked = m_SoundOn->IsChecked();
        m_Settings->Write([checked](qzsettings_sim& settings) { settings.sound_on = checked; });
    }
    next.extras_volume = ValueOf(m_ExtrasVolume);
    next.vario_volume = ValueOf(m_VarioVolume);
    next.music_volume = ValueOf(m_MusicVolume);
    next.music_restart_after_crash = m_RestartMusic->IsChecked();
    next.music_play_mode = SelectedPlayMode();
    // CollectSelectedTracks appends, so without this the copied old names would stay in front of
    // the new selection.
    next.music_list.Clear();
    CollectSelectedTracks(next.music_list);
    CommitConditions(next);
    Close();
    // The new record becomes current before the files are written, so that they hold what OK committed.
    qzsim::GetSettings().Assign(next);
    qzsim::SaveMainSettings();
}

void qzwindowgeneralsettings::OnCancel()
{
    // The backup covers the simulator settings only; values already written through m_Settings are
    // not part of it and stay as they are.
    qzsim::GetSettings().Assign(m_Backup);
    Close();
}

qzguiwindow* qzwindowgeneralsettings_Create(bool /*first*/, bool /*second*/, module_config* settings)
{
    // The caller receives the new window as a raw pointer and has to take ownership. Both flags
    // are ignored.
    return new qzwindowgeneralsettings(settings);
}

void qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::page which)
{
    // The cast gives null both for an empty slot and for a window of another type, so either case
    // does nothing.
    auto* window = dynamic_cast<qzwindowgeneralsettings*>(qzsimgui::GetSlots().general_settings_window);
    if (window != nullptr)
    {
        // GetPageIndex turns the page into its tab position; OpenAtTab may still refuse, for
        // example when that tab is disabled.
        window->OpenAtTab(window->GetPageIndex(which));
    }
}
