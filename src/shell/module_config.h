#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "shell/qzsettings_sim.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct qzshell_windowsettings;

// The configuration object: owns the program's one settings record, guards it with the settings mutex, loads
// it from base.mcf at start-up and writes it back when asked. Every reader and writer of a program-wide
// setting goes through it, on any thread. The mutex is held only while values are copied: no file access,
// logging or outside call happens under it, and it is never taken twice.
class module_config
{
public:
    // The settings mutex: a plain mutex; tests put in one that checks what happens while it is held.
    class settings_mutex
    {
    public:
        virtual ~settings_mutex() = default;

        virtual void lock() { m_Mutex.lock(); }

        virtual void unlock() { m_Mutex.unlock(); }

    private:
        std::mutex m_Mutex;
    };

    // folder: the configuration folder with its trailing "/". mutex: null for the object's own; else not owned.
    module_config(const qzstring& folder, const qzstring& fileName, settings_mutex* mutex = nullptr);

    module_config(const module_config&) = delete;
    module_config& operator=(const module_config&) = delete;

    // Reads base.mcf over the defaults (with the given language) and makes that the live record, whatever the
    // outcome. True when the file was found and read; a missing, empty or unreadable file keeps the defaults.
    bool Load(const qzstring_u8& language);
    // Writes the live record in the text form, changed or not; the writer's success. A failure is logged.
    bool Save();
    void LogResult(const char* text);

    // Runs read(settings) under the mutex. The callable only copies values.
    template <typename F> void Read(F&& read)
    {
        std::lock_guard<settings_mutex> lock(*m_Mutex);
        read(static_cast<const qzsettings_sim&>(m_Settings));
    }

    // Runs write(settings) under the mutex and sets the changed mark.
    template <typename F> void Write(F&& write)
    {
        std::lock_guard<settings_mutex> lock(*m_Mutex);
        write(m_Settings);
        m_Changed = true;
    }

    // Runs write(settings) under the mutex and leaves the changed mark as it is: for values whose change alone
    // does not call for a save.
    template <typename F> void WriteUnmarked(F&& write)
    {
        std::lock_guard<settings_mutex> lock(*m_Mutex);
        write(m_Settings);
    }

    // Does nothing while a VR session keeps the window (see qzsettings_sim::KeepsWindowSettings).
    void SetFullscreenMode(int32_t width, int32_t height, int32_t frequency, int32_t monitorId);
    // window_fullscreen off, unless a VR session keeps the window.
    void SetWindowed();
    void GetWindowFrame(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
    // The window geometry the window thread needs, with the defaults-only flag.
    qzshell_windowsettings GetWindowSettings();

    // View list by name; the first entry of that name counts. Setters append a missing entry (fov 1.0, zero
    // position and identity direction where they do not set them; SetViewListValue takes the value).
    double GetViewListValue(const qzstring& viewName, double defaultValue);
    void SetViewListValue(const qzstring& viewName, double value);
    qzvector3d GetViewPosition(const qzstring& viewName);
    void SetViewPosition(const qzstring& viewName, const qzvector3d& position);
    qzmatrix3d GetViewDirection(const qzstring& viewName);
    void SetViewDirection(const qzstring& viewName, const qzmatrix3d& direction);

    bool GetSoundOn();
    double GetSoundVolume(); // clamped to 0..1; not a number gives 0
    void SetSoundVolume(double volume);
    int32_t GetGraphicsQualityMsaa(); // 0, 1 or 3 as stored, else 2

    // The volume as the accessors store and answer it: below 0 or not a number 0, above 1 1.
    static double ClampVolume(double volume);

    bool IsDefaultsOnly() const { return m_DefaultsOnly.load(); }

    bool IsChanged();

private:
    qzsettings_view* FindView(const qzstring& viewName); // under the mutex; null when absent
    qzsettings_view& FindOrAppendView(const qzstring& viewName, double fov);

    qzstring m_Folder;
    qzstring m_FileName;
    qzsettings_sim m_Settings;
    bool m_Changed = false;                  // set by every writer, cleared by Save; nothing else reads it
    std::atomic<bool> m_DefaultsOnly = true; // no base.mcf read yet; cleared by Load outside the mutex
    settings_mutex m_OwnMutex;
    settings_mutex* m_Mutex = &m_OwnMutex;
};
