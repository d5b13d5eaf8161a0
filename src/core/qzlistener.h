#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"

#include <cstdint>

class qzfile_chunk;
template <typename T> class qztree_of;
using qztree = qztree_of<qzfile_chunk>; // the file library's chunk tree

// The interface through which optional features (contest and training extras, a scenery's course) hear
// the simulator's main events without the simulator knowing them. Constructing a listener registers it,
// destroying it unregisters it. Senders walk GetList in order and call one operation on every listener.
// Render thread only: the registry has no lock, and a listener must not destroy itself from inside one of
// its own operations while a sender walks the list.
class qzlistener
{
public:
    using list_type = qzlist<qzlistener*, 8>; // grows by capacity × 3/2 + 8

    qzlistener();
    qzlistener(const qzlistener&) = delete;
    qzlistener& operator=(const qzlistener&) = delete;
    // Removes the first occurrence from the registry, if any; later listeners keep their order.
    virtual ~qzlistener();

    // The simulator GUI has built its windows.
    virtual void OnCreateWindows() = 0;
    // The simulator GUI destroys its windows, or the simulator shuts down.
    virtual void OnShutdown() = 0;
    // Every frame the simulation is not paused; both times in seconds of simulated time.
    virtual void OnFrame(double advanced, double total) = 0;
    // Before a model is reset: make *counter non-zero to keep the reset from happening now.
    virtual void OnResetRequest(int32_t* counter) = 0;
    // A pilot's model was placed anew (reset or moved) since the last frame.
    virtual void OnModelPlaced(int32_t pilot) = 0;
    // The scenery definition has been read; listeners read their own records from its chunk tree.
    virtual void OnSceneryDefinition(qztree* definition) = 0;
    virtual void OnSceneryLoaded() = 0;
    // A model or scenery is about to be loaded, or a pilot's aircraft has just been loaded, or the controller
    // set-up starts searching for devices.
    virtual void OnModelChange() = 0;

    // The simulator GUI recomputes which menu entries and windows are available.
    virtual void OnRefreshMenus() {}

    // Nothing sends these two; they keep their place for features that may want them.
    virtual void OnReserved1() {}

    virtual void OnReserved2() {}

    static list_type& GetList();
    // Calls the function for every listener in list order.
    static void Broadcast(const qzfunction<void(qzlistener&)>& function);
    // Asks every listener with a counter starting at 0; true (reset now) when it is still 0 afterwards.
    static bool RequestReset();

private:
    uint64_t m_Reserved = 0; // kept for derived features; the base never reads it
};

// Forwarders for Broadcast.
void qzlistener_ForwardModelChange(qzlistener& listener);
void qzlistener_ForwardResetRequest(qzlistener& listener, int32_t* counter);
