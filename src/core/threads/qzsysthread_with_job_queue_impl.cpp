/*
 * Runs jobs on one worker thread, with a mutex-guarded deque between it and the posting threads. A
 * job stays at the front of the deque while it runs, so an empty deque means that no work is left.
 * Posting, finishing and clearing all signal the one condition variable.
 */
#include "core/threads/qzsysthread_with_job_queue_impl.h"

#include <utility>

qzsysthread_with_job_queue_impl::qzsysthread_with_job_queue_impl()
    : m_Thread([this] { Run(); })
{
}

qzsysthread_with_job_queue_impl::~qzsysthread_with_job_queue_impl()
{
    if (m_Thread.joinable())
    {
        // The drain must come before m_Stop is set, because Run tests the flag first and would
        // return with jobs still queued.
        WaitUntilEmpty();
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
            m_Condition.notify_all();
        }
        m_Thread.join();
    }
    ClearJobs();
}

void qzsysthread_with_job_queue_impl::Post(Job&& job)
{
    std::lock_guard lock(m_Mutex);
    m_Jobs.push_back(std::move(job));
    m_Condition.notify_all();
}

void qzsysthread_with_job_queue_impl::WaitUntilEmpty()
{
    std::unique_lock lock(m_Mutex);
    m_Condition.wait(lock, [this] { return m_Jobs.empty(); });
}

void qzsysthread_with_job_queue_impl::ClearJobs()
{
    std::lock_guard lock(m_Mutex);
    if (m_Running && !m_Jobs.empty())
    {
        // The running job stays at the front: the worker pops it when it has finished.
        m_Jobs.erase(m_Jobs.begin() + 1, m_Jobs.end());
    }
    else
    {
        std::deque<Job>().swap(m_Jobs);
    }
    m_Condition.notify_all();
}

void qzsysthread_with_job_queue_impl::Run()
{
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        m_Condition.wait(lock, [this] { return !m_Jobs.empty() || m_Stop; });
        if (m_Stop)
        {
            return;
        }
        // Copied, not moved, so the queued entry stays intact until the pop.
        Job job = m_Jobs.front();
        m_Running = true;
        // Running unlocked lets the job call Post or ClearJobs, which take this mutex.
        lock.unlock();
        job();
        lock.lock();
        m_Running = false;
        m_Jobs.pop_front();
        m_Condition.notify_all();
    }
}
