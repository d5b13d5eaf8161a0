#pragma once
#include "gui/widgets/qzguiscrollbar.h"

class qzguiarrow;
class qzguiscrollbutton;

// What the horizontal and the vertical scroll bar share: the owner's offset kept in step with a slider between two
// arrow buttons. Axis 0 scrolls left-right, axis 1 top-bottom. Render thread.
class qzguiscrollbaraxis : public qzguiscrollbar
{
public:
    qzguiscrollbaraxis(qzguiframe* owner, int axis);

    // The horizontal or the vertical bar's skin, chosen by the axis here rather than by the two bars so that it is
    // already the answer while this constructor applies it.
    const qzguiskin& GetSkin() const override;

    bool IsInUse() const override { return m_Shown != 0; }

    int GetStepSize() const override { return m_Step; }

    qzguiitem* GetSlider() override { return m_Slider; }

    void SetScroll(int offset) override;
    int FreeTrackLength() const override;
    void Release() override;

    void SetSliderPosition(int pixels);
    void UpdateSlider();
    void LayoutAxis(int axis) override;
    void Draw() override;
    void OnLeftDown() override;

    int GetSliderPosition() const;

    qzguiscrollbutton* GetBackButton() const { return m_Back; }

    qzguiscrollbutton* GetForwardButton() const { return m_Forward; }

protected:
    void Step(int delta) { SetScroll(Offset() + delta); }

    void Page(int direction) { SetScroll(Offset() + direction * m_Owner->GetContentExtent(m_Axis)); }

private:
    int Offset() const;

    int Along(const qzguiitem* item) const { return m_Axis == 0 ? item->GetWidth() : item->GetHeight(); }

    void PlaceSlider(int pixels);
    void TakePadding();
    void Mark();

    int32_t m_Shown = 0;
    int32_t m_Step = 12;
    int32_t m_Axis;
    qzguiframe* m_Owner;
    qzguiscrollbutton* m_Back = nullptr;
    qzguiscrollbutton* m_Forward = nullptr;
    qzguiarrow* m_BackArrow = nullptr;
    qzguiarrow* m_ForwardArrow = nullptr;
    qzguiitem* m_Slider = nullptr;
};
