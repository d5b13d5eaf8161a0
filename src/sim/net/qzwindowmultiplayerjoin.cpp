/*
 * Lists the sessions the network client has found and joins one, picked from the list or typed in
 * as address and port. A periodic timer drives Poll, which posts searches and, when the client
 * flags new results, has RefreshSessionList copy them into m_Found and rebuild the table.
 * Selecting a row copies its session to m_Selected and fills the address and port fields; OnJoin
 * checks that session's scenery, then reads the target from the fields. Data shared with the
 * client is touched under its mutex, and network commands go through the simulator's command
 * queue. The automatic search state belongs to the process, not to one window.
 */
#include "sim/net/qzwindowmultiplayerjoin.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "core/threads/qzsystimer.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguienteripbox.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebox.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_startup.h"
#include "sim/gui/qzsimgui.h"
#include "sim/net/qzwindowmultiplayerhost.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_players.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzsim_scenery.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr char kJoinTextContext[] = "qzwindowmultiplayerjoin";
constexpr char kJoinHostTextContext[] = "qzwindowmultiplayerhost";

// The order matches kJoinColumnWidths and the texts FormatRow writes; moving a column means
// changing all three.
qzlocalizedtext s_JoinColumnTitles[qzwindowmultiplayerjoin::kColumns] = {
    {__FILE__, kJoinTextContext, "none", u"Session ID"}, {__FILE__, kJoinTextContext, "none", u"Scenery"},
    {__FILE__, kJoinTextContext, "none", u"Host"},       {__FILE__, kJoinTextContext, "none", u"Port"},
    {__FILE__, kJoinTextContext, "none", u"Latency"},    {__FILE__, kJoinTextContext, "none", u"Players"},
    {__FILE__, kJoinTextContext, "none", u"Passwd."},    {__FILE__, kJoinTextContext, "none", u"VoiceChat"},
};
qzlocalizedtext s_JoinTitle(__FILE__, kJoinTextContext, "JoinTitle", u"Join Host for Multiplayer");
qzlocalizedtext s_JoinConnectText(__FILE__, kJoinTextContext, "ConnectText", u"Connect");
qzlocalizedtext s_JoinSearchLocalText(__FILE__, kJoinTextContext, "SearchLocalText", u"Search Local Network");
qzlocalizedtext s_JoinSearchInternetText(__FILE__, kJoinTextContext, "SearchInternetText", u"Search Internet");
qzlocalizedtext s_JoinPlayerNameText(__FILE__, kJoinTextContext, "PlayerNameText", u"Enter a name");
qzlocalizedtext s_JoinManualIPText(__FILE__, kJoinTextContext, "ManualIPText", u"Enter IP Manually");
qzlocalizedtext s_JoinPasswordText(__FILE__, kJoinTextContext, "NetworkJoinPasswordText", u"Password: ");
qzlocalizedtext s_JoinNoPlayerYet(__FILE__, kJoinTextContext, "NoPlayerYet", u"<no player yet>");
qzlocalizedtext s_JoinNewsTitle(__FILE__, kJoinTextContext, "NewsTitle", u"Server information");
qzlocalizedtext s_JoinNewsNone(__FILE__, kJoinTextContext, "NewsNone", u"none");
qzlocalizedtext s_JoinErrorTitle(__FILE__, kJoinTextContext, "JoinErrorTitle", u"Error joining session");
qzlocalizedtext s_JoinErrorSceneryNotFound1(__FILE__, kJoinTextContext, "JoinErrorSceneryNotFound1",
                                            u"rcsim cannot join this session. Reason:\n\nThe scenery '#g");
qzlocalizedtext s_JoinErrorSceneryNotFound2(__FILE__, kJoinTextContext, "JoinErrorSceneryNotFound2",
                                            u"#!' does not exist in your rcsim installation.");
// Follows the second text only when the download address is set; %s stands for it.
qzlocalizedtext s_JoinErrorSceneryNotFoundVisit(__FILE__, kJoinTextContext, "JoinErrorSceneryNotFoundVisit",
                                                u" Please visit %s for updates and additional downloads.");
// The join window's labels are the host window's texts.
qzlocalizedtext s_JoinIPText(__FILE__, kJoinHostTextContext, "IPText", u"IP Address: ");
qzlocalizedtext s_JoinPortNumberText(__FILE__, kJoinHostTextContext, "PortNumberText", u"Port Number: ");
qzlocalizedtext s_JoinNetworkSpeedText(__FILE__, kJoinHostTextContext, "NetworkSpeedText", u"Connection Speed: ");
qzlocalizedtext s_JoinDSLSpeedText(__FILE__, kJoinHostTextContext, "DSLSpeedText", u"Internet");
qzlocalizedtext s_JoinLANSpeedText(__FILE__, kJoinHostTextContext, "LANSpeedText", u"LAN");

constexpr int kJoinColumnWidths[qzwindowmultiplayerjoin::kColumns] = {240, 240, 190, 70, 70, 70, 70, 70};
constexpr int32_t kJoinListHeight = 200;
constexpr int32_t kJoinWindowWidth = 1140; // pixels
constexpr int32_t kJoinWindowHeight = 600;
constexpr int32_t kJoinFieldWidth = 200;
constexpr qzvector4f kJoinRowColour{0.0f, 0.0f, 0.0f, 1.0f};

double JoinProgramClock()
{
    return qzsystimer::GetTime();
}

// The time source for the automatic search. SetClock can swap it, but it is never null, so Poll
// calls it without a test.
double (*s_JoinClock)() = &JoinProgramClock;
bool s_JoinSearched = false; // one automatic search has been made in this process
// When Poll last posted an automatic search, on the scale of s_JoinClock. Searches started from
// the buttons do not move it.
double s_JoinLastSearch = 0.0;

qzguitext* JoinLabel(const qzstring& text)
{
    return new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

qzguieditbox* JoinEditBox(int64_t characters)
{
    auto* box = new qzguieditbox(0, true, 1, characters);
    box->SetNaturalSize(kJoinFieldWidth, box->GetNaturalHeight());
    return box;
}

// The format must take exactly one double. A result longer than the buffer is cut at 63
// characters.
qzstring JoinNumberText(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return qzstring::ConstructFromChars(sizeof(text), text);
}

qzstring JoinIntegerText(int64_t value)
{
    char text[32];
    // The cast makes the argument fit %lld on platforms where int64_t is a plain long. The longest
    // value has 20 characters with its sign, so 32 is enough.
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return qzstring::ConstructFromChars(sizeof(text), text);
}

// The master's scenery of a session as the list and the check read it: at most 31 characters.
qzstring JoinSceneryOf(const qzsysnet_serverinfo& session)
{
    const uint8_t* field = session.master.conditions.scenery_name;
    return qzsysnet_GetText(field, 31);
}

// Both values are captured by copy, because the command runs later from the queue and must not
// depend on the window's fields at that time.
void PostJoinSearch(bool lan, int32_t port)
{
    qzsim::GetCommandQueue().PostFunction(
        [lan, port]
        {
            if (lan)
            {
                simnet_OnSearchLan(port);
            }
            else
            {
                simnet_OnSearchInternet(port);
            }
        });
}
} // namespace

qzwindowmultiplayerjoin::qzwindowmultiplayerjoin()
    : qzguiwindow(0)
{
    SetTitle(s_JoinTitle.GetText());
    AddCloseButton();

    auto* buttons = new qzguiokcancelframe;
    buttons->GetOKButton()->SetText(s_JoinConnectText.GetText());
    qzguiobject_Connect(buttons, 46, this, 46);
    qzguiobject_Connect(buttons, 47, this, 47);
    AddChild(buttons, 6, {}, 1);

    const qzlocalizedtext* titles[kColumns];
    for (int32_t i = 0; i < kColumns; ++i)
    {
        titles[i] = &s_JoinColumnTitles[i];
    }
    m_Sessions = new qzguidetailedlist(titles, kJoinColumnWidths);
    m_Sessions->EnableScrollBarY();
    // The column widths add up to 1020, which makes the list 1044 pixels wide with the extra 24.
    int32_t listWidth = 0;
    for (const int width : kJoinColumnWidths)
    {
        listWidth += width;
    }
    // 200 pixels high whatever the rows: more rows scroll.
    m_Sessions->SetNaturalSize(listWidth + 24, kJoinListHeight);
    m_Sessions->SetSizing(2, 0);
    // The list and the two search buttons all arrive at the window under the same event number, so
    // each passes itself along as the sender; OnChildEvent tells them apart by that pointer.
    qzguiobject_ConnectWith(m_Sessions, 36, this, 36, m_Sessions);
    AddChild(m_Sessions, 7, qzguimargin(8), 1);

    auto* searches = new qzguiframe;
    m_SearchLan = new qzguibutton(s_JoinSearchLocalText.GetText());
    m_SearchInternet = new qzguibutton(s_JoinSearchInternetText.GetText());
    qzguiobject_ConnectWith(m_SearchLan, 5, this, 36, m_SearchLan);
    qzguiobject_ConnectWith(m_SearchInternet, 5, this, 36, m_SearchInternet);
    searches->AddChild(m_SearchLan, 4, qzguimargin(4), 1);
    searches->AddChild(m_SearchInternet, 4, qzguimargin(4), 1);
    AddChild(searches, 7, {8, 8, 0, 0}, 1);

    auto* lower = new qzguiframe;
    auto* manual = new qzguiframebox(s_JoinManualIPText.GetText());
    auto* manualTable = new qzguitable(2, 2, 0, 0, 1);
    const qzguimargin cell{8, 8, 2, 2};
    m_Address = new qzguienteripbox;
    // A first value only; Open replaces it, the port and the player name with the stored ones.
    m_Address->SetAddress(qzstring("127.0.0.1"));
    m_Port = new qzguivaluebox<int32_t>();
    m_Port->GetEditor()->SetRange(1024, 65535, 1, 1, 0, true);
    m_Port->FitWidestValue();
    manualTable->AddChild(JoinLabel(s_JoinIPText.GetText()), 4, cell, 1);
    manualTable->AddChild(m_Address, 4, cell, 1);
    manualTable->AddChild(JoinLabel(s_JoinPortNumberText.GetText()), 4, cell, 1);
    manualTable->AddChild(m_Port, 4, cell, 1);
    manual->AddChild(manualTable, 7, qzguimargin(4), 1);
    lower->AddChild(manual, 4, qzguimargin(4), 1);

    auto* player = new qzguiframebox(s_JoinPlayerNameText.GetText());
    auto* playerTable = new qzguitable(2, 3, 0, 0, 1);
    // Name and password have the same limits as in the host window, 16 and 8 characters, so a
    // password that can be set there can also be entered here.
    m_PlayerName = JoinEditBox(16);
    m_PlayerName->SetText(qzstring("Wendrik"));
    m_Speed = new qzguilistbox;
    m_Speed->AddItem(s_JoinLANSpeedText.GetText());
    m_Speed->AddItem(s_JoinDSLSpeedText.GetText());
    m_Speed->SetNaturalSize(m_Speed->WidthToShow(s_JoinDSLSpeedText.GetText()) + 8, m_Speed->GetNaturalHeight());
    // Index 1 is Internet. As in the host window, ReadParams takes index 0 as LAN, so the items
    // must keep this order.
    qzwindowmultiplayer_Choose(*m_Speed, 1);
    m_Password = JoinEditBox(8);
    // The frame's title already asks for the name. The empty label fills the first cell of the
    // row, so that the name field lands in the column of the controls.
    playerTable->AddChild(JoinLabel(qzstring()), 4, cell, 1);
    playerTable->AddChild(m_PlayerName, 4, cell, 1);
    playerTable->AddChild(JoinLabel(s_JoinNetworkSpeedText.GetText()), 4, cell, 1);
    playerTable->AddChild(m_Speed, 4, cell, 1);
    playerTable->AddChild(JoinLabel(s_JoinPasswordText.GetText()), 4, cell, 1);
    playerTable->AddChild(m_Password, 4, cell, 1);
    player->AddChild(playerTable, 7, qzguimargin(4), 1);
    lower->AddChild(player, 4, qzguimargin(4), 1);
    AddChild(lower, 7, {4, 4, 0, 0}, 1);

    auto* news = new qzguiframebox(s_JoinNewsTitle.GetText());
    m_News = JoinLabel(s_JoinNewsNone.GetText());
    news->AddChild(m_News, 7, qzguimargin(4), 1);
    AddChild(news, 7, qzguimargin(8), 1);

    // Repeats every kPollPeriod; each tick reaches Poll through OnPeriodic.
    AddTimer(qzguitimer::kPeriodic, kPollPeriod, 37, 0.0, -1);
}

qzguiwindow* qzwindowmultiplayerjoin::Create()
{
    return new qzwindowmultiplayerjoin();
}

// Null brings back the program's own clock. The time of the last search is not converted, so a
// clock with another origin should be followed by ForgetAutomaticSearch.
void qzwindowmultiplayerjoin::SetClock(double (*clock)())
{
    s_JoinClock = clock != nullptr ? clock : &JoinProgramClock;
}

// With the flag cleared, the next Poll that finds a client posts a search at once, whatever the
// clock says.
void qzwindowmultiplayerjoin::ForgetAutomaticSearch()
{
    s_JoinSearched = false;
    s_JoinLastSearch = 0.0;
}

void qzwindowmultiplayerjoin::Open()
{
    const qzsettings_simulator& settings = qzsim::GetSettings();
    m_PlayerName->SetText(qzwindowmultiplayer_DefaultPlayerName());
    qzstring address;
    // Joins the four stored numbers with a dot before each but the first, which gives the dotted
    // form SetAddress takes.
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            address.Append(qzstring("."));
        }
        address.Append(JoinIntegerText(settings.network_server_ip_address[i]));
    }
    m_Address->SetAddress(address);
    m_Port->GetEditor()->SetValue(int32_t(settings.network_server_ip_port));
    qzsimplayer* pilot = qzsim::GetPlayer(0);
    // The client is made on demand when the window opens and reused after that.
    if (simnet_GetClient(pilot) == nullptr)
    {
        simnet_InitClient(pilot);
    }
    // Asked a second time because InitClient may not have produced a client. The window opens even
    // then, and the address can still be typed in.
    if (simnet_GetClient(pilot) != nullptr)
    {
        Poll();
    }
    qzguiwindow::Open();
}

void qzwindowmultiplayerjoin::OnOK()
{
    // The fields are read before the window closes. It also closes when OnJoin stops at a missing
    // scenery; the message then stands in a window of its own.
    OnJoin();
    Close();
}

void qzwindowmultiplayerjoin::OnCancel()
{
    Close();
}

void qzwindowmultiplayerjoin::OnPeriodic()
{
    Poll();
}

void qzwindowmultiplayerjoin::OnChildEvent(qzguiobject* sender)
{
    if (sender == m_Sessions)
    {
        SelectSession(m_Sessions->GetSelectedIndex());
    }
    else if (sender == m_SearchLan)
    {
        Search(true);
    }
    else if (sender == m_SearchInternet)
    {
        Search(false);
    }
}

// Empties the table at once and leaves the new rows to a later Poll, when the client reports
// results. m_Found keeps the old sessions until then.
void qzwindowmultiplayerjoin::Search(bool lan)
{
    // The speed choice follows the button, so a join after this search uses the matching
    // connection type unless the user changes it.
    qzwindowmultiplayer_Choose(*m_Speed, lan ? 0 : 1);
    m_Port->GetEditor()->ApplyText();
    PostJoinSearch(lan, m_Port->GetEditor()->GetValue());
    m_Sessions->ResetScrollBars();
    m_Sessions->GetTable()->Clear();
    // A count of zero also lets Poll apply kEmptySearchPeriod instead of waiting for
    // kSearchPeriod.
    m_RowCount = 0;
    m_Sessions->InvalidateLayout();
    Relayout();
}

void qzwindowmultiplayerjoin::SelectSession(int32_t row)
{
    // Table rows are added in the order of m_Found, so the row number is also the index there.
    // Negative means no selection and is ruled out before the cast to unsigned.
    if (row < 0 || uint64_t(row) >= m_Found.GetCount())
    {
        return;
    }
    // A copy, not a reference: m_Found is replaced whenever new results come in.
    m_Selected = m_Found[uint64_t(row)];
    // ReadParams takes the target from the fields and not from m_Selected, so the selection has to
    // be written into them; the user may still edit them afterwards.
    m_Address->SetAddress(qzsysnet_IpToText(m_Selected.address));
    m_Port->GetEditor()->SetValue(m_Selected.port);
}

void qzwindowmultiplayerjoin::Poll()
{
    qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
    if (client == nullptr)
    {
        return;
    }
    const double now = s_JoinClock();
    const double since = now - s_JoinLastSearch;
    // Three cases start a search: none has been made in this process, the last one is older than
    // kSearchPeriod, or the list is empty and the last one is older than kEmptySearchPeriod.
    if (!s_JoinSearched || since > kSearchPeriod || (m_RowCount == 0 && since > kEmptySearchPeriod))
    {
        s_JoinSearched = true;
        // The time is taken when the search is posted, not when it answers, so a slow or missing
        // answer does not lead to a new search on each tick.
        s_JoinLastSearch = now;
        // The automatic search is an Internet search on the central server's port; the port field
        // counts only for the two buttons.
        PostJoinSearch(false, kCentralServerPort);
    }
    bool changed = false;
    qzstring banner;
    {
        // Only the flag and the text are copied under the lock. It must be released before
        // RefreshSessionList, which locks the same mutex again: a std::mutex may not be locked
        // twice by one thread.
        std::lock_guard<std::mutex> lock(client->GetMutex());
        // The flag is only read here. RefreshSessionList clears it together with copying the
        // sessions.
        changed = client->found_sessions_changed;
        // A text of one unit or none counts as no news; the banner stays empty and the news line
        // is blanked.
        if (changed && client->server_info_text.GetLength() > 1)
        {
            banner = client->server_info_text;
        }
    }
    if (changed)
    {
        m_News->SetText(qzwindowmultiplayer_ShownText(banner));
        RefreshSessionList();
    }
}

// Replaces the list without touching the table. A later RefreshSessionList shows these sessions,
// provided the client has not flagged newer ones.
void qzwindowmultiplayerjoin::SetFoundSessions(const qzlist<qzsysnet_serverinfo>& sessions)
{
    m_Found.Assign(sessions);
}

// Writes the eight cells of a row in column order. Names that come from the network pass through
// ShownText, so they cannot break the row with control characters or colour marks.
void qzwindowmultiplayerjoin::FormatRow(const qzsysnet_serverinfo& session, const qzstring& centralText,
                                        qzstring (&texts)[kColumns])
{
    texts[0] = qzwindowmultiplayer_ShownText(session.GetName());
    // A session without players gets the placeholder instead of a scenery name; OnJoin likewise
    // skips the scenery check for it.
    texts[1] =
        session.player_count > 0 ? qzwindowmultiplayer_ShownText(JoinSceneryOf(session)) : s_JoinNoPlayerYet.GetText();
    const qzstring address = qzsysnet_IpToText(session.address);
    // A session at the central server's own address is listed under the configured host name. An
    // empty centralText means the address is unknown, and the plain address is shown.
    texts[2] = !centralText.IsEmpty() && address == centralText
                   ? qzwindowmultiplayer_ShownText(qzsim::GetSettings().network_central_server_host)
                   : address;
    texts[3] = JoinIntegerText(session.port);
    // The latency is held in seconds: 0.045 is shown as "45.0ms".
    texts[4] = JoinNumberText("%.1fms", session.latency * 1000.0);
    texts[5] = JoinIntegerText(session.player_count);
    // Three players in a session for eight read "3 of 8".
    texts[5].Append(qzstring(" of "));
    texts[5].Append(JoinIntegerText(session.max_players));
    texts[6] = session.password[0] != 0 ? qzstring("yes") : qzstring("no");
    texts[7] = session.voice != 0 ? qzstring("yes") : qzstring("no");
}

void qzwindowmultiplayerjoin::RefreshSessionList()
{
    qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
    if (client == nullptr)
    {
        qzsysdebug::Debug(true, "qzwindowmultiplayer", "unable to create network player\n");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(client->GetMutex());
        // The flag is tested again under this lock. When it is not set, the table is simply
        // rebuilt from the m_Found already held.
        if (client->found_sessions_changed)
        {
            m_Found.Assign(client->GetFoundSessions());
            // Cleared under the same lock as the copy, so results the client adds under its mutex
            // afterwards set the flag anew and are picked up by the next Poll.
            client->found_sessions_changed = false;
        }
    }
    m_Sessions->ResetScrollBars();
    m_Sessions->GetTable()->Clear();
    m_RowCount = 0;
    uint32_t centralAddress = 0;
    int32_t centralPort = 0;
    qzstring centralText;
    if (!qzsysnet_GetCentralServer(centralAddress, centralPort, &centralText))
    {
        // After a failed lookup the text is emptied, so FormatRow compares no address with a
        // leftover value.
        centralText = qzstring();
    }
    for (const qzsysnet_serverinfo& session : m_Found)
    {
        qzstring texts[kColumns];
        FormatRow(session, centralText, texts);
        m_Sessions->AddRow(texts, kJoinRowColour);
        ++m_RowCount;
        // Activating a row acts as Connect.
        if (qzguiselectorframe* row = m_Sessions->GetLastRow())
        {
            qzguiobject_Connect(row, 6, this, 46);
            qzguiobject_Connect(row, 6, this, 33);
        }
    }
    m_Sessions->InvalidateLayout();
    Relayout();
    // Only a row selected after this refresh is checked for its scenery.
    m_Selected.max_players = 0;
    // OnJoin needs an address and a port that are not zero before it checks the scenery. Zeros
    // therefore make a join without a new selection go by the fields alone.
    m_Selected.address = 0;
    m_Selected.port = 0;
}

simnet_sessionparams qzwindowmultiplayerjoin::ReadParams() const
{
    m_Port->GetEditor()->ApplyText();
    simnet_sessionparams params;
    params.player_name = m_PlayerName->GetText();
    // Rebuilds the dotted address from the number fields, with a dot before each but the first.
    for (int i = 0; i < qzguienteripbox::kFields; ++i)
    {
        if (i > 0)
        {
            params.server_address.Append(qzstring("."));
        }
        params.server_address.Append(JoinIntegerText(m_Address->GetField(i)->GetValue()));
    }
    params.port = m_Port->GetEditor()->GetValue();
    params.lan = qzwindowmultiplayer_GetChoice(*m_Speed) == 0;
    // The window has no voice box; the flag comes from the session last selected.
    params.voice_chat = m_Selected.voice != 0;
    params.password = m_Password->GetText();
    return params;
}

// The fixed texts put the colour mark "#g" before the name and "#!" after it. The name itself is
// masked, so it cannot start a mark of its own between them.
qzstring qzwindowmultiplayer_SceneryNotFoundText(const qzstring& scenery)
{
    qzstring text = s_JoinErrorSceneryNotFound1.GetText();
    text.Append(qzwindowmultiplayer_ShownText(scenery));
    text.Append(s_JoinErrorSceneryNotFound2.GetText());
    const qzstring& address = qzsim::GetSettings().network_scenery_download_address;
    if (!address.IsEmpty())
    {
        const qzstring& visit = s_JoinErrorSceneryNotFoundVisit.GetText();
        // The address is put in by hand at the "%s" and the text never serves as a format. In the
        // English text the mark stands at 14: units 0 to 13 go before the address and the rest
        // follows from 16. A translation without the mark drops the sentence.
        const int64_t at = visit.Find(qzstring("%s"));
        if (at >= 0)
        {
            qzstring before;
            // With the mark at the very start, at - 1 would wrap to a huge unsigned index, so the
            // part before it stays empty.
            if (at > 0)
            {
                visit.GetSubstring(0, uint64_t(at - 1), before);
            }
            text.Append(before);
            text.Append(qzwindowmultiplayer_ShownText(address));
            text.Append(visit.SubstringFrom(uint64_t(at + 2)));
        }
    }
    return text;
}

qzstring qzwindowmultiplayer_JoinErrorTitle()
{
    return s_JoinErrorTitle.GetText();
}

void qzwindowmultiplayerjoin::OnJoin()
{
    // Only a row selected since the last refresh, with players in its session, is checked. An
    // address typed in without such a selection goes straight to the join.
    if (m_Sessions->GetSelectedIndex() >= 0 && m_Selected.player_count != 0 && m_Selected.address != 0 &&
        m_Selected.port != 0)
    {
        const qzstring scenery = JoinSceneryOf(m_Selected);
        // Only whether a folder is found matters here; the path itself is not used.
        qzstring folder;
        // A name from the network reaches the file system only as one plain folder name.
        if (!qzsim::IsPlainName(scenery) || !qzsim::FindSceneryFolder(scenery, folder))
        {
            const qzstring text = qzwindowmultiplayer_SceneryNotFoundText(scenery);
            qzsimgui::ShowMessageWindow(s_JoinErrorTitle.GetText(), text);
            // Nothing has been posted at this point, so no attempt to connect is made.
            return;
        }
    }
    const simnet_sessionparams params = ReadParams();
    // As with hosting, the command gets its own copy of the parameters, because the window closes
    // before it runs or may do so.
    qzsim::GetCommandQueue().PostFunction([params] { simnet_JoinFromDialog(params, false); });
}
