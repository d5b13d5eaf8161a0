#pragma once
#include "gui/base/qzguiwindow.h"
#include "sim/net/simnet.h"

#include <cstdint>

class qzguicheckbox;
class qzguieditbox;
class qzguilistbox;
template <class T> class qzguivaluebox;
template <class T> class qzguivalueupdownbox;

// The in-flight window that hosts a session: its name, the user's name, the players allowed, the port, the
// connection speed, a password and voice chat. OK posts the host command on the simulator's command queue, so
// the session starts on the simulator's thread. Built once with the simulator GUI; render thread.
class qzwindowmultiplayerhost : public qzguiwindow
{
public:
    qzwindowmultiplayerhost();

    std::string_view GetTypeName() const override { return "qzwindowmultiplayerhost"; }

    // The simulator GUI's hook: the window, not yet on the screen.
    static qzguiwindow* Create();

    // Fills the fields from pilot 1's name and the settings, then shows the window.
    void Open() override;
    void OnOK() override;
    void OnCancel() override;
    // OK's action: the parameters from the fields, posted as the host command.
    void OnHost();
    simnet_sessionparams ReadParams() const;

    qzguieditbox* GetSessionNameField() const { return m_SessionName; }

    qzguieditbox* GetPlayerNameField() const { return m_PlayerName; }

    qzguivalueupdownbox<int32_t>* GetPlayersField() const { return m_Players; }

    qzguivaluebox<int32_t>* GetPortField() const { return m_Port; }

    qzguilistbox* GetSpeedList() const { return m_Speed; }

    qzguieditbox* GetPasswordField() const { return m_Password; }

    qzguicheckbox* GetVoiceCheck() const { return m_Voice; }

private:
    qzguieditbox* m_SessionName = nullptr; // children
    qzguieditbox* m_PlayerName = nullptr;
    qzguivalueupdownbox<int32_t>* m_Players = nullptr;
    qzguivaluebox<int32_t>* m_Port = nullptr;
    qzguilistbox* m_Speed = nullptr; // "LAN", then "Internet"
    qzguieditbox* m_Password = nullptr;
    qzguicheckbox* m_Voice = nullptr;
};

// The list box's chosen entry (-1: none) and choosing one (the box shows its text); shared by both windows.
int32_t qzwindowmultiplayer_GetChoice(const qzguilistbox& box);
void qzwindowmultiplayer_Choose(qzguilistbox& box, int32_t index);
// A text from the network as a window shows it: control characters as '?', and a '#' that would start one of the
// GUI's colour marks as '?'.
qzstring qzwindowmultiplayer_ShownText(const qzstring& text);
// The player name a window starts with: pilot 1's network name, "Pilotino" when it has none.
qzstring qzwindowmultiplayer_DefaultPlayerName();
