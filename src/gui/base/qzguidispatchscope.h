#pragma once

class qzgui;
class qzguiobject;

// Marks an event dispatch or a timer tick in progress, for as long as the scope lives; scopes nest. Callbacks run
// inside may delete objects, bindings and timers that the dispatching code still walks: such deletions wait in a
// queue, and the list entries taken out meanwhile are left empty (skipped by every walk) instead of moving the
// rest down under a running index. When the outermost scope ends, the lists are compacted and the queue is
// destroyed in request order. Render thread only.
class qzguidispatchscope
{
public:
    qzguidispatchscope() { ++s_Depth; }

    ~qzguidispatchscope()
    {
        if (--s_Depth == 0 && s_Pending)
        {
            Flush();
        }
    }

    qzguidispatchscope(const qzguidispatchscope&) = delete;
    qzguidispatchscope& operator=(const qzguidispatchscope&) = delete;

    static bool IsOpen() { return s_Depth > 0; }

    // Only while a scope is open: destroyed when the outermost one ends.
    static void QueueDelete(qzgui* object);

    // Only while a scope is open: the object's binding or timer list holds empty entries to take out.
    static void QueueCompact(qzguiobject* object);

    // The object is being destroyed before the compaction it asked for.
    static void Forget(qzguiobject* object);

private:
    static void Flush();

    static inline int s_Depth = 0;        // open scopes
    static inline bool s_Pending = false; // something waits for the outermost scope's end
};
