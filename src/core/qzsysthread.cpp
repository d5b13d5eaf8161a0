/*
 * Raises the stop flag before joining, so a thread polling it can finish; repeated calls skip the
 * join.
 */
#include "core/qzsysthread.h"

bool qzsysthread::StopAndJoin()
{
    stop.exchange(true);
    if (thread.joinable())
    {
        thread.join();
    }
    return true;
}
