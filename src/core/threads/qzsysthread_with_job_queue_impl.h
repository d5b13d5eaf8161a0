#pragma once
#include "core/memory/qzfunction.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A worker thread that runs posted jobs one at a time, in posting order. Created on the heap with
// its worker running and held through a pointer by its user (the log's asynchronous writer is
// one). Any thread may post; a job may post further jobs. Destruction drains the queue first.
class qzsysthread_with_job_queue_impl
{
public:
    using Job = qzfunction<void()>;

    qzsysthread_with_job_queue_impl();
    ~qzsysthread_with_job_queue_impl();
    qzsysthread_with_job_queue_impl(const qzsysthread_with_job_queue_impl&) = delete;
    qzsysthread_with_job_queue_impl& operator=(const qzsysthread_with_job_queue_impl&) = delete;

    // Queues the job at the tail; never waits for the worker.
    void Post(Job&& job);

    // Returns once the queue is empty. A running job stays queued until it has finished, so this
    // also waits for it; calling it from a job would wait for itself.
    void WaitUntilEmpty();

    // Drops every queued job unrun and frees the queue's storage; a job already running finishes.
    void ClearJobs();

private:
    void Run();

    bool m_Stop = false;    // guarded by m_Mutex
    bool m_Running = false; // the front job is running; guarded by m_Mutex
    std::deque<Job> m_Jobs;
    std::mutex m_Mutex;
    // Signalled after every posted and every finished job; the worker and WaitUntilEmpty wait on it.
    std::condition_variable m_Condition;
    std::thread m_Thread; // declared last: it starts once the members above exist
};
