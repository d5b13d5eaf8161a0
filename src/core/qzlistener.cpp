#include "core/qzlistener.h"

qzlistener::qzlistener()
{
    GetList().PushBack(this);
}

qzlistener::~qzlistener()
{
    list_type& list = GetList();
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list.data[i] == this)
        {
            list.RemoveAt(i);
            return;
        }
    }
}

qzlistener::list_type& qzlistener::GetList()
{
    static list_type list;
    return list;
}

void qzlistener::Broadcast(const qzfunction<void(qzlistener&)>& function)
{
    list_type& list = GetList();
    // The count is read each turn: a listener created by an operation is reached too, and one that
    // removed another does not send us past the end.
    for (uint64_t i = 0; i < list.count; ++i)
    {
        function(*list.data[i]);
    }
}

bool qzlistener::RequestReset()
{
    int32_t counter = 0;
    Broadcast([&counter](qzlistener& listener) { qzlistener_ForwardResetRequest(listener, &counter); });
    return counter == 0;
}

void qzlistener_ForwardModelChange(qzlistener& listener)
{
    listener.OnModelChange();
}

void qzlistener_ForwardResetRequest(qzlistener& listener, int32_t* counter)
{
    listener.OnResetRequest(counter);
}
