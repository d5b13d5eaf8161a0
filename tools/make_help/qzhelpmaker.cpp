/*
 * Holds the help texts as constant tables and turns them into the two help files. Each table row
 * becomes one tip with a single English description, appended to a qztips object in memory.
 * WriteHelpFiles fills one such object per file through the two Build methods, then saves them one
 * after the other. The Build methods touch no files, so they can also be used alone to get the
 * pages in memory.
 */
#include "qzhelpmaker.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "gui/dialogs/qztips.h"

#include <cstring>
#include <iterator>

namespace
{
// One row of a help table. The pointers refer to string literals, so a row owns nothing and the
// tables can be constexpr.
struct page_text
{
    const char* helpId;
    const char* topic;
    const char* text; // '#' breaks the line
};

// The pages of the contest and training windows, in the order of qzhelpmaker::kHelpIds.
constexpr page_text kGeneralHelp[] = {
    {"airrace", "Air Race",
     "Fly the course through its gates in the given order as fast as you can.#"
     "A gate counts when the model passes between its posts in the direction of the course. A missed gate must be "
     "flown again before the next one counts.#"
     "The clock starts at the first gate and stops at the last one."},
    {"balloonpop", "Balloon Pop",
     "Balloons float above the field. Pop them with your model, one after the other.#"
     "Each balloon you touch bursts and counts. The contest ends when all balloons are gone or the time is up.#"
     "Fly slowly near the balloons: a gentle touch is enough."},
    {"heli_precision", "Heli Precision",
     "Fly the helicopter through the course of the scenery, station by station.#"
     "At each station hold the heli steady over the marked spot for the time shown, then go on to the next.#"
     "Drifting off the spot costs points; a smooth hover earns them."},
    {"limbo", "Limbo",
     "Fly under the limbo bar between its two poles without touching it.#"
     "After each clean pass the bar is lowered. Touching the bar or a pole ends the round.#"
     "Line up early and keep the wings level through the gap."},
    {"pylonrace", "Pylon Race",
     "Race around the pylons for the given number of laps.#"
     "Turn outside every pylon: cutting inside one is a cut and is penalised.#"
     "The fastest time over all laps wins."},
    {"torque_trainer", "Torque Trainer",
     "Hold the model in a torque roll near the ground: nose straight up, hanging on the propeller.#"
     "The trainer takes over the controls you leave to it with the assist sliders. Lower a slider to fly that "
     "control more on your own.#"
     "Align to Viewer keeps the model's belly turned towards you."},
    {"hover_trainer", "Hover Trainer",
     "Hover the heli at a constant height above the ground.#"
     "The trainer helps on the controls you leave to it with the assist sliders. Lower a slider to fly that "
     "control more on your own.#"
     "Start with all assists up and take them back one by one."},
    {"spot_landing", "Spot Landing",
     "Land the model as close to the marked spot as you can.#"
     "The distance from the spot where the model comes to rest gives the score. A crash or a landing outside "
     "the field scores nothing."},
    {"spot_landing_onesided", "Spot Landing: One Side",
     "Land on the marked spot, approaching from the marked side only.#"
     "A touchdown short of the spot on the approach side counts; rolling past the far end does not."},
    {"spot_landing_circular", "Spot Landing: Circle",
     "Land inside the circle around the marked spot.#"
     "The closer to the centre the model stops, the higher the score."},
    {"spot_landing_autorot", "Autorotation Landing",
     "Cut the helicopter's engine at height and land on the marked spot in autorotation.#"
     "Keep the rotor speed up on the way down, flare just above the ground and set the heli down softly on "
     "the spot."},
};

// These rows all carry the same id, so unlike the general pages they have no id list to match: a
// tip is added or removed here alone.
constexpr page_text kTips[] = {
    {qzhelpmaker::kTipsId, "Tip Of The Day",
     "Press Escape to close the window in front, or to leave the flight and go back to the menu."},
    {qzhelpmaker::kTipsId, "Tip Of The Day",
     "Lost your model? Reset it to the start position and try again; practice is free in the simulator."},
    {qzhelpmaker::kTipsId, "Tip Of The Day",
     "Calibrate your transmitter before the first flight so that the sticks reach their full travel."},
    {qzhelpmaker::kTipsId, "Tip Of The Day",
     "Start with little wind and a trainer model.#Once you feel at home, add wind and gusts step by step."},
};

// The length is counted up to the terminating zero, so the text must not be null.
qzstring Text(const char* text)
{
    return qzstring::ConstructFromChars(std::strlen(text), text);
}

// Appends the pages in table order and leaves entries already in tips alone.
void AddPages(qztips& tips, const page_text* pages, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The pointers to the new tip and its description are used only within this round, before
        // the next page is appended to the list.
        qztip* tip = tips.tips.EmplaceBack();
        tip->help_id = Text(pages[i].helpId);
        qztip_description_localized* description = tip->tips_localized.EmplaceBack();
        description->language = Text("en");
        description->topic = Text(pages[i].topic);
        description->text = Text(pages[i].text);
    }
}

// The object is passed together with its type descriptor; the result of the save is handed on
// unchanged.
bool Write(const std::string& path, qztips& tips)
{
    qz2file file;
    return file.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), {&qztips::GetType(), &tips});
}
} // namespace

// Compares only the number of rows, 11 against 11. Two swapped rows or a misspelt id still
// compile, so order and spelling must be kept in step with kHelpIds by hand.
static_assert(std::size(kGeneralHelp) == std::size(qzhelpmaker::kHelpIds));

// Expects an empty object: a second call on the same one would append the 11 pages again and leave
// 22.
void qzhelpmaker::BuildGeneralHelp(qztips& tips)
{
    AddPages(tips, kGeneralHelp, std::size(kGeneralHelp));
}

void qzhelpmaker::BuildTipsOfTheDay(qztips& tips)
{
    AddPages(tips, kTips, std::size(kTips));
}

bool qzhelpmaker::WriteHelpFiles(const std::string& folder)
{
    qztips general;
    BuildGeneralHelp(general);
    qztips tipsOfTheDay;
    BuildTipsOfTheDay(tipsOfTheDay);
    // The names are joined without a separator, so "data/help/" gives
    // "data/help/general_help.qzh", while "data/help" would give "data/helpgeneral_help.qzh". When
    // the first write fails the second is not tried; when only the second fails, the first file
    // stays written although the result is false.
    return Write(folder + "general_help.qzh", general) && Write(folder + "tipsoftheday.qzh", tipsOfTheDay);
}
