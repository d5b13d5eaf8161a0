#pragma once
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguiwhitebox.h"

// A white box holding a number editor and a caption beside it: the box of the set-up pages' numbers. Owners read
// and set the number through GetEditor() and hear the box's change 36, which carries the editor. Built for int32
// and double. Owned by its frame; render thread only.
template <class T> class qzguivaluebox : public qzguiwhitebox
{
public:
    // With an editor (a slider's), the box shows that editor's value and takes it over from its holder: the slider
    // keeps pointing at it, so a slider and its box are made and destroyed together, in one window. Without one the
    // box makes its own.
    explicit qzguivaluebox(qzguivalue<T>* editor = nullptr);
    ~qzguivaluebox() override;

    // The unit beside the number instead of after it: the editor's unit text emptied, its divisor set and its text
    // refreshed, and the caption showing text.
    void SetUnitCaption(const qzstring& text, T divisor);

    std::string_view GetTypeName() const override { return "qzguivaluebox"; }

    // Widens the box, never narrows it, so that the widest text its editor can show fits: every figure of the
    // larger limit (an 8, the widest figure), the decimals, a sign and the unit. Call once the range and the unit
    // are set.
    void FitWidestValue();
    qzstring WidestText() const;

    qzguivalue<T>* GetEditor() const { return m_Editor; }

    qzguitext* GetCaption() const { return m_Caption; }

private:
    static constexpr int kMaxDigits = 15;
    static constexpr int32_t kTextSlack = 4; // pixels beside the text, for the caret
    static constexpr int32_t kCaptionGap = 4;

    qzguivalue<T>* m_Editor = nullptr; // owned as a child
    qzguitext* m_Caption = nullptr;    // owned as a child
};

extern template class qzguivaluebox<int32_t>;
extern template class qzguivaluebox<double>;
