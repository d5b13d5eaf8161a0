/*
 * Raises the stop flag before joining, because join returns only once the polling thread function
 * has ended.
 */
#include "core/threads/qzsysthread.h"

bool qzsysthread::StopAndJoin()
{
    stop.exchange(true);
    if (thread.joinable())
    {
        thread.join();
    }
    return true;
}
