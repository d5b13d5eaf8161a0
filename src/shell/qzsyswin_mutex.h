#pragma once
#include <mutex>

// A plain mutex of the window and render threads (the frame mutex, the event mutex) whose locking a test can
// watch, to check the lock order: inside a frame the frame mutex comes first, the event mutex briefly after it.
// Meets the standard's Lockable requirements. Any thread.
class qzsyswin_mutex
{
public:
    enum class role
    {
        frame,
        event,
    };

    // Called on the locking thread just before a lock is taken and just after it is given back.
    using observer = void (*)(role which, bool taking);

    explicit qzsyswin_mutex(role which)
        : m_Role(which)
    {
    }

    qzsyswin_mutex(const qzsyswin_mutex&) = delete;
    qzsyswin_mutex& operator=(const qzsyswin_mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    // Null: nobody watches. Install while no thread locks one of these mutexes.
    static void SetObserver(observer watcher);

private:
    std::mutex m_Mutex;
    role m_Role;
};
