/*
 * Builds the table of control functions before main and answers lookups in it by name and by stick
 * position. One static object walks the constant rows from first to last, and each row becomes a
 * record through one of two constructors, both of which end by attaching the record to its group.
 * Grouping depends on construction order alone: an owner pointer and a counter carry the state
 * from one record to the next. The lookups scan from place 0 to the first null, so the first
 * matching place wins.
 */
#include "input/qzfunctioninfo.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"

#include <iterator>
#include <utility>

// Constant-initialised to null, so it is ready before tablebuilder writes to it. A static
// initialiser in another source file may still find it empty, because the order between source
// files is not fixed.
qzfunctioninfo* qzfunctioninfo_table[qzfunctioninfo::kTableSize] = {};

namespace
{
constexpr const char* kFunctionInfoContext = "qzfunctioninfo";
constexpr const char* kKey = "none";
constexpr int32_t kHeadingType = 4;

// The building state: records are made one by one in place order before main, on one thread.
qzfunctioninfo* s_GroupOwner = nullptr;
// Place the next record takes: 0 for "Airplane", 78 after all rows are built. Like the owner
// pointer it is constant-initialised, so it is set before the first record is made.
int32_t s_RunningIndex = 0;

// Holds literals only, so kRows is a compile-time constant and needs no initialiser of its own to
// run before tablebuilder. The fields from kind onwards are passed in this order to the full
// constructor; several neighbours are int32_t, so two swapped values still compile.
struct functionrow
{
    // Also becomes the record's lookup key, so after a change here qzfunctioninfo_FindByName no
    // longer finds the old name.
    const char16_t* name;
    const char16_t* low;
    const char16_t* high;
    int32_t kind;
    int32_t stick;
    int32_t type;
    int32_t reset;
    // Lies between the low end at -1 and the high end at +1: Throttle rests at -1, its "-" end,
    // Elevator at 0, midway.
    float value;
    int32_t bar;
    bool expo;
    // True only on rows that directly follow their owner or another of its sub-functions, since a
    // row with false starts a new group. A sub-function put into place 26 while 25 is still blank
    // would be linked to the blank record.
    bool sub;
    bool automatic;
};

// A function's place is its index in every controller and stored configuration: never reorder these rows,
// only fill blank places. Blank places keep the indices of the functions behind them.
// clang-format off
constexpr functionrow kRows[] = {
    {u"Airplane",           u"",       u"",      0, 0, 4, 0,  0.0f, 0, false, false, false}, // 0
    {u"Throttle",           u"-",      u"+",     1, 1, 1, 0, -1.0f, 0, true,  false, false},
    {u"Throttle-1",         u"-",      u"+",     1, 1, 1, 0, -1.0f, 0, true,  true,  false},
    {u"Throttle-2",         u"-",      u"+",     1, 1, 1, 0, -1.0f, 0, true,  true,  false},
    {u"Throttle-3",         u"-",      u"+",     1, 1, 1, 0, -1.0f, 0, true,  true,  false},
    {u"Throttle-4",         u"-",      u"+",     1, 1, 1, 0, -1.0f, 0, true,  true,  false}, // 5
    {u"Elevator",           u"Up",     u"Dn",    1, 2, 1, 0,  0.0f, 1, true,  false, false},
    {u"Elevator-1",         u"Up",     u"Dn",    1, 2, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Elevator-2",         u"Up",     u"Dn",    1, 2, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Elevator-3",         u"Up",     u"Dn",    1, 2, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Elevator-4",         u"Up",     u"Dn",    1, 2, 1, 0,  0.0f, 1, true,  true,  false}, // 10
    {u"Rudder",             u"L",      u"R",     1, 3, 1, 0,  0.0f, 1, true,  false, false},
    {u"Rudder-1",           u"L",      u"R",     1, 3, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Rudder-2",           u"L",      u"R",     1, 3, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Aileron",            u"L",      u"R",     1, 4, 1, 0,  0.0f, 1, true,  false, false},
    {u"Aileron-L1",         u"Up",     u"Dn",    1, 4, 1, 0,  0.0f, 1, true,  true,  false}, // 15
    {u"Aileron-L2",         u"Up",     u"Dn",    1, 4, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Aileron-R1",         u"Dn",     u"Up",    1, 4, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Aileron-R2",         u"Dn",     u"Up",    1, 4, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Flaps",              u"Up",     u"Down",  1, 0, 3, 0, -1.0f, 0, false, false, false},
    {u"Flap-Left",          u"Up",     u"Down",  1, 0, 2, 0,  0.0f, 1, true,  true,  false}, // 20
    {u"Flap-Right",         u"Up",     u"Down",  1, 0, 2, 0,  0.0f, 1, true,  true,  false},
    {u"Airbrake",           u"In",     u"Out",   1, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"Variable-Sweep",     u"-",      u"+",     1, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"Thrust-Vectoring",   u"Dn",     u"Up",    1, 0, 2, 0,  0.0f, 1, false, false, false},
    {u"",                   u"",       u"",      1, 0, 0, 0, -1.0f, 0, false, false, false}, // 25
    {u"",                   u"",       u"",      1, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"Helicopter",         u"",       u"",      0, 0, 4, 0,  0.0f, 0, false, false, false},
    {u"Pitch",              u"-",      u"+",     2, 1, 1, 0,  0.0f, 1, true,  false, false},
    {u"Pitch-1",            u"-",      u"+",     2, 1, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Pitch-2",            u"-",      u"+",     2, 1, 1, 0,  0.0f, 1, true,  true,  false}, // 30
    {u"Pitch-3",            u"-",      u"+",     2, 1, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Pitch-4",            u"-",      u"+",     2, 1, 1, 0,  0.0f, 1, true,  true,  false},
    {u"Nick",               u"Up",     u"Dn",    2, 2, 1, 0,  0.0f, 1, true,  false, false},
    {u"TailRotor",          u"L",      u"R",     2, 3, 1, 0,  0.0f, 1, true,  false, false},
    {u"Roll",               u"L",      u"R",     2, 4, 1, 0,  0.0f, 1, true,  false, false}, // 35
    {u"Heli-Engine",        u"-",      u"+",     2, 0, 3, 0, -1.0f, 0, false, false, true},
    {u"Heli-Engine-1",      u"-",      u"+",     2, 0, 1, 0, -1.0f, 0, false, true,  true},
    {u"Heli-Engine-2",      u"-",      u"+",     2, 0, 1, 0, -1.0f, 0, false, true,  true},
    {u"Heli-Engine-3",      u"-",      u"+",     2, 0, 1, 0, -1.0f, 0, false, true,  true},
    {u"Heli-Engine-4",      u"-",      u"+",     2, 0, 1, 0, -1.0f, 0, false, true,  true},  // 40
    {u"Gyro-Sensitivity",   u"-",      u"+",     2, 0, 2, 0,  0.0f, 0, false, false, false},
    {u"Flight-Mode",        u"Normal", u"Acro",  2, 0, 3, 0, -1.0f, 0, false, false, false},
    {u"Autorotation",       u"Off",    u"On",    2, 0, 3, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      2, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      2, 0, 0, 0, -1.0f, 0, false, false, false}, // 45
    {u"Glider",             u"",       u"",      0, 0, 4, 0,  0.0f, 0, false, false, false},
    {u"Glider-Engine",      u"-",      u"+",     1, 1, 2, 0, -1.0f, 0, false, false, false},
    {u"Glider-Airbrake",    u"-",      u"+",     1, 1, 2, 0, -1.0f, 0, false, false, false},
    {u"Glider-Start",       u"Hold",   u"Start", 1, 0, 0, 1, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      1, 0, 0, 0, -1.0f, 0, false, false, false}, // 50
    {u"",                   u"",       u"",      1, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"General Functions",  u"",       u"",      0, 0, 4, 0,  0.0f, 0, false, false, false},
    {u"Retractable-Gear",   u"Up",     u"Down",  0, 0, 3, 1, -1.0f, 2, false, false, false},
    {u"Wheel-Brake",        u"Off",    u"On",    0, 0, 3, 1, -1.0f, 0, false, false, false},
    {u"Smoke",              u"Off",    u"On",    0, 0, 3, 0, -1.0f, 0, false, false, false}, // 55
    {u"Hook",               u"Closed", u"Open",  0, 0, 3, 1, -1.0f, 0, false, false, false},
    {u"Special-Functions",  u"-",      u"+",     0, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"Retractable-Engine", u"Out",    u"In",    0, 0, 2, 1, -1.0f, 0, false, false, false},
    {u"Release-Load",       u"Closed", u"Open",  0, 0, 2, 1, -1.0f, 0, false, false, false},
    {u"Cockpit",            u"Closed", u"Open",  0, 0, 2, 0, -1.0f, 0, false, false, false}, // 60
    {u"Lights",             u"Off",    u"On",    0, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      0, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"Throttle-Cut",       u"On",     u"Cut",   0, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      0, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      0, 0, 0, 0, -1.0f, 0, false, false, false}, // 65
    {u"",                   u"",       u"",      0, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"",                   u"",       u"",      0, 0, 0, 0, -1.0f, 0, false, false, false},
    {u"Dual-Rate",          u"Off",    u"On",    0, 0, 5, 0, -1.0f, 0, false, false, false},
    {u"AUX",                u"",       u"",      0, 0, 4, 0,  0.0f, 0, false, false, false},
    {u"AUX-1(1-way)",       u"-",      u"+",     0, 0, 2, 0, -1.0f, 0, false, false, false}, // 70
    {u"AUX-2(1-way)",       u"-",      u"+",     0, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"AUX-3(1-way)",       u"-",      u"+",     0, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"AUX-4(1-way)",       u"-",      u"+",     0, 0, 2, 0, -1.0f, 0, false, false, false},
    {u"AUX-A(2-way)",       u"-",      u"+",     0, 0, 2, 0,  0.0f, 1, false, false, false},
    {u"AUX-B(2-way)",       u"-",      u"+",     0, 0, 2, 0,  0.0f, 1, false, false, false}, // 75
    {u"AUX-C(2-way)",       u"-",      u"+",     0, 0, 2, 0,  0.0f, 1, false, false, false},
    {u"AUX-D(2-way)",       u"-",      u"+",     0, 0, 2, 0,  0.0f, 1, false, false, false},
};
// clang-format on

static_assert(std::size(kRows) == 78 && std::size(kRows) < qzfunctioninfo::kTableSize);

// The constructor called here advances the grouping state, so this must run once per row and in
// row order.
qzfunctioninfo* CreateRecord(const functionrow& row)
{
    // The temporaries are registered only while the record moves their texts into its own entries.
    qzlocalizedtext nameText(__FILE__, kFunctionInfoContext, kKey, row.name);
    // A heading uses the name alone: whatever its row holds for labels, stick, value or flags is
    // not read.
    if (row.type == kHeadingType)
    {
        return qzmemory_Create<qzfunctioninfo>(nameText);
    }
    // Named objects, because the constructor takes non-const references and moves out of them.
    qzlocalizedtext lowText(__FILE__, kFunctionInfoContext, kKey, row.low);
    qzlocalizedtext highText(__FILE__, kFunctionInfoContext, kKey, row.high);
    return qzmemory_Create<qzfunctioninfo>(nameText, lowText, highText, row.kind, row.stick, row.type, row.reset,
                                           row.value, row.bar, row.expo, row.sub, row.automatic);
}

// Fills the table before main. A record that cannot be allocated leaves its place null, which ends every
// walk there: the functions behind it are simply not offered.
struct tablebuilder
{
    tablebuilder()
    {
        // Ascending order is required: CreateRecord is not told i, and a record finds its place by
        // counting those built before it.
        for (size_t i = 0; i < std::size(kRows); ++i)
        {
            qzfunctioninfo_table[i] = CreateRecord(kRows[i]);
        }
    }
};

// Nothing refers to this object by name; its constructor fills the table as a side effect, and
// without it every place would stay null.
const tablebuilder s_TableBuilder;
} // namespace

// Fields not listed keep their in-class defaults, so a heading has model kind 0 and stick 0. That
// makes qzfunctioninfo_FindByStick pass over it, while qzfunctioninfo_FindByName can still return
// it.
qzfunctioninfo::qzfunctioninfo(qzlocalizedtext& nameText)
    : name(nameText.GetText())
    , name_hash(qzstringhash::FromString(name).value)
    , display_name(qzlocalizedtext::ConstructMove(nameText))
    , low_label(__FILE__, kFunctionInfoContext, kKey, u"")
    , high_label(__FILE__, kFunctionInfoContext, kKey, u"")
    , function_type(kHeadingType)
{
    // A heading is never a sub-function, so it starts a group; it gets no links because the record after it
    // is never a sub-function either.
    AttachToGroup();
}

// Members are initialised in the order the class declares them, whatever the order here. name must
// stay declared ahead of name_hash, which is computed from it, and ahead of display_name, because
// ConstructMove takes nameText over. As a copy, name remains the lookup key when a loaded language
// changes the shown text.
qzfunctioninfo::qzfunctioninfo(qzlocalizedtext& nameText, qzlocalizedtext& lowText, qzlocalizedtext& highText,
                               int32_t modelKind, int32_t stickAxis, int32_t functionType, int32_t resetOnRestart,
                               float defaultValue, int32_t barStyle, bool expoRate, bool isSubFunction,
                               bool offersAutomatic)
    : name(nameText.GetText())
    , name_hash(qzstringhash::FromString(name).value)
    , display_name(qzlocalizedtext::ConstructMove(nameText))
    , low_label(qzlocalizedtext::ConstructMove(lowText))
    , high_label(qzlocalizedtext::ConstructMove(highText))
    , model_kind(modelKind)
    , stick(stickAxis)
    , function_type(functionType)
    , reset_on_restart(resetOnRestart)
    , default_value(defaultValue)
    , bar_style(barStyle)
    , expo_rate(expoRate)
    , is_sub_function(isSubFunction)
    , offers_automatic(offersAutomatic)
{
    // Comes last because it reads is_sub_function and may make this record the owner that later
    // records write to.
    AttachToGroup();
}

// Traced from the start: Airplane takes place 0 and becomes owner, Throttle takes 1 and replaces
// it, then Throttle-1 to Throttle-4 push 2, 3, 4 and 5 into Throttle's links. Elevator, at 6, is
// the next owner.
void qzfunctioninfo::AttachToGroup()
{
    // A sub-function met before any owner falls through and becomes an owner itself, so a null
    // owner is never dereferenced.
    if (is_sub_function && s_GroupOwner != nullptr)
    {
        // Links hold only valid places behind the first one; a record outside that range is still
        // counted below.
        if (s_RunningIndex >= 1 && s_RunningIndex < kTableSize)
        {
            s_GroupOwner->links.PushBack(s_RunningIndex);
        }
        ++s_RunningIndex;
        return;
    }
    // The previous owner gains no more links from here on, as nothing leads back to it.
    s_GroupOwner = this;
    ++s_RunningIndex;
}

// Compares with the stored name and not with display_name, so a match does not depend on the
// language. Headings take part in the scan: "Glider" gives 46.
int32_t qzfunctioninfo_FindByName(const qzstring& text)
{
    // Blank places have an empty name, so without this test an empty text would match the first of
    // them, place 25.
    if (text.IsEmpty())
    {
        return -1;
    }
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzstring& candidate = qzfunctioninfo_table[i]->name;
        if (candidate.GetLength() == text.GetLength() && candidate == text)
        {
            return i;
        }
    }
    return -1;
}

// clang-format off
const int32_t stick_mode_axis[9][4] = {
    {0, 2, 1, 3}, // custom: shown like mode 2
    {2, 0, 1, 3}, // mode 1
    {0, 2, 1, 3}, // mode 2
    {2, 0, 3, 1}, // mode 3
    {0, 2, 3, 1}, // mode 4
    {2, 0, 1, 3}, // modes 5 to 8: 1 to 4 with the throttle reversed
    {0, 2, 1, 3},
    {2, 0, 3, 1},
    {0, 2, 3, 1},
};

// Only the first column, stick 1, ever turns negative: [5][0] is -1 while [5][1] stays 1. Both
// indices must keep the meaning they have in stick_mode_axis, since a function's position and sign
// are read with the same pair.
const float stick_mode_sign[9][4] = {
    {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
    {-1, 1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, 1, 1},
};

// clang-format on

uint32_t qzfunctioninfo_FindByStick(int32_t position, int32_t modelKind, int32_t mode)
{
    // mode indexes stick_mode_axis directly, so it has to be checked before the loop.
    if (position < 0 || position > 3 || mode < 0 || mode > 8)
    {
        return 0;
    }
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        // The range test on stick must come before the table access, because a function without a
        // stick has 0 and would read column -1. For position 0 in mode 1, the row {2, 0, 1, 3} has
        // its 0 in the second column, so stick 2 matches: model kind 1 gives Elevator at 6, kind 2
        // gives Nick at 33.
        if (info.stick >= 1 && info.stick <= 4 && info.model_kind == modelKind &&
            stick_mode_axis[mode][info.stick - 1] == position)
        {
            // The first hit is the main function, because sub-functions share its stick but stand
            // behind it: Pitch at 28 comes before Pitch-1 at 29. Glider-Engine also has kind 1 and
            // stick 1, but Throttle at 1 is met earlier.
            return uint32_t(i);
        }
    }
    // Cannot be mistaken for a hit, since place 0 is the "Airplane" heading and its stick is 0.
    return 0;
}
