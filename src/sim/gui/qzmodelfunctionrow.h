#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzfunctioninfo;
class qzguiframe;
class qzguitext;
class qzguivaluebar;
struct qzconfiginfo_rc;

// One row of the model functions window: a control function's value bar in a white box and the name of the
// transmitter control it is assigned to, in a row frame shown or hidden as a whole. The record only points at the
// row's items; the frame belongs to the window once added. Render thread only.
class qzmodelfunctionrow
{
public:
    static constexpr int32_t kRowWidth = 392; // pixels
    static constexpr int32_t kRowHeight = 22;
    static constexpr int32_t kBoxWidth = 280;

    // Builds the row for the function: bar texts from its names, value from its rest value.
    explicit qzmodelfunctionrow(const qzfunctioninfo& function);

    // The functions the window lists: proportional (2), switch (3) and dual rate (5).
    static bool IsListed(const qzfunctioninfo& function);
    // Whether a slot gives the function a value: a channel that is set, or two buttons or two keys of which at
    // least one is set.
    static bool IsAssignmentUsable(const qzconfiginfo_rc& slot);

    // Whether the key is one of the table's.
    bool IsInTable(const uint64_t keys[128]) const;
    // The bar shows the key's value in the table (float values stored bitwise), −1 when the key is missing.
    void ShowValue(const int32_t values[128], const uint64_t keys[128]);

    qzguiframe* row = nullptr;       // not owned once added to a frame
    qzguivaluebar* bar = nullptr;    // inside the row's white box
    qzguitext* assignment = nullptr; // beside it, initially empty
    const qzfunctioninfo* function = nullptr;
    qzstring name;
    uint64_t key = 0; // the hashed name, as the models' input tables key the function
};
