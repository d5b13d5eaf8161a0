/*
 * Builds one row of the model functions window and feeds its bar from the models' input tables.
 * The constructor creates the widgets and settles the key; IsInTable and ShowValue then find the
 * function by searching the 128 keys for it, the index of the match being the index of its value.
 */
#include "sim/gui/qzmodelfunctionrow.h"

#include "core/strings/qzstringhash.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzfunctioninfo.h"

#include <bit>

namespace
{
constexpr int32_t kProportional = 2;
constexpr int32_t kSwitch = 3;
constexpr int32_t kDualRate = 5;
constexpr int32_t kCentredStyle = 1;
constexpr float kBoxAlpha = 0.5f;
} // namespace

qzmodelfunctionrow::qzmodelfunctionrow(const qzfunctioninfo& info)
    : function(&info)
    , name(info.name)
    , key(info.name_hash)
{
    // A zero hash means the info carries none, so it is computed from the name; the table searches
    // depend on this key.
    if (key == 0)
    {
        key = qzstringhash::FromUtf16(name.GetData(), name.GetLength()).value;
    }
    row = new qzguiframe;
    row->SetSizing(0, 4);
    row->SetNaturalSize(kRowWidth, kRowHeight);

    auto* box = new qzguiwhitebox;
    box->SetSizing(0, 0);
    box->SetNaturalSize(kBoxWidth, kRowHeight);
    box->SetColour({1.0f, 1.0f, 1.0f, kBoxAlpha});
    bar = new qzguivaluebar(0, 0, false);
    bar->SetRange(-1.0f, 1.0f);
    bar->SetTexts(info.display_name.GetText(), info.low_label.GetText(), info.high_label.GetText());
    box->AddChild(bar, 2, {}, 1);
    row->AddChild(box, 4, {1, 4, 1, 1}, 1);

    assignment = new qzguitext(qzstring(), 0, 14, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    row->AddChild(assignment, 4, {}, 1);

    // A centred bar starts at 0, the middle of its -1 to 1 range, and ignores the function's
    // default value.
    if (info.bar_style == kCentredStyle)
    {
        bar->SetState(2);
        bar->GetModel().SetValue(0.0f);
    }
    else
    {
        bar->SetState(0);
        bar->GetModel().SetValue(info.default_value);
    }
}

bool qzmodelfunctionrow::IsListed(const qzfunctioninfo& info)
{
    return info.function_type == kProportional || info.function_type == kSwitch || info.function_type == kDualRate;
}

bool qzmodelfunctionrow::IsAssignmentUsable(const qzconfiginfo_rc& slot)
{
    // Unset is -1, so channel, button or key 0 counts as assigned. One of the two buttons or keys
    // is enough.
    switch (slot.output_channel_mode)
    {
    case qzconfiginfo_rc::kChannel:
        return slot.output_map >= 0;
    case qzconfiginfo_rc::kButtons:
        return slot.button1 != -1 || slot.button2 != -1;
    case qzconfiginfo_rc::kKeys:
        return slot.key1 != -1 || slot.key2 != -1;
    default:
        return false;
    }
}

bool qzmodelfunctionrow::IsInTable(const uint64_t keys[128]) const
{
    for (int32_t i = 0; i < 128; ++i)
    {
        if (keys[i] == key)
        {
            return true;
        }
    }
    return false;
}

void qzmodelfunctionrow::ShowValue(const int32_t values[128], const uint64_t keys[128])
{
    // The low end of the bar's range, kept when no key matches.
    float value = -1.0f;
    for (int32_t i = 0; i < 128; ++i)
    {
        if (keys[i] == key)
        {
            // The table's integers carry float bits, so 0x3F800000 reads as 1.0; a numeric
            // conversion would give about a billion.
            value = std::bit_cast<float>(values[i]);
            break;
        }
    }
    bar->GetModel().SetValue(value);
}
