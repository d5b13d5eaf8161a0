#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"

#include <cstdint>

// One control function, the vocabulary between the pilot's controls and the models' receivers. The records
// live in qzfunctioninfo_table, built once by a static initialiser before main and read-only afterwards, so
// any thread may read them; only the current texts of the three text entries change, when a language loads.
class qzfunctioninfo
{
public:
    static constexpr int32_t kTableSize = 128;

    // Heading form: a group title ("Airplane", "AUX", ...) with empty labels and type 4.
    explicit qzfunctioninfo(qzlocalizedtext& nameText);
    // Full form. The name is copied from the entry's current text; the entries are moved into the record.
    qzfunctioninfo(qzlocalizedtext& nameText, qzlocalizedtext& lowText, qzlocalizedtext& highText, int32_t modelKind,
                   int32_t stickAxis, int32_t functionType, int32_t resetOnRestart, float defaultValue,
                   int32_t barStyle, bool expoRate, bool isSubFunction, bool offersAutomatic);
    qzfunctioninfo(const qzfunctioninfo&) = delete;
    qzfunctioninfo& operator=(const qzfunctioninfo&) = delete;

    // Takes the next table index: a sub-function joins the links of the current group owner, any other
    // record becomes the owner. Records are made in place order, so the running index is their place.
    void AttachToGroup();

    qzstring name;          // exact, case-sensitive key; empty for a blank place
    uint64_t name_hash = 0; // qzstringhash of name, what receivers look functions up by
    qzlocalizedtext display_name;
    qzlocalizedtext low_label;  // the value -1 end
    qzlocalizedtext high_label; // the value +1 end
    int32_t model_kind = 0;     // 0 any, 1 airplane (gliders included), 2 helicopter
    int32_t stick = 0;          // 0 none, 1 throttle/collective, 2 elevator, 3 rudder, 4 aileron
    int32_t function_type = 0;  // 0 not assignable, 1 stick, 2 proportional, 3 switch, 4 heading, 5 dual rate
    int32_t reset_on_restart = 0;
    float default_value = 0.0f; // rest value: -1 one-way and switches, 0 centred
    int32_t bar_style = 0;      // 0 one-sided, 1 centred, 2 one-sided with the bound sign inverted
    bool expo_rate = false;
    bool is_sub_function = false;
    bool offers_automatic = false;
    qzlist<int32_t, 16> links; // table indices of the sub-functions, in table order
};

// Place i is function i of every controller and configuration file. Places 0 to 77 hold records, the rest
// are null; every walk starts at 0 and ends at the first null place.
extern qzfunctioninfo* qzfunctioninfo_table[qzfunctioninfo::kTableSize];

// Index of the record whose name equals text exactly, or -1 (also for an empty text).
int32_t qzfunctioninfo_FindByName(const qzstring& text);

// Transmitter stick modes 0..8 ("Custom", "Mode 1" .. "Mode 4", then the same with the throttle reversed),
// indexed [mode][stick - 1]: the stick-map position (0 left vertical, 1 left horizontal, 2 right vertical,
// 3 right horizontal) of each stick function, and the sign it gets. Mode 0 reads like mode 2.
extern const int32_t stick_mode_axis[9][4];
extern const float stick_mode_sign[9][4];

// The first stick function of modelKind that mode places on the stick-map position; 0 when none, when the
// position is outside 0..3 or the mode outside 0..8 (modes come from configuration files).
uint32_t qzfunctioninfo_FindByStick(int32_t position, int32_t modelKind, int32_t mode);
