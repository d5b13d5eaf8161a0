#pragma once
#include <atomic>
#include <thread>

// Watches the device folder for serial ports and HID devices (tty*, hidraw*) that appear or go, and calls a
// function for each change, on a thread of its own. Started and stopped by the video system on the main thread.
class qzplatform_devicewatch
{
public:
    using notify = void (*)();

    qzplatform_devicewatch() = default;
    qzplatform_devicewatch(const qzplatform_devicewatch&) = delete;
    qzplatform_devicewatch& operator=(const qzplatform_devicewatch&) = delete;

    ~qzplatform_devicewatch() { Stop(); }

    // False (logged as a warning) when the folder cannot be watched; device changes then come only from SDL.
    bool Start(notify onChange);
    void Stop();

    // Whether a created or deleted name in the device folder is one the program cares about.
    static bool IsWatchedName(const char* name);

private:
    void Run();

    notify m_Notify = nullptr;
    int m_Watch = -1;         // inotify descriptor
    int m_Wake[2] = {-1, -1}; // pipe that ends the thread's wait
    std::thread m_Thread;
};
