#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/threads/qzcommandqueue.h"
#include "shell/qzprogrammodule.h"

#include <cstdint>

// A module name with its factory and, for modules kept between uses, the module itself.
struct qzprogrammodule_registration
{
    qzprogrammodule* module = nullptr; // owned; null when none is kept
    qzstring_u8 name;
    qzfunction<qzprogrammodule*()> factory;
};

// The module manager: the registered modules, the current one, the requested one and the back stack, the fade
// between two modules, the accepted aspect range and the shell's command queue, through which the window's
// input reaches the current module. Run switches modules at the start of a frame and gives the current one its
// frame. The one process-wide manager is GetInstance(); tests make their own. Render thread only, except the
// Post operations, which any thread may call.
class qzprogrammodule_registry
{
public:
    // The range every module starts with: from a 2.4 : 1 landscape screen to a square one.
    static constexpr float kLowestAspect = 0.41666666f;
    static constexpr float kHighestAspect = 1.0f;
    // The process ends with this code when not even "menu_main" can be made.
    static constexpr int kExitNoMainMenu = 13;

    qzprogrammodule_registry() = default;
    // Destroys the current module and every registration with its kept module.
    ~qzprogrammodule_registry();

    qzprogrammodule_registry(const qzprogrammodule_registry&) = delete;
    qzprogrammodule_registry& operator=(const qzprogrammodule_registry&) = delete;

    static qzprogrammodule_registry& GetInstance();

    // Discards the queued commands unrun, destroys the current module and every registration with its kept
    // module, and empties the back stack and the request.
    void Clear();

    // Replaces a registration of that name, destroying the module it keeps.
    void RegisterModule(const qzstring_view& name, qzfunction<qzprogrammodule*()> factory);
    // The module to switch to at the next step.
    void Request(const qzstring_u8& name);
    // Pushes the current module's name (when there is one) on the back stack and requests name; nothing while
    // name is already requested.
    void Open(const qzstring_u8& name);
    // Requests the newest name of the back stack and removes it; nothing when the stack is empty.
    void GoBack();
    // Removes the newest name of the back stack without requesting it; nothing when the stack is empty.
    void DropBack();

    // The manager's step, once a frame: runs the shell's commands, switches to a requested module (after the
    // fade while the fade speed is above 0) and runs the current module's frame in its viewport. The
    // framebuffer's aspect is height / width.
    void Run(double time, double frameTime, int32_t width, int32_t height, float aspect);
    // Reopens the current module when the viewport changed by a pixel or more (a menu is rebuilt for it).
    void RequestReopenOnResize(double width, double height);

    // Commands for the current module, run at the start of the next step. Pointer x and y are fractions of the
    // screen framebuffer, y up; they reach the module corrected to its viewport. A full queue drops them.
    void PostPointerPress(double time, int32_t pointer, int32_t button, double x, double y, double pointerSize);
    void PostPointerMove(double time, int32_t pointer, int32_t button, double x, double y, double dx, double dy,
                         double pointerSize);
    void PostPointerRelease(double time, int32_t pointer, int32_t button, double x, double y, double dx, double dy,
                            double pointerSize);
    void PostKeyPress(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt);
    void PostKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt);
    void PostMouse(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel);
    void PostWheel(double time, double x, double y, double wheel);
    void PostDeviceChange();
    void PostEnter();
    void PostEscape();
    void PostDown();
    void PostUp();
    void PostLeft();
    void PostRight();

    // The screen framebuffer's fractions x, y and moves dx, dy in the current viewport's fractions: a screen
    // wider than the range widens x about the centre, a taller one y. Computed in float64.
    static void CorrectPoint(double aspect, double lowest, double highest, double& x, double& y);
    static void CorrectMove(double aspect, double lowest, double highest, double& dx, double& dy);

    // The accepted range of the module being made (its factory sets it) and of the current one; the effective
    // aspect follows at once.
    void SetAspectLimits(float lowest, float highest);

    // The smoke test's switch: each module that becomes current logs "test screen name=<module>", and the menu
    // screens log their controls.
    void SetTestLog(bool on) { m_TestLog = on; }

    bool GetTestLog() const { return m_TestLog; }

    void SetFadeSpeed(float perSecond) { m_FadeSpeed = perSecond; }

    float GetFadeSpeed() const { return m_FadeSpeed; }

    float GetFadeLevel() const { return m_FadeLevel; }

    float GetEffectiveAspect() const { return m_EffectiveAspect; }

    const qzprogrammodule_frame& GetFrame() const { return m_Frame; }

    qzprogrammodule* GetCurrent() const { return m_Current; }

    const qzstring_u8& GetCurrentName() const; // empty when none is current

    const qzstring_u8& GetRequestedName() const { return m_Requested; }

    const qzlist<qzstring_u8, 4>& GetBackStack() const { return m_BackStack; }

    qzcommandqueue& GetCommands() { return m_Commands; }

private:
    using stroke_operation = void (qzprogrammodule::*)(double, int32_t, int32_t, float, float, float, float, float);
    using key_operation = void (qzprogrammodule::*)(double, int32_t, int32_t, uint8_t, uint8_t, uint8_t);
    using simple_operation = void (qzprogrammodule::*)();

    // The command bodies: each reaches the module current when it runs, and none when there is none.
    void PostStroke(stroke_operation operation, double time, int32_t pointer, int32_t button, double x, double y,
                    double dx, double dy, double pointerSize);
    void PostKey(key_operation operation, double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift,
                 uint8_t alt);
    void PostSimple(simple_operation operation);
    void UpdateEffectiveAspect();
    // Leaves the current module and makes the requested one current; false when the wait for the fade goes on.
    bool Switch(double frameTime);
    qzprogrammodule* Make(qzprogrammodule_registration& registration);
    qzprogrammodule_registration* Find(const qzstring_u8& name);
    void Destroy(qzprogrammodule* module);

    // clang-format off
    qzlist<qzprogrammodule_registration, 4> m_Registrations;
    qzprogrammodule* m_Current = nullptr;  // owned unless a registration keeps it
    qzstring_u8 m_Requested;               // empty: no switch pending
    qzlist<qzstring_u8, 4> m_BackStack;
    float m_FadeSpeed = 0.0f;              // per second; 0: no fade
    float m_FadeLevel = 1.0f;              // 0 dark to 1 full
    float m_RequestedAspect = 1.0f;        // height / width of the screen framebuffer
    float m_EffectiveAspect = 1.0f;
    float m_LowestAspect = kLowestAspect;
    float m_HighestAspect = kHighestAspect;
    qzprogrammodule_frame m_Frame;
    double m_LastSize[2] = {0.0, 0.0};     // pixels, as RequestReopenOnResize saw it last
    qzcommandqueue m_Commands;
    bool m_TestLog = false;
    // clang-format on
};
