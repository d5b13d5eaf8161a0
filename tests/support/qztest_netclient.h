#pragma once
#include "net/qzsysnet.h"

#include <thread>

// Starts a client object's network thread as the simulator's client start does: the client loop on the
// object's own thread holder, whose stop flag the object's destructor sets before it joins. Tests only.
inline void qztest_StartNetClient(qzsysnet& net)
{
    qzsysthread& holder = net.GetThread();
    holder.stop = false;
    holder.thread = std::thread([&net] { net.ClientLoop(net.GetThread().stop); });
}
