#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_screen.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <string_view>

class loadscreen;
class paint_button;
class qzrenderer;
struct qzsyswin_osdescription;

// All one update check needs, copied on the render thread when the screen is made: the worker reads nothing else.
struct menu_update_request
{
    qzstring_u8 host; // empty: no update server is set, nothing is sent
    qzstring_u8 path;
    int32_t port = 443;
    qzstring_u8 ca_file;    // empty: the system's certificate store
    qzstring_u8 cipher_key; // 64 hex digits; secret, never logged
    qzstring_u8 cipher_iv;  // 32 hex digits; secret, never logged
    qzstring_u8 language;   // as the settings hold it
    qzstring_u8 system_info;
    qzstring_u8 user_agent;
    const std::atomic<bool>* cancel = nullptr; // set: the exchange ends soon; not owned
};

// What a check found, handed back through its future and applied by the render thread.
struct menu_update_result
{
    int32_t state = 1002;    // menu_update::SetState's values
    bool up_to_date = false; // the server said so: its message gives way to TextNoUpate
    qzstring message;        // the server's
    qzstring_u8 page;        // the update page, "?lang=" and a two-letter language appended
};

// The screen behind the main menu's "Check for update": sends one encrypted HTTPS POST on a worker thread while the
// load screen shows (at least a second), then shows the server's message with Ok or with "Visit update website", or
// an error with "Try again" and Ok. Made by the "menu_update" factory, deleted when left; render thread, except
// CheckForUpdate.
class menu_update : public menu_screen
{
public:
    static constexpr char kCode[] = "rcs1";          // our request code in the payload
    static constexpr double kShortestWait = 1.0;     // s the load screen stays, so that it does not flicker
    static constexpr uint64_t kMaxBody = 2047;       // bytes of request body the exchange takes
    static constexpr uint64_t kMaxRendererText = 96; // bytes of each driver text in the system information
    static constexpr uint64_t kMaxAddress = 1023;    // bytes of an update page address

    // Seconds since start, and the browser call; tests give their own.
    struct hooks
    {
        qzfunction<double()> clock;
        qzfunction<bool(qzstring_u8)> open_page;
    };

    // loadScreen: the shell's (null: none shown). Starts the first check.
    menu_update(float height, loadscreen* loadScreen, const menu_update_request& request, hooks calls = hooks());
    // Cancels a running check and waits for its worker.
    ~menu_update() override;

    // The worker: the exchange and the reply's checks. Logs its failures under "module_update"; any thread.
    static menu_update_result CheckForUpdate(const menu_update_request& request);
    // The server's reply text (up to its first zero byte): false when it is not a valid reply, which leaves result
    // as it was. Any thread.
    static bool ParseReply(std::string_view reply, menu_update_result& result);
    // The system information sent in the payload, '#'-padded to 128 characters; render thread (renderer may be null).
    static qzstring_u8 DescribeSystem(const qzrenderer* renderer, const qzsyswin_osdescription& os, int32_t memoryMiB,
                                      const double (&displayMillimetres)[2]);
    static qzstring_u8 MakeUserAgent(const qzsyswin_osdescription& os);

    // Stores the state and sets the message (error states), the buttons' visibility and the focus.
    void SetState(int32_t state);
    // "Try again": ignored while a check runs, so that each load-screen request has its one end.
    void Retry();
    // "Visit update website": the server's address, only when it is http(s), short and free of control characters.
    void OpenUpdatePage();
    // The load screen while a check runs (and for its first second), else the screen.
    void Frame(const qzprogrammodule_frame& frame) override;
    // Leaving cancels a running check and waits for its worker.
    void Deactivate() override;

    // Blocks until the running check's worker has returned; its result is still taken by the next frame.
    void WaitForCheck() const;

    bool IsChecking() const { return m_Check.valid(); }

    int32_t GetState() const { return m_State; }

    const qzstring& GetMessage() const { return m_Message; }

    const qzstring_u8& GetUpdatePage() const { return m_UpdatePage; }

    paint_button* GetOkButton() const { return m_Ok; }

    paint_button* GetVisitButton() const { return m_Visit; }

    paint_button* GetTryAgainButton() const { return m_TryAgain; }

    paint_button* GetPairOkButton() const { return m_PairOk; }

protected:
    void DrawContent(qzpaint& painter) override;

private:
    void StartCheck();
    // The running check, if any, cancelled and waited for, its load-screen request ended.
    void StopCheck();
    double Now() const;
    paint_button* AddButton(const qzstring& text, float x, float width, qzfunction<void()> action);

    loadscreen* m_LoadScreen = nullptr; // the shell's; not owned
    menu_update_request m_Request;
    hooks m_Hooks;
    paint_button* m_Ok = nullptr; // the four are owned by the tree
    paint_button* m_Visit = nullptr;
    paint_button* m_TryAgain = nullptr;
    paint_button* m_PairOk = nullptr;
    std::atomic<bool> m_Cancel = false;
    std::future<menu_update_result> m_Check; // valid from a check's start until the frame takes its result
    double m_CheckStart = 0.0;               // s, by the clock
    int32_t m_State = 0;
    qzstring m_Message;
    qzstring_u8 m_UpdatePage;
};
