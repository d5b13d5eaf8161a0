#pragma once
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguiwhitebox.h"

#include <cstdint>

// An IPv4 address entry: four byte fields separated by dots on a white panel (no port). Three digits in a field,
// or a "." (or Right) after at least one, move the focus on to the next field. Any change of a field raises 36 on
// the box; owners read the four fields' values. Owned by its parent; render thread.
class qzguienteripbox : public qzguiwhitebox
{
public:
    static constexpr int kFields = 4;

    qzguienteripbox(); // 0.0.0.0

    std::string_view GetTypeName() const override { return "qzguienteripbox"; }

    // Fills the fields from a dotted text, each clamped to its range: a field reads the number at the start of what
    // is left, then the text up to and including the next "." is dropped. Text without a further dot is read again
    // by every later field, so "7" gives 7.7.7.7; text without a number gives 0.
    void SetAddress(const qzstring& text);
    // A field's change: a focused field of the first three that holds three characters passes the focus on.
    void OnChildEvent(qzguiobject* sender) override;
    // Right or "." passes the focus from a focused, non-empty field of the first three to the next; used either
    // way. Other keys go to the frame.
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguivalue<int32_t>* GetField(int index) const { return m_Fields[index]; }

private:
    // The focused field of the first three that may pass the focus on, -1 for none.
    int AdvancingField(bool needsFull) const;
    void Advance(int from);

    qzguivalue<int32_t>* m_Fields[kFields] = {}; // each inside a holder frame of the box
    bool m_Advancing = false; // a field applying its text on focus loss changes again: no second advance
};
