/*
 * Holds named module factories and runs one current module at a time. Request, Open and GoBack
 * just set a requested name; Run, once a frame, executes the queued commands, lets Switch replace
 * the module if a name is pending, and gives the current module its viewport and frame. The Post
 * methods queue closures that look up the current module when they run. The viewport and the input
 * correction share the same aspect and accepted range, which keeps them in step.
 */
#include "shell/qzprogrammodule_registry.h"

#include "core/sys/qzsysdebug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr char kRegistryModule[] = "qzprogrammodule";

// The lengths are compared first because this form of std::equal reads as many elements from b as
// a has.
bool SameName(const qzstring_u8& a, const qzstring_u8& b)
{
    return a.GetLength() == b.GetLength() && std::equal(a.GetData(), a.GetData() + a.GetLength(), b.GetData());
}
} // namespace

qzprogrammodule_registry::~qzprogrammodule_registry()
{
    Clear();
}

void qzprogrammodule_registry::Clear()
{
    // Pending commands may point at modules; they go first, unrun.
    m_Commands.Clear();
    // A module is owned either through m_Current or by its registration. A kept one goes with its
    // registration below, so it must not be destroyed here as well.
    if (m_Current != nullptr)
    {
        qzprogrammodule* current = m_Current;
        m_Current = nullptr;
        if (current->IsDeletedOnLeave())
        {
            Destroy(current);
        }
    }
    for (qzprogrammodule_registration& registration : m_Registrations)
    {
        Destroy(registration.module);
        registration.module = nullptr;
    }
    m_Registrations.Clear();
    m_BackStack.Clear();
    m_Requested = qzstring_u8();
}

qzprogrammodule_registry& qzprogrammodule_registry::GetInstance()
{
    static qzprogrammodule_registry registry;
    return registry;
}

void qzprogrammodule_registry::Destroy(qzprogrammodule* module)
{
    qzmemory_Destroy(module);
}

void qzprogrammodule_registry::RegisterModule(const qzstring_view& name, qzfunction<qzprogrammodule*()> factory)
{
    const qzstring_u8 key = qzstring_u8::ConstructConcatViews(name, qzstring_view());
    for (uint64_t i = 0; i < m_Registrations.GetCount(); ++i)
    {
        if (!SameName(m_Registrations[i].name, key))
        {
            continue;
        }
        // If the current module of this name is deleted on leave, the registration holds null and
        // that module runs on until the next switch.
        qzprogrammodule* kept = m_Registrations[i].module;
        if (kept != nullptr && kept == m_Current)
        {
            // The manager must not run a module that is gone.
            kept->Deactivate();
            m_Current = nullptr;
        }
        Destroy(kept);
        m_Registrations.RemoveAt(i);
        break;
    }
    qzprogrammodule_registration* added = m_Registrations.EmplaceBack();
    added->name = key;
    added->factory = std::move(factory);
}

// Leaves the back stack alone. The last name set before the switch wins, and an empty one cancels
// it.
void qzprogrammodule_registry::Request(const qzstring_u8& name)
{
    m_Requested = name;
}

void qzprogrammodule_registry::Open(const qzstring_u8& name)
{
    // A second press before the switch must not stack the current screen twice.
    if (SameName(m_Requested, name))
    {
        return;
    }
    // From screen A, Open(B) pushes A and requests B; a later GoBack takes A off again without
    // pushing B.
    if (m_Current != nullptr)
    {
        m_BackStack.PushBack(m_Current->m_Name);
    }
    m_Requested = name;
}

void qzprogrammodule_registry::GoBack()
{
    if (m_BackStack.GetCount() == 0)
    {
        return;
    }
    m_Requested = m_BackStack[m_BackStack.GetCount() - 1];
    m_BackStack.PopBack();
}

void qzprogrammodule_registry::DropBack()
{
    if (m_BackStack.GetCount() > 0)
    {
        m_BackStack.PopBack();
    }
}

const qzstring_u8& qzprogrammodule_registry::GetCurrentName() const
{
    static const qzstring_u8 none = qzstring_u8();
    return m_Current != nullptr ? m_Current->m_Name : none;
}

void qzprogrammodule_registry::SetAspectLimits(float lowest, float highest)
{
    m_LowestAspect = lowest;
    m_HighestAspect = highest;
    // A factory reads H right after setting its range.
    UpdateEffectiveAspect();
}

// Clamps height / width into the accepted range: with the starting range a 1080 x 1920 window asks
// for 1.78 and gets 1.0.
void qzprogrammodule_registry::UpdateEffectiveAspect()
{
    m_EffectiveAspect =
        m_RequestedAspect < m_LowestAspect ? m_LowestAspect : std::min(m_RequestedAspect, m_HighestAspect);
}

qzprogrammodule_registration* qzprogrammodule_registry::Find(const qzstring_u8& name)
{
    for (qzprogrammodule_registration& registration : m_Registrations)
    {
        if (SameName(registration.name, name))
        {
            return &registration;
        }
    }
    return nullptr;
}

// A factory that makes nothing counts as no registration at all.
qzprogrammodule* qzprogrammodule_registry::Make(qzprogrammodule_registration& registration)
{
    if (registration.module != nullptr)
    {
        return registration.module;
    }
    qzprogrammodule* module = registration.factory ? registration.factory() : nullptr;
    if (module == nullptr)
    {
        return nullptr;
    }
    // Set after the factory returns, so a module's constructor cannot use its name or manager yet.
    module->m_Name = registration.name;
    module->m_Registry = this;
    // Decides who owns the module. Switch and Clear read the same flag when they leave it, so it
    // must be settled when the factory returns and not change later, or the module would be
    // destroyed twice or not at all.
    if (!module->IsDeletedOnLeave())
    {
        registration.module = module;
    }
    return module;
}

bool qzprogrammodule_registry::Switch(double frameTime)
{
    // The switch waits until the level is below -0.05, a little past full dark. At speed 4 with
    // 0.05 s frames the level falls from 1 by 0.2 a frame, so the sixth frame switches. Until then
    // Run keeps giving frames to the old module. Speed 0 switches at once.
    m_FadeLevel -= m_FadeSpeed * static_cast<float>(frameTime);
    if (m_FadeSpeed > 0.0f && m_FadeLevel >= -0.05f)
    {
        return false;
    }
    m_FadeLevel = 0.0f;
    if (m_Current != nullptr)
    {
        // m_Current is already null while Deactivate runs. The requested name is looked up only
        // afterwards, so a request made in Deactivate redirects this switch.
        qzprogrammodule* left = m_Current;
        m_Current = nullptr;
        left->Deactivate();
        if (left->IsDeletedOnLeave())
        {
            Destroy(left);
        }
    }
    // The old module's range must not carry over; the new module's factory may then set its own.
    m_LowestAspect = kLowestAspect;
    m_HighestAspect = kHighestAspect;
    UpdateEffectiveAspect();
    qzprogrammodule* made = nullptr;
    // The second attempt falls back to the main menu when the name is unknown or its factory makes
    // nothing.
    for (int attempt = 0; attempt < 2 && made == nullptr; ++attempt)
    {
        if (attempt == 1)
        {
            m_Requested = "menu_main";
        }
        qzprogrammodule_registration* registration = Find(m_Requested);
        made = registration != nullptr ? Make(*registration) : nullptr;
        if (made == nullptr)
        {
            qzsysdebug::Debug(true, kRegistryModule, "(no module named '%s' found)\n", m_Requested);
        }
    }
    if (made == nullptr)
    {
        // Without a main menu the program has nothing to show; the log says why.
        qzsysdebug_Flush();
        std::_Exit(kExitNoMainMenu);
    }
    // The factory may have changed the range.
    UpdateEffectiveAspect();
    m_Current = made;
    // Cleared before Activate: a request made in Activate survives for the next Run, while one
    // made in the factory is dropped.
    m_Requested = qzstring_u8();
    if (m_TestLog)
    {
        qzsysdebug::Debug(false, kRegistryModule, "test screen name=%s\n", m_Current->m_Name);
    }
    m_Current->Activate(m_EffectiveAspect);
    return true;
}

void qzprogrammodule_registry::Run(double time, double frameTime, int32_t width, int32_t height, float aspect)
{
    m_RequestedAspect = aspect;
    UpdateEffectiveAspect();
    // Runs after the aspect is set, which pointer commands need for their correction, and before
    // the request is tested, so a command that opens a screen starts the switch in this same
    // frame.
    m_Commands.Execute();
    if (m_Requested.GetLength() > 0)
    {
        Switch(frameTime);
    }
    else if (m_FadeSpeed > 0.0f)
    {
        m_FadeLevel = std::min(1.0f, m_FadeLevel + m_FadeSpeed * static_cast<float>(frameTime));
    }
    m_RequestedAspect = aspect;
    if (m_Current == nullptr)
    {
        m_Frame = {time, frameTime, 0, 0, width, height, width, height};
        return;
    }
    const double w = width;
    const double h = height;
    double viewWidth = w;
    double viewHeight = h;
    // Outside the range the view shrinks along one side and is centred. A 3000 x 1000 window is
    // too wide: the view is 1000 / 0.41666666, about 2400 pixels, leaving about 300 on each side.
    // A 1080 x 1920 window is too tall for 1.0: the view is 1080 high and starts at y 420.
    if (m_RequestedAspect < m_LowestAspect)
    {
        viewWidth = h / m_LowestAspect;
    }
    if (m_RequestedAspect > m_HighestAspect)
    {
        viewHeight = m_HighestAspect * viewWidth;
    }
    UpdateEffectiveAspect();
    m_Frame = {time,
               frameTime,
               static_cast<int32_t>((w - viewWidth) * 0.5),
               static_cast<int32_t>((h - viewHeight) * 0.5),
               static_cast<int32_t>(viewWidth),
               static_cast<int32_t>(viewHeight),
               width,
               height};
    m_Current->Frame(m_Frame);
}

void qzprogrammodule_registry::RequestReopenOnResize(double width, double height)
{
    if (m_Current == nullptr)
    {
        return;
    }
    // A change below one pixel is not stored, so small steps add up: after a width of 100, 100.6
    // does nothing and 101.2 reopens.
    if (std::fabs(width - m_LastSize[0]) >= 1.0 || std::fabs(height - m_LastSize[1]) >= 1.0)
    {
        m_LastSize[0] = width;
        m_LastSize[1] = height;
        // Requesting the current name makes Switch leave the module and make it again; a kept one
        // is just deactivated and activated.
        m_Requested = m_Current->m_Name;
    }
}

void qzprogrammodule_registry::CorrectPoint(double aspect, double lowest, double highest, double& x, double& y)
{
    if (aspect < lowest)
    {
        x = (x - 0.5) * lowest / aspect + 0.5;
    }
    else if (aspect > highest)
    {
        y = (y - 0.5) * aspect / highest + 0.5;
    }
}

// No shift about 0.5 as in CorrectPoint, since a move is a difference of two points.
void qzprogrammodule_registry::CorrectMove(double aspect, double lowest, double highest, double& dx, double& dy)
{
    if (aspect < lowest)
    {
        dx = dx * lowest / aspect;
    }
    else if (aspect > highest)
    {
        dy = dy * aspect / highest;
    }
}

// The arguments are captured by copy, but module, aspect and range are read when the command runs,
// so the correction fits the module that gets the press. The closure holds this, so it must not
// run after the manager is gone.
void qzprogrammodule_registry::PostPointerPress(double time, int32_t pointer, int32_t button, double x, double y,
                                                double pointerSize)
{
    m_Commands.PostFunction(
        [this, time, pointer, button, x, y, pointerSize]
        {
            if (m_Current == nullptr)
            {
                return;
            }
            double cx = x;
            double cy = y;
            CorrectPoint(m_RequestedAspect, m_LowestAspect, m_HighestAspect, cx, cy);
            m_Current->OnPointerPress(time, pointer, button, static_cast<float>(cx), static_cast<float>(cy),
                                      static_cast<float>(pointerSize));
        });
}

// Shared by moves and releases. A call through a pointer to a virtual method still reaches the
// module's override. The pointer size is passed on uncorrected.
void qzprogrammodule_registry::PostStroke(stroke_operation operation, double time, int32_t pointer, int32_t button,
                                          double x, double y, double dx, double dy, double pointerSize)
{
    m_Commands.PostFunction(
        [this, operation, time, pointer, button, x, y, dx, dy, pointerSize]
        {
            if (m_Current == nullptr)
            {
                return;
            }
            double cx = x;
            double cy = y;
            double cdx = dx;
            double cdy = dy;
            CorrectPoint(m_RequestedAspect, m_LowestAspect, m_HighestAspect, cx, cy);
            CorrectMove(m_RequestedAspect, m_LowestAspect, m_HighestAspect, cdx, cdy);
            (m_Current->*operation)(time, pointer, button, static_cast<float>(cx), static_cast<float>(cy),
                                    static_cast<float>(cdx), static_cast<float>(cdy), static_cast<float>(pointerSize));
        });
}

void qzprogrammodule_registry::PostPointerMove(double time, int32_t pointer, int32_t button, double x, double y,
                                               double dx, double dy, double pointerSize)
{
    PostStroke(&qzprogrammodule::OnPointerMove, time, pointer, button, x, y, dx, dy, pointerSize);
}

void qzprogrammodule_registry::PostPointerRelease(double time, int32_t pointer, int32_t button, double x, double y,
                                                  double dx, double dy, double pointerSize)
{
    PostStroke(&qzprogrammodule::OnPointerRelease, time, pointer, button, x, y, dx, dy, pointerSize);
}

void qzprogrammodule_registry::PostKey(key_operation operation, double time, int32_t key, int32_t character,
                                       uint8_t ctrl, uint8_t shift, uint8_t alt)
{
    m_Commands.PostFunction(
        [this, operation, time, key, character, ctrl, shift, alt]
        {
            if (m_Current != nullptr)
            {
                (m_Current->*operation)(time, key, character, ctrl, shift, alt);
            }
        });
}

void qzprogrammodule_registry::PostKeyPress(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift,
                                            uint8_t alt)
{
    PostKey(&qzprogrammodule::OnKeyPress, time, key, character, ctrl, shift, alt);
}

void qzprogrammodule_registry::PostKeyRelease(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift,
                                              uint8_t alt)
{
    PostKey(&qzprogrammodule::OnKeyRelease, time, key, character, ctrl, shift, alt);
}

// Pixels pass uncorrected, unlike the fractions of the pointer commands, so a module must allow
// for its viewport's offset itself.
void qzprogrammodule_registry::PostMouse(double time, int32_t code, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                         int32_t wheel)
{
    m_Commands.PostFunction(
        [this, time, code, x, y, dx, dy, wheel]
        {
            if (m_Current != nullptr)
            {
                m_Current->OnMouse(time, code, x, y, dx, dy, wheel);
            }
        });
}

void qzprogrammodule_registry::PostWheel(double time, double x, double y, double wheel)
{
    m_Commands.PostFunction(
        [this, time, x, y, wheel]
        {
            if (m_Current == nullptr)
            {
                return;
            }
            double cx = x;
            double cy = y;
            CorrectPoint(m_RequestedAspect, m_LowestAspect, m_HighestAspect, cx, cy);
            m_Current->OnWheel(time, static_cast<float>(cx), static_cast<float>(cy), wheel);
        });
}

void qzprogrammodule_registry::PostSimple(simple_operation operation)
{
    m_Commands.PostFunction(
        [this, operation]
        {
            if (m_Current != nullptr)
            {
                (m_Current->*operation)();
            }
        });
}

void qzprogrammodule_registry::PostDeviceChange()
{
    PostSimple(&qzprogrammodule::OnDeviceChange);
}

void qzprogrammodule_registry::PostEnter()
{
    PostSimple(&qzprogrammodule::OnEnter);
}

// Escape does not go back by itself: the base OnEscape does nothing, so a module that wants this
// must override it.
void qzprogrammodule_registry::PostEscape()
{
    PostSimple(&qzprogrammodule::OnEscape);
}

void qzprogrammodule_registry::PostDown()
{
    PostSimple(&qzprogrammodule::OnDown);
}

void qzprogrammodule_registry::PostUp()
{
    PostSimple(&qzprogrammodule::OnUp);
}

void qzprogrammodule_registry::PostLeft()
{
    PostSimple(&qzprogrammodule::OnLeft);
}

void qzprogrammodule_registry::PostRight()
{
    PostSimple(&qzprogrammodule::OnRight);
}
