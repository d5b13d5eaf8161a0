/*
 * Collects the parameters of a hosted session in a form and hands them to the simulator's command
 * queue. The constructor builds the fields, Open reloads most of them from the settings before the
 * window shows, and ReadParams turns them into one simnet_sessionparams, which OnHost copies into
 * the posted command. Speed and password are not reloaded, so Open leaves them as they stand. The
 * free functions for list choice, text masking and the default player name serve the join window
 * as well, so a change to them affects both.
 */
#include "sim/net/qzwindowmultiplayerhost.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

namespace
{
// The join window registers its port and speed labels under this same context string and the same
// keys, so a rename here has to be made there too.
constexpr char kHostTextContext[] = "qzwindowmultiplayerhost";

qzlocalizedtext s_HostTitle(__FILE__, kHostTextContext, "HostTitle", u"Set up Host for Multiplayer");
qzlocalizedtext s_HostSessionNameText(__FILE__, kHostTextContext, "SessionNameText", u"Multiplayer Session ID: ");
qzlocalizedtext s_HostPlayerNameText(__FILE__, kHostTextContext, "HostPlayerNameText", u"Your player name: ");
qzlocalizedtext s_HostMaxPlayersText(__FILE__, kHostTextContext, "MaxPlayersText", u"Max. Number of Players: ");
qzlocalizedtext s_HostPortNumberText(__FILE__, kHostTextContext, "PortNumberText", u"Port Number: ");
qzlocalizedtext s_HostNoteText(
    __FILE__, kHostTextContext, "HostNoteText",
    u"Here you can create a network session. Please enter a name for this session. You may restrict the number of "
    u"players in this session if your connection is slow or if you only want a certain amount of players.\n\nNOTE: "
    u"You can specify an alternative Port number for this session. If you are unsure what this value means, leave "
    u"it to the default value.");
qzlocalizedtext s_HostNetworkSpeedText(__FILE__, kHostTextContext, "NetworkSpeedText", u"Connection Speed: ");
qzlocalizedtext s_HostDSLSpeedText(__FILE__, kHostTextContext, "DSLSpeedText", u"Internet");
qzlocalizedtext s_HostLANSpeedText(__FILE__, kHostTextContext, "LANSpeedText", u"LAN");
qzlocalizedtext s_HostPasswordText(__FILE__, kHostTextContext, "NetworkHostPasswordText", u"Password (optional): ");
qzlocalizedtext s_HostAllowVoiceChat(__FILE__, kHostTextContext, "NetworkHostAllowVoiceChat", u"Voicechat: ");
// Registered for the translations; the voice port is always the game port plus one.
qzlocalizedtext s_HostVoiceChatPort(__FILE__, kHostTextContext, "NetworkHostVoiceChatPort", u"Voicechat Port: ");

constexpr int32_t kHostWindowWidth = 560; // pixels
constexpr int32_t kHostFieldWidth = 260;

qzguitext* HostLabel(const qzstring& text)
{
    return new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

qzguieditbox* HostEditBox(int64_t characters)
{
    auto* box = new qzguieditbox(0, true, 1, characters);
    box->SetNaturalSize(kHostFieldWidth, box->GetNaturalHeight());
    return box;
}
} // namespace

// The anchor alone is not enough: it can point at an entry that is no longer in the selection,
// which counts as no choice. Callers compare the result with 0 for LAN, so -1 reads as not LAN.
int32_t qzwindowmultiplayer_GetChoice(const qzguilistbox& box)
{
    const qzguiselectablegroup* group = box.GetList()->GetGroup();
    return group->GetAnchor() != nullptr && group->IsInSelection(group->GetAnchor()) ? group->GetAnchorIndex() : -1;
}

// An index outside the list, or the one already chosen, changes nothing. With two entries, 0 and 1
// are accepted while -1 and 2 return at once.
void qzwindowmultiplayer_Choose(qzguilistbox& box, int32_t index)
{
    const auto& members = box.GetList()->GetGroup()->GetMembers();
    if (index < 0 || uint64_t(index) >= members.count || qzwindowmultiplayer_GetChoice(box) == index)
    {
        return;
    }
    qzguiselectorframe* entry = members[uint64_t(index)];
    box.GetList()->GetGroup()->Select(entry);
    // The box's own text is set apart from the selection; an entry without a text item leaves the
    // shown text as it was.
    if (qzguiitem* text = entry->FindTextItem())
    {
        box.SetText(text->GetText());
    }
}

// Replaces unit for unit, so the length stays the same. "a#rb" becomes "a?rb", "#5" stays as it
// is, and in "##r" only the second '#' is replaced, because the first is followed by another '#'.
qzstring qzwindowmultiplayer_ShownText(const qzstring& text)
{
    qzstring shown = text;
    for (uint64_t i = 0; i < shown.GetLength(); ++i)
    {
        const char16_t unit = shown[i];
        // The last unit has no follower; 0 stands in for it, which keeps the index inside the text
        // and matches none of the mark letters.
        const char16_t next = i + 1 < shown.GetLength() ? shown[i + 1] : u'\0';
        // Units 127 to 159 are DEL and the second block of control characters. Tabs and line
        // breaks lie below 32, so a text of several lines comes out as one line with '?' at the
        // breaks.
        if (unit < 32 || (unit >= 127 && unit < 160) ||
            (unit == u'#' && (next == u'r' || next == u'g' || next == u'b' || next == u'!')))
        {
            shown[i] = u'?';
        }
    }
    return shown;
}

// Slot 0 may hold no player, so the pointer is tested before its configuration is read; both cases
// end in the same fallback name.
qzstring qzwindowmultiplayer_DefaultPlayerName()
{
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    if (pilot == nullptr || pilot->GetConfig().network_name.IsEmpty())
    {
        return qzstring("Pilotino");
    }
    return pilot->GetConfig().network_name;
}

qzwindowmultiplayerhost::qzwindowmultiplayerhost()
    : qzguiwindow(0)
{
    SetTitle(s_HostTitle.GetText());
    AddCloseButton();
    SetNaturalSize(kHostWindowWidth, 100);

    auto* buttons = new qzguiokcancelframe;
    qzguiobject_Connect(buttons, 46, this, 46);
    qzguiobject_Connect(buttons, 47, this, 47);
    AddChild(buttons, 6, {}, 1);

    // Two columns by seven rows: the loop below adds a label and then its control for each of the
    // seven entries, 14 children in all. A new field needs a new entry and a larger row count.
    auto* table = new qzguitable(2, 7, 0, 0, 1);
    const qzguimargin cell{8, 8, 2, 2};
    m_SessionName = HostEditBox(48);
    m_PlayerName = HostEditBox(16);
    // Holds only until Open puts the pilot's name in its place.
    m_PlayerName->SetText(qzstring("Wendrik"));
    m_Players = new qzguivalueupdownbox<int32_t>();
    // The upper limit of 16 equals the rows of the player panel, the own one and 15 others. The
    // range is set before FitWidestValue, because its limits decide which value is widest.
    m_Players->GetEditor()->SetRange(2, 16, 1, 1, 0, true);
    m_Players->FitWidestValue();
    m_Port = new qzguivaluebox<int32_t>();
    // Starts above the well-known ports 0 to 1023 and ends at the largest port number there is.
    m_Port->GetEditor()->SetRange(1024, 65535, 1, 1, 0, true);
    m_Port->FitWidestValue();
    m_Speed = new qzguilistbox;
    // The order of the two items carries meaning: ReadParams takes index 0 as LAN, and the
    // preselected index 1 is Internet.
    m_Speed->AddItem(s_HostLANSpeedText.GetText());
    m_Speed->AddItem(s_HostDSLSpeedText.GetText());
    m_Speed->SetNaturalSize(m_Speed->WidthToShow(s_HostDSLSpeedText.GetText()) + 8, m_Speed->GetNaturalHeight());
    qzwindowmultiplayer_Choose(*m_Speed, 1);
    m_Password = HostEditBox(8);
    m_Voice = new qzguicheckbox(qzstring());
    const std::pair<const qzlocalizedtext*, qzguiitem*> rows[] = {
        {&s_HostSessionNameText, m_SessionName}, {&s_HostPlayerNameText, m_PlayerName},
        {&s_HostMaxPlayersText, m_Players},      {&s_HostPortNumberText, m_Port},
        {&s_HostNetworkSpeedText, m_Speed},      {&s_HostPasswordText, m_Password},
        {&s_HostAllowVoiceChat, m_Voice},
    };
    for (const auto& [label, control] : rows)
    {
        table->AddChild(HostLabel(label->GetText()), 4, cell, 1);
        table->AddChild(control, 4, cell, 1);
    }
    AddChild(table, 7, qzguimargin(8), 1);

    qzguitext* note = qzguitext::ConstructLabel(s_HostNoteText.GetText(), 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0);
    // The note is held to 528 pixels, the window's 560 less 32, both as natural and as maximum
    // width; only its height is left free.
    note->SetNaturalSize(kHostWindowWidth - 32, note->GetNaturalHeight());
    note->SetMaxSize(kHostWindowWidth - 32, qzguiitem::kMaxSize);
    AddChild(note, 7, qzguimargin(8), 1);
}

qzguiwindow* qzwindowmultiplayerhost::Create()
{
    return new qzwindowmultiplayerhost();
}

// The fields are filled before the base class shows the window, so edits to them from an earlier,
// cancelled visit are replaced by the stored values.
void qzwindowmultiplayerhost::Open()
{
    const qzsettings_simulator& settings = qzsim::GetSettings();
    m_PlayerName->SetText(qzwindowmultiplayer_DefaultPlayerName());
    m_SessionName->SetText(settings.network_myserver_session_name.IsEmpty() ? qzstring("rcsim Multiplayer Session")
                                                                            : settings.network_myserver_session_name);
    m_Port->GetEditor()->SetValue(int32_t(settings.network_server_ip_port));
    m_Players->GetEditor()->SetValue(int32_t(settings.network_myserver_max_players));
    m_Voice->SetChecked(settings.network_myserver_vc_enabled);
    qzguiwindow::Open();
}

// The fields are read before the window closes. Closing does not wait for the session: the command
// has only been queued by then, and its outcome is not known here.
void qzwindowmultiplayerhost::OnOK()
{
    OnHost();
    Close();
}

void qzwindowmultiplayerhost::OnCancel()
{
    Close();
}

simnet_sessionparams qzwindowmultiplayerhost::ReadParams() const
{
    // Text still being typed in the two number editors is applied first; otherwise GetValue could
    // return the number from before the edit. This changes the editors although the method is
    // const.
    m_Port->GetEditor()->ApplyText();
    m_Players->GetEditor()->ApplyText();
    simnet_sessionparams params;
    params.session_name = m_SessionName->GetText();
    params.max_players = m_Players->GetEditor()->GetValue();
    params.player_name = m_PlayerName->GetText();
    params.port = m_Port->GetEditor()->GetValue();
    // With no entry chosen the index is -1, and the session counts as an Internet one.
    params.lan = qzwindowmultiplayer_GetChoice(*m_Speed) == 0;
    params.voice_chat = m_Voice->IsChecked();
    params.password = m_Password->GetText();
    return params;
}

void qzwindowmultiplayerhost::OnHost()
{
    const simnet_sessionparams params = ReadParams();
    // The parameters are captured by value: the command runs later, when this local is gone and
    // the fields may hold something else.
    qzsim::GetCommandQueue().PostFunction([params] { simnet_HostSession(params); });
}
