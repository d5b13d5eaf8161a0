#pragma once
#include "core/strings/qzstring.h"

#include <atomic>
#include <thread>

// A thread holder embedded in its owner (render thread, device reader, network loop). The owner
// starts the thread itself: clears stop, sets the name and constructs the thread, whose function
// polls stop. The owner calls StopAndJoin before it destroys the holder.
struct qzsysthread
{
    // Sets stop and joins the thread when it is joinable; returns true. Not from the held thread.
    bool StopAndJoin();

    std::atomic<bool> stop = false;
    qzstring name; // the owner's name for the thread; not given to the operating system
    std::thread thread;
};
