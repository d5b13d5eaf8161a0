#pragma once
#include "core/memory/qzlist.h"
#include "gui/widgets/qzguikeyicon.h"

#include <cstdint>

// A key cap that picks a key for a binding: it shows the chosen key's name and, while focused, waits for the user
// to press a key of the allowed list (the controller set-up's assignable keys). A chosen key raises 36 (the owner
// reads GetKey) and then 58, which ends the wait; Escape ends it without a change. Every key that reaches the icon
// is used up, so nothing else acts on a key pressed to be chosen. Owned by its parent; render thread.
class qzguikeyselecticon : public qzguikeyicon
{
public:
    qzguikeyselecticon(); // no key, shown as three blanks

    std::string_view GetTypeName() const override { return "qzguikeyselecticon"; }

    // Key code plus modifier bits; 0 or less means none. Shows the key's name, or three blanks for none.
    void SetKey(int32_t key);
    // Focused, the name is shown selected (highlighted); unfocused, the selection is cleared.
    void MarkFocusPath(int flag) override;
    int OnKeyDown(int key, int modifiers, int character) override;

    int32_t GetKey() const { return m_Key; }

    bool AcceptsModifiers() const { return m_AcceptModifiers; }

    void SetAcceptModifiers(bool accept) { m_AcceptModifiers = accept; }

    // Null or empty: no key can be chosen.
    void SetAllowedKeys(const qzlist<int32_t>* keys) { m_AllowedKeys = keys; }

private:
    int32_t m_Key = 0;
    bool m_AcceptModifiers = false;                 // false: a key held with Shift, Control or Alt is ignored
    const qzlist<int32_t>* m_AllowedKeys = nullptr; // not owned; the controller set-up's list
};

// The list new icons check keys against. It is the controller set-up's list of assignable keys, which lives above
// the GUI, so the program hands it in at start; until then new icons accept no key.
void qzguikeyselecticon_SetDefaultAllowedKeys(const qzlist<int32_t>* keys);
