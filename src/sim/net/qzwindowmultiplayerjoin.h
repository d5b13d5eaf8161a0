#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiwindow.h"
#include "net/qzsysnet_serverinfo.h"
#include "sim/net/simnet.h"

#include <cstdint>

class qzguibutton;
class qzguidetailedlist;
class qzguieditbox;
class qzguienteripbox;
class qzguilistbox;
class qzguitext;
template <class T> class qzguivaluebox;

// The in-flight window that joins a session: the sessions the searches found (the LAN's or the central server's),
// the two search buttons, an address and port typed by hand, the central server's banner, and the user's name,
// connection speed and password. Connect (or activating a row) posts the join on the simulator's command queue,
// unless the chosen session flies a scenery that is not installed. While shown it polls the pilot's client object
// every 0.5 s and asks the central server again every 10 s (every 2 s while it has found nothing). Built once
// with the simulator GUI; render thread.
class qzwindowmultiplayerjoin : public qzguiwindow
{
public:
    static constexpr int32_t kColumns = 8;
    static constexpr double kPollPeriod = 0.5;           // s
    static constexpr double kSearchPeriod = 10.0;        // s between two automatic internet searches
    static constexpr double kEmptySearchPeriod = 2.0;    // s while nothing is listed
    static constexpr int32_t kCentralServerPort = 51000; // the automatic search's port

    qzwindowmultiplayerjoin();

    std::string_view GetTypeName() const override { return "qzwindowmultiplayerjoin"; }

    // The simulator GUI's hook: the window, not yet on the screen.
    static qzguiwindow* Create();

    // Fills the name and address from pilot 1 and the settings, makes the client object when there is none and
    // polls once, then shows the window.
    void Open() override;
    void OnOK() override;
    void OnCancel() override;
    // The timer's event 37.
    void OnPeriodic() override;
    // Row selection and the search buttons.
    void OnChildEvent(qzguiobject* sender) override;

    // Connect's action: the scenery check for a row selected since the last refresh, then the join posted.
    void OnJoin();
    void Poll();
    void RefreshSessionList();
    simnet_sessionparams ReadParams() const;

    // The list as the searches found it: tests and the picture test fill it without a network.
    void SetFoundSessions(const qzlist<qzsysnet_serverinfo>& sessions);
    // A row as the user selects it.
    void SelectSession(int32_t row);
    // The automatic search's clock (s) and its "never" state, for tests.
    static void SetClock(double (*clock)());
    static void ForgetAutomaticSearch();

    qzguidetailedlist* GetSessionList() const { return m_Sessions; }

    qzguibutton* GetSearchLanButton() const { return m_SearchLan; }

    qzguibutton* GetSearchInternetButton() const { return m_SearchInternet; }

    qzguienteripbox* GetAddressBox() const { return m_Address; }

    qzguivaluebox<int32_t>* GetPortField() const { return m_Port; }

    qzguitext* GetNewsText() const { return m_News; }

    qzguieditbox* GetPlayerNameField() const { return m_PlayerName; }

    qzguilistbox* GetSpeedList() const { return m_Speed; }

    qzguieditbox* GetPasswordField() const { return m_Password; }

    const qzsysnet_serverinfo& GetSelectedSession() const { return m_Selected; }

    // The texts of a session's row, as the list shows them; centralText: the central server's address text.
    static void FormatRow(const qzsysnet_serverinfo& session, const qzstring& centralText, qzstring (&texts)[kColumns]);

private:
    void Search(bool lan);

    qzguidetailedlist* m_Sessions = nullptr; // children
    qzguibutton* m_SearchLan = nullptr;
    qzguibutton* m_SearchInternet = nullptr;
    qzguienteripbox* m_Address = nullptr;
    qzguivaluebox<int32_t>* m_Port = nullptr;
    qzguitext* m_News = nullptr;
    qzguieditbox* m_PlayerName = nullptr;
    qzguilistbox* m_Speed = nullptr; // "LAN", then "Internet"
    qzguieditbox* m_Password = nullptr;
    qzlist<qzsysnet_serverinfo> m_Found; // the window's copy of the found sessions
    qzsysnet_serverinfo m_Selected;      // the row selected last
    int32_t m_RowCount = 0;              // rows the list shows
};

// The join error's title and its text for a session whose scenery is not installed here (with the download
// address when the setting names one).
qzstring qzwindowmultiplayer_JoinErrorTitle();
qzstring qzwindowmultiplayer_SceneryNotFoundText(const qzstring& scenery);
