#pragma once
#include <new>
#include <string_view>

// Root of every GUI class: objects, bindings, timers and the skin records. Render thread only.
// Deleting one while an event dispatch or a timer tick runs only queues it (qzguidispatchscope): the code that
// dispatches still walks the lists and objects a callback may delete, so the destruction waits until the
// outermost dispatch ends. Outside a dispatch, delete destroys at once.
class qzgui
{
public:
    qzgui() = default;
    qzgui(const qzgui&) = delete;
    qzgui& operator=(const qzgui&) = delete;
    virtual ~qzgui() = default;

    // Type tests of the toolkit compare this name with a literal; classes that keep it report their base's.
    virtual std::string_view GetTypeName() const { return "qzgui"; }

    // Destroying delete: decides between destroying now and queueing (above).
    void operator delete(qzgui* object, std::destroying_delete_t);

    // Runs the destructor and frees the block, whatever dispatch is running.
    static void Destroy(qzgui* object);
};
