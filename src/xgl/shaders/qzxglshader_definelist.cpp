/*
 * Keeps one process-wide list of distinct define texts, in the order they were added, behind a
 * mutex. Each operation holds the lock while it touches the list, and readers get a copy rather
 * than a reference into it.
 */
#include "xgl/shaders/qzxglshader_definelist.h"

#include <mutex>

namespace
{
struct define_list
{
    std::mutex mutex;
    qzlist<qzstring_u8> texts;
};

define_list& GetList()
{
    static define_list list;
    return list;
}
} // namespace

void qzxglshader_definelist::Add(const qzstring_u8& text)
{
    define_list& list = GetList();
    std::lock_guard lock(list.mutex);
    for (const qzstring_u8& entry : list.texts)
    {
        if (entry == text)
        {
            return;
        }
    }
    list.texts.PushBack(text);
}

void qzxglshader_definelist::Remove(const qzstring_u8& text)
{
    define_list& list = GetList();
    std::lock_guard lock(list.mutex);
    // Runs from the end, so a removal shifts only entries already checked.
    for (uint64_t i = list.texts.GetCount(); i > 0; --i)
    {
        if (list.texts[i - 1] == text)
        {
            list.texts.RemoveAt(i - 1);
        }
    }
}

void qzxglshader_definelist::Clear()
{
    define_list& list = GetList();
    std::lock_guard lock(list.mutex);
    list.texts.Clear();
}

bool qzxglshader_definelist::Contains(const qzstring_u8& text)
{
    // Takes no lock itself: Count does, and a thread must not lock a std::mutex it already holds.
    return Count(text) > 0;
}

uint32_t qzxglshader_definelist::Count(const qzstring_u8& text)
{
    define_list& list = GetList();
    std::lock_guard lock(list.mutex);
    uint32_t count = 0;
    for (const qzstring_u8& entry : list.texts)
    {
        count += entry == text ? 1 : 0;
    }
    return count;
}

qzlist<qzstring_u8> qzxglshader_definelist::GetCopy()
{
    define_list& list = GetList();
    std::lock_guard lock(list.mutex);
    qzlist<qzstring_u8> copy;
    copy.Assign(list.texts);
    return copy;
}
