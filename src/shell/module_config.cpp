/*
 * Keeps one live settings record behind a mutex and moves it between memory and a file. Load reads
 * into a local record and Save writes from a local copy, so the lock is held just for the exchange
 * and file work does not block other threads. The accessors lock, then copy values out or change
 * them; a setter that goes through raises the changed mark, which Save clears. The per-view values
 * share one lookup that finds an entry by name, or appends it for a setter.
 */
#include "shell/module_config.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "shell/qzshell_frontend.h"

#include <algorithm>
#include <cmath>

namespace
{
// The folder brings its own trailing slash, so the name is simply appended.
qzstring_path MakePath(const qzstring& folder, const qzstring& fileName)
{
    qzstring_path path = qzstring_path::ConstructFromString(folder);
    path.Append(fileName);
    return path;
}

// Pairs the record's address with its type description for the file reader and writer; the record
// must outlive the call it is passed to.
qztyped_pointer Target(qzsettings_sim& settings)
{
    return qztyped_pointer{&qztype::Get<qzsettings_sim>(), &settings};
}
} // namespace

// A mutex passed in must outlive this object, since just its address is kept.
module_config::module_config(const qzstring& folder, const qzstring& fileName, settings_mutex* mutex)
    : m_Folder(folder)
    , m_FileName(fileName)
    , m_Mutex(mutex != nullptr ? mutex : &m_OwnMutex)
{
}

bool module_config::Load(const qzstring_u8& language)
{
    const qzstring_path path = MakePath(m_Folder, m_FileName);
    qzsysdebug::Debug(false, "module_config", "loading config file '%s' = ", path);
    qzsettings_sim loaded;
    // Set before the read, so that a missing or unreadable file still leaves the caller's language
    // in the record.
    loaded.language = language;
    bool ok = false;
    // A size of zero or less covers the empty file as well as the missing one; both are logged as
    // "not found" and give false.
    if (qzsysfile_GetFileSize(path) <= 0)
    {
        LogResult("not found\n");
    }
    else
    {
        qz2file file;
        ok = file.LoadFile(path, Target(loaded));
        if (ok)
        {
            // Atomic because GetWindowSettings and IsDefaultsOnly read it without the mutex.
            m_DefaultsOnly = false;
        }
        LogResult(ok ? "ok\n" : "fail\n");
    }
    // Even after a failure: the defaults, the language and whatever the reader had applied become live.
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    m_Settings.Assign(loaded);
    return ok;
}

bool module_config::Save()
{
    qzsettings_sim copy;
    {
        std::lock_guard<settings_mutex> lock(*m_Mutex);
        // Cleared under the same lock that takes the copy: a setter that runs while the file is
        // being written marks the record again, and its change is not mistaken for a saved one.
        m_Changed = false;
        copy.Assign(m_Settings);
    }
    const qzstring_path path = MakePath(m_Folder, m_FileName);
    qz2file file;
    if (!file.SaveFile(path, Target(copy)))
    {
        // The settings of this session are lost; the file on disk, if any, stays as it was.
        qzsysdebug::Debug(true, "module_config", "(cannot save config file '%s')\n", path);
        return false;
    }
    return true;
}

// Ends the log line that Load began. The text goes through "%s", so a percent sign in it is not
// taken as a format.
void module_config::LogResult(const char* text)
{
    qzsysdebug::Debug(false, "module_config", "%s", text);
}

void module_config::SetFullscreenMode(int32_t width, int32_t height, int32_t frequency, int32_t monitorId)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    // Tested under the lock that also covers the writes, so the answer cannot change in between. A
    // refused call leaves the changed mark alone.
    if (m_Settings.KeepsWindowSettings())
    {
        return;
    }
    m_Settings.window_fullscreen = true;
    m_Settings.window_fullscreen_width = width;
    m_Settings.window_fullscreen_height = height;
    m_Settings.window_fullscreen_frequency = frequency;
    m_Settings.window_fullscreen_monitor_id = monitorId;
    m_Changed = true;
}

void module_config::SetWindowed()
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    if (m_Settings.KeepsWindowSettings())
    {
        return;
    }
    // The fullscreen size, frequency and monitor stay stored for the next switch back.
    m_Settings.window_fullscreen = false;
    m_Changed = true;
}

void module_config::GetWindowFrame(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    left = m_Settings.window_frame[0];
    top = m_Settings.window_frame[1];
    right = m_Settings.window_frame[2];
    bottom = m_Settings.window_frame[3];
}

qzshell_windowsettings module_config::GetWindowSettings()
{
    qzshell_windowsettings result;
    // Needs no lock; the fields below are copied under a single one, so they belong together.
    result.defaults_only = m_DefaultsOnly.load();
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    result.vr_render_native_view_on_screen = m_Settings.vr_render_native_view_on_screen;
    std::copy(std::begin(m_Settings.window_frame), std::end(m_Settings.window_frame), result.window_frame);
    result.window_fullscreen = m_Settings.window_fullscreen;
    result.window_fullscreen_width = m_Settings.window_fullscreen_width;
    result.window_fullscreen_height = m_Settings.window_fullscreen_height;
    result.window_fullscreen_frequency = m_Settings.window_fullscreen_frequency;
    result.window_fullscreen_monitor_id = m_Settings.window_fullscreen_monitor_id;
    return result;
}

// The pointer leads into the live list, so the caller must hold the mutex for as long as it uses
// it.
qzsettings_view* module_config::FindView(const qzstring& viewName)
{
    for (qzsettings_view& view : m_Settings.view_list)
    {
        if (view.name == viewName)
        {
            return &view;
        }
    }
    return nullptr;
}

// fov serves a new entry only; an existing one is returned unchanged. The caller holds the mutex,
// which must not be locked again here.
qzsettings_view& module_config::FindOrAppendView(const qzstring& viewName, double fov)
{
    if (qzsettings_view* view = FindView(viewName))
    {
        return *view;
    }
    return *m_Settings.view_list.PushBack(qzsettings_view::Construct(viewName, fov, qzvector3d(), qzmatrix3d()));
}

double module_config::GetViewListValue(const qzstring& viewName, double defaultValue)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    const qzsettings_view* view = FindView(viewName);
    return view != nullptr ? view->fov : defaultValue;
}

void module_config::SetViewListValue(const qzstring& viewName, double value)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    // A new entry already gets the value as its fov; the assignment is what updates an existing
    // one.
    FindOrAppendView(viewName, value).fov = value;
    m_Changed = true;
}

qzvector3d module_config::GetViewPosition(const qzstring& viewName)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    const qzsettings_view* view = FindView(viewName);
    // An absent view and one stored at the default position give the same answer.
    return view != nullptr ? view->position : qzvector3d();
}

void module_config::SetViewPosition(const qzstring& viewName, const qzvector3d& position)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    FindOrAppendView(viewName, 1.0).position = position;
    m_Changed = true;
}

qzmatrix3d module_config::GetViewDirection(const qzstring& viewName)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    const qzsettings_view* view = FindView(viewName);
    return view != nullptr ? view->direction : qzmatrix3d();
}

void module_config::SetViewDirection(const qzstring& viewName, const qzmatrix3d& direction)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    FindOrAppendView(viewName, 1.0).direction = direction;
    m_Changed = true;
}

bool module_config::GetSoundOn()
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    return m_Settings.sound_on;
}

// Comparisons with not-a-number are false, so it falls to the 0.0 branch; std::min alone would
// pass it through. 1.7 gives 1.0 and -0.2 gives 0.0.
double module_config::ClampVolume(double volume)
{
    return volume >= 0.0 ? std::min(volume, 1.0) : 0.0;
}

double module_config::GetSoundVolume()
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    // Clamped on reading too, because Load and Write can store a volume that never went through
    // SetSoundVolume.
    return ClampVolume(m_Settings.sound_volume);
}

void module_config::SetSoundVolume(double volume)
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    m_Settings.sound_volume = ClampVolume(volume);
    m_Changed = true;
}

int32_t module_config::GetGraphicsQualityMsaa()
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    const int32_t level = m_Settings.graphics_quality_msaa;
    // A stored 7 or -1 is answered as 2, while the record keeps what it held.
    return level == 0 || level == 1 || level == 3 ? level : 2;
}

bool module_config::IsChanged()
{
    std::lock_guard<settings_mutex> lock(*m_Mutex);
    return m_Changed;
}
