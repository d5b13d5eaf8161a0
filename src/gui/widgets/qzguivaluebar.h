#pragma once
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguirange.h"

class qzguisliderbuttonx;
class qzguitext;

// A number shown as a filled bar, horizontal or vertical, with the value written on it and the limits at its ends;
// a display, not an input. The embedded float model holds value, limits and the reference value; owners set the
// value through it and the bar reads it when drawn. The fill runs from the minimum (mode 0), between the reference
// and the value (mode 1) or from the minimum to the negated value (mode 2), and shows the part of the skin it
// covers. An optional slider button follows the value. Owned by its parent; render thread only.
class qzguivaluebar : public qzguiframe
{
public:
    static constexpr int32_t kFromMinimum = 0;
    static constexpr int32_t kFromReference = 1;
    static constexpr int32_t kFromMinimumNegated = 2;

    // Orientation 0 horizontal, else vertical; the second argument is not used.
    qzguivaluebar(int orientation, int unused, bool withButton);

    std::string_view GetTypeName() const override { return "qzguivaluebar"; }

    const qzguiskin& GetSkin() const override;
    void Draw() override;

    qzguiitem* FindTextItem() override;

    // Each of the three texts is set, empty ones included.
    virtual void SetTexts(const qzstring& value, const qzstring& minimum, const qzstring& maximum);
    virtual void SetReference(float reference);
    // Limits from a and b in either order, steps 1 % and 10 % of the range (1 when the range is 0), decimals 2,
    // trim on, then the value clamped again.
    virtual void SetRange(float a, float b);

    // The filled span along the bar, pixels from its left or bottom edge for a bar of that length: first is the
    // start, second the end; both 0 when nothing fills (an empty range, a value that is not finite).
    void GetFillSpan(int length, int32_t& first, int32_t& second) const;
    // The bar pixel of a model value, within 0..length; -1 when there is none (empty range, non-finite value).
    int32_t ValueOffset(float value, int length) const;

    qzguirange<float>& GetModel() { return m_Model; }

    const qzguirange<float>& GetModel() const { return m_Model; }

    int32_t GetFillMode() const { return m_FillMode; }

    void SetFillMode(int32_t mode) { m_FillMode = mode; }

    int32_t GetOrientation() const { return m_Orientation; }

    int32_t GetBandOffset() const { return m_BandOffset; }

    void SetBandOffset(int32_t offset) { m_BandOffset = offset; }

    int32_t GetBandThickness() const { return m_BandThickness; }

    qzguitext* GetValueText() const { return m_ValueText; }

    qzguitext* GetMinimumText() const { return m_MinimumText; }

    qzguitext* GetMaximumText() const { return m_MaximumText; }

    qzguisliderbuttonx* GetButton() const { return m_Button; }

private:
    int32_t m_FillMode = kFromReference;
    int32_t m_Orientation = 0;        // 0 horizontal, 1 vertical
    qzguitext* m_ValueText = nullptr; // children of the bar
    qzguitext* m_MinimumText = nullptr;
    qzguitext* m_MaximumText = nullptr;
    qzguirange<float> m_Model;              // with the reference value of fill mode 1 and the reference line
    qzguisliderbuttonx* m_Button = nullptr; // child of the bar, or none
    int32_t m_BandOffset = 0;               // pixels above the clip area's lower edge where the horizontal fill starts
    int32_t m_BandThickness = 28;           // pixels: the most height a horizontal fill covers
};
