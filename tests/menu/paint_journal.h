/*
 * Turns the events a control receives into lines of text, so that a test can check a whole input
 * sequence by comparing one vector of strings. A test installs answers with Answer or AnswerAll,
 * feeds input, then reads the journal. Controls built on the same journal append to it in the
 * order their handlers run, which also shows the order between controls.
 */
#pragma once
#include "core/strings/qzstring.h"
#include "menu/paint_control.h"
#include "menu/paint_event.h"
#include "menu/paint_pair.h"
#include "menu/paint_pointer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using paint_journal = std::vector<std::string>;

// The name each event is journalled under.
inline const char* paint_EventName(paint_event event)
{
    switch (event)
    {
    case paint_event::Activate:
        return "Activate";
    case paint_event::Tap:
        return "Tap";
    case paint_event::DoubleTap:
        return "DoubleTap";
    case paint_event::Scroll:
        return "Scroll";
    case paint_event::Press:
        return "Press";
    case paint_event::Move:
        return "Move";
    case paint_event::Release:
        return "Release";
    case paint_event::DragStart:
        return "DragStart";
    case paint_event::DragMove:
        return "DragMove";
    case paint_event::DragEnd:
        return "DragEnd";
    case paint_event::PairStart:
        return "PairStart";
    case paint_event::PairMove:
        return "PairMove";
    case paint_event::PairEnd:
        return "PairEnd";
    case paint_event::FocusChanged:
        return "FocusChanged";
    case paint_event::Key:
        return "Key";
    // Events without a case of their own, such as AxisX, share this name and cannot be told apart
    // in a journal.
    default:
        return "other";
    }
}

// A control whose slots, once answered, write "<name> <event>" into a journal and return the answer; it keeps the
// last pointer and pair record and the last FocusChanged argument it got.
class paint_journalcontrol : public paint_control
{
public:
    // The journal is kept by reference, so it must outlive the control and must not be replaced by
    // another object while handlers can still run.
    paint_journalcontrol(paint_journal& journal, const char* name, float x, float y, float width, float height)
        : paint_control(x, y, width, height)
        , m_Journal(journal)
    {
        m_Name = qzstring::ConstructFromChars(64, name);
        m_Tag = name;
    }

    // The slot writes into the journal and returns result.
    void Answer(paint_event event, bool result)
    {
        // The handler captures this, so it stays tied to this very object. An Answer for an event
        // that already has one takes its place, which is how tests change single events after
        // AnswerAll.
        SetHandler(event,
                   [this, event, result](const void* first, const void* second)
                   {
                       std::string line = m_Tag + " " + paint_EventName(event);
                       if (event == paint_event::FocusChanged)
                       {
                           gained = *static_cast<const bool*>(first);
                           line += gained ? " gained" : " lost";
                       }
                       else if (event == paint_event::Key)
                       {
                           // Both arguments are read without a null check: a Key event has to
                           // bring two int32_t values.
                           line += " " + std::to_string(*static_cast<const int32_t*>(first)) + " " +
                                   std::to_string(*static_cast<const int32_t*>(second));
                       }
                       else if (event >= paint_event::PairStart && event <= paint_event::PairEnd)
                       {
                           // The range test needs PairStart, PairMove and PairEnd to stay
                           // neighbours in paint_event.
                           pair = *static_cast<const paint_pair*>(first);
                       }
                       else if (first != nullptr)
                       {
                           // What is left is read as a pointer record, so events with other
                           // arguments, such as the doubles of AxisX, must not be answered through
                           // here. A null argument leaves pointer and seen as they were.
                           pointer = *static_cast<const paint_pointer*>(first);
                           seen[event] = pointer;
                       }
                       // Written whatever the result is, so refused events appear in the journal
                       // too.
                       m_Journal.push_back(line);
                       return result;
                   });
    }

    // Every slot of the pointer gestures answered with the same result.
    void AnswerAll(bool result)
    {
        for (paint_event event :
             {paint_event::Tap, paint_event::DoubleTap, paint_event::Press, paint_event::Move, paint_event::Release,
              paint_event::DragStart, paint_event::DragMove, paint_event::DragEnd, paint_event::PairStart,
              paint_event::PairMove, paint_event::PairEnd})
        {
            Answer(event, result);
        }
    }

    paint_pointer pointer;                     // the last pointer record
    std::map<paint_event, paint_pointer> seen; // the last record of each pointer event
    paint_pair pair;
    bool gained = false;

private:
    paint_journal& m_Journal;
    std::string m_Tag;
};
