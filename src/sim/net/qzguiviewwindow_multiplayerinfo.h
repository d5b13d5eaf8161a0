#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzguiviewwindow.h"

#include <cstdint>
#include <optional>

class qzguicheckbox;
class qzguiframe;
class qzguipicture;
class qzguiradiogroup;
class qzguitable;
class qzguitext;
class qzpaint;
class qzsysnet_player;
template <class T> class qzguislider;

// The pilot's panel for a session: one table row per player (the pilot first, then the other players in join
// order) with the model's preview and a talk icon, name and model, a voice volume, a show box, a look-at button
// and distance, altitude and speed; below it the voice controls and the chat and tag switches. Every control acts
// through a command for the next frame, except the show boxes, which set their player's shown flag at once. Each
// pilot slot has one; owned by the GUI root; render thread only.
class qzguiviewwindow_multiplayerinfo : public qzguiviewwindow
{
public:
    static constexpr int32_t kColumns = 8;
    static constexpr int32_t kPlayerRows = 16;             // the own row and 15 other players
    static constexpr int32_t kMaxOthers = kPlayerRows - 1; // more are not listed
    static constexpr uint64_t kNameUnits = 31;             // names and model names as the session sends them
    static constexpr double kSliderTolerance = 0.1;        // voice sliders follow the voice chat beyond this
    static constexpr int32_t kPictureSize = 32;            // pixels

    explicit qzguiviewwindow_multiplayerinfo(qzsimplayer* player);
    ~qzguiviewwindow_multiplayerinfo() override;

    // The microphone's push-to-talk from the "Mic on" box goes to the voice chat, then the plain opening.
    void Open() override;
    // A height change keeps the window's far edge where it was: rows come and go at one side.
    void SetSize(int width, int height) override;
    // A control changed: its command is posted (only while the window is shown).
    void OnChildEvent(qzguiobject* sender) override;

    // Names, models and pictures of the rows from the session's player list; which rows show.
    void RefreshPlayerRows();
    // Distance, altitude and speed of every row and the talk icons; a voice connection without a microphone
    // unchecks "Mic on" and says so under it.
    void UpdateValues();
    // Column captions with the user's units, the switches and the voice sliders from the pilot's state.
    void UpdateTexts();

    // Table rows shown for a number of other players: the header, the own row and the listed others.
    static int32_t VisibleRows(int64_t otherPlayers);
    // The look-at index a selected button stands for (button 0 is the own row: -1); none when nothing is selected.
    static std::optional<int32_t> LookAtIndex(int32_t selectedButton);
    // Whether a voice slider is set back to the voice chat's value.
    static bool SliderFollows(double sliderValue, double voiceValue);
    // A name from the network as a row shows it: cut to 31 units, control characters as '?'.
    static qzstring RowText(const qzstring& text);

    // The factory of the info-window set's multiplayer kind, and its registration with the set's hooks.
    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);
    static void Install();

    qzguitable* GetTable() const { return m_Table; }

    qzguitext* GetNameText(int32_t row) const { return m_Rows[row].name; }

    qzguitext* GetModelText(int32_t row) const { return m_Rows[row].model; }

    qzguitext* GetValueText(int32_t row, int32_t column) const { return m_Rows[row].values[column]; }

    qzguitext* GetCaption(int32_t column) const { return m_Captions[column]; }

    qzguicheckbox* GetShowBox(int32_t row) const { return m_Rows[row].show; }

    qzguislider<double>* GetVolumeSlider(int32_t row) const { return m_Rows[row].volume; }

    qzguipicture* GetTalkIcon(int32_t row) const { return m_Rows[row].talk; }

    qzguiradiogroup* GetLookAt() const { return m_LookAt; }

    qzguislider<double>* GetListenVolume() const { return m_ListenVolume; }

    qzguislider<double>* GetMicSensitivity() const { return m_MicSensitivity; }

    qzguicheckbox* GetMicOn() const { return m_MicOn; }

    qzguitext* GetMicMissingText() const { return m_MicMissingText; }

    qzguicheckbox* GetShowChat() const { return m_ShowChat; }

    qzguicheckbox* GetShowTags() const { return m_ShowTags; }

    qzguiframe* GetVoicePanel() const { return m_VoicePanel; }

    int64_t GetOtherPlayerCount() const { return m_Others; }

    bool IsRowShown(int32_t row) const; // table row: 0 the header, 1 the own row

private:
    struct player_row
    {
        qzguipicture* picture = nullptr;
        qzguipicture* talk = nullptr;
        qzguitext* name = nullptr;
        qzguitext* model = nullptr;
        qzguislider<double>* volume = nullptr;
        qzguicheckbox* show = nullptr;
        qzguitext* values[3] = {};
        int32_t player_id = -1; // the session's player shown in the row; -1 for the own row and empty rows
    };

    void BuildTable();
    void BuildPanels();
    void TintRow(player_row& row, const float (&colour)[4]);
    void WriteValues(player_row& row, const qzvector3d& offset, double altitude, const qzvector3d& velocity);
    const qzsysnet_player* RowPlayer(int32_t row) const;
    void LogRows() const;
    void UpdateMicrophone();

    player_row m_Rows[kPlayerRows];
    qzguitext* m_Captions[3] = {};
    qzguiframe* m_TableFrame = nullptr;
    qzguitable* m_Table = nullptr;
    qzguiradiogroup* m_LookAt = nullptr;
    qzguiframe* m_VoicePanel = nullptr;
    qzguiframe* m_OptionsPanel = nullptr;
    qzguislider<double>* m_ListenVolume = nullptr;
    qzguislider<double>* m_MicSensitivity = nullptr;
    qzguicheckbox* m_MicOn = nullptr;
    qzguitext* m_MicMissingText = nullptr; // shown while the voice connection has no microphone
    qzguicheckbox* m_ShowChat = nullptr;
    qzguicheckbox* m_ShowTags = nullptr;
    int64_t m_Others = 0;
    bool m_VoiceShown = true;
    bool m_MicMissing = false;
};
