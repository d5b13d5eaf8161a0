#pragma once
#include "gui/base/qzguiframe.h"

class qzguitext;

// One tab of a tab frame: a skinned frame around a title text or any other item, hit as one unit by its skin's
// shape. It shows its base look (0 first, 1 middle, 2 last, 3 only) and the selected look 4 higher; LEFT and
// RIGHT step the tab frame it belongs to. Owned by the tab frame's tab row; render thread.
class qzguitab : public qzguiframe
{
public:
    static constexpr int32_t kFirst = 0;
    static constexpr int32_t kMiddle = 1;
    static constexpr int32_t kLast = 2;
    static constexpr int32_t kOnly = 3;
    static constexpr int32_t kSelected = 4; // added to the base look

    // A tab with a title text (font size 14, black).
    explicit qzguitab(const qzstring& title);
    // A tab around any item (it may be none), at the left edge; no title text.
    explicit qzguitab(qzguiitem* item);

    std::string_view GetTypeName() const override { return "qzguitab"; }

    const qzguiskin& GetSkin() const override;

    // The title's; a tab without a title answers and takes what any frame does.
    const qzstring& GetText() const override;
    void SetText(const qzstring& text) override;

    // Without modifiers LEFT raises 48 and RIGHT 49 on the tab; every key then goes on to the frame's handling.
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguitext* GetTitle() const { return m_Title; }

    int32_t GetBaseVariant() const { return m_BaseVariant; }

    void SetBaseVariant(int32_t variant) { m_BaseVariant = variant; }

    // The focus mode a tab keeps while it is not selected and has none.
    int32_t GetSavedFocusMode() const { return m_SavedFocusMode; }

    void SetSavedFocusMode(int32_t mode) { m_SavedFocusMode = mode; }

    // Whether the saved focus mode stands for the tab's own, which is then 0 until the tab is selected again.
    bool IsFocusParked() const { return m_FocusParked; }

    void SetFocusParked(bool parked) { m_FocusParked = parked; }

private:
    void Build(qzguiitem* item);

    qzguitext* m_Title = nullptr; // a child; none for tabs around another item
    int32_t m_BaseVariant = kFirst;
    int32_t m_SavedFocusMode = 0;
    bool m_FocusParked = false;
};
