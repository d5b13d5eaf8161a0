/*
 * Forwards to a standard mutex and tells the observer, when one is set, of each taking and giving
 * back.
 */
#include "shell/qzsyswin_mutex.h"

#include <atomic>

namespace
{
std::atomic<qzsyswin_mutex::observer> watcher = nullptr;
} // namespace

void qzsyswin_mutex::lock()
{
    const observer watching = watcher.load();
    if (watching != nullptr)
    {
        watching(m_Role, true);
    }
    m_Mutex.lock();
}

bool qzsyswin_mutex::try_lock()
{
    const observer watching = watcher.load();
    if (watching != nullptr)
    {
        watching(m_Role, true);
    }
    if (m_Mutex.try_lock())
    {
        return true;
    }
    // The taking was announced above, so a failed try has to take it back.
    if (watching != nullptr)
    {
        watching(m_Role, false);
    }
    return false;
}

void qzsyswin_mutex::unlock()
{
    m_Mutex.unlock();
    // Another thread may hold the mutex before this report.
    const observer watching = watcher.load();
    if (watching != nullptr)
    {
        watching(m_Role, false);
    }
}

void qzsyswin_mutex::SetObserver(observer watching)
{
    watcher.store(watching);
}
