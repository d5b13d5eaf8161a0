#include "gui/base/qzgui.h"

#include "gui/base/qzguidispatchscope.h"

void qzgui::operator delete(qzgui* object, std::destroying_delete_t)
{
    if (qzguidispatchscope::IsOpen())
    {
        qzguidispatchscope::QueueDelete(object);
        return;
    }
    Destroy(object);
}

void qzgui::Destroy(qzgui* object)
{
    // The block began at the most derived object, which a base pointer need not point at.
    void* block = dynamic_cast<void*>(object);
    object->~qzgui();
    ::operator delete(block);
}
