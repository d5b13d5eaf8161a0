#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"

template <class T> class qzguivalue;
class qzguislidebarx;
class qzguisliderbuttonx;
class qzguitext;

// A horizontal slider: a knob dragged along a slide bar picks a value of the value editor's model, mapped
// linearly or (scale mode 1) logarithmically onto the bar's inner width, with optional texts at the ends and an
// optional marker that the knob snaps to. Scale mode 2 steps: the knob is only dragged, a press beside it keeps the
// value. The editor is attached but never laid out: it only keeps the model (a value box may take it over to show
// it), and its change 36 reaches the slider's 36, which owners bind. Instantiated for float and double. Owned by
// its parent; render thread only.
template <class T> class qzguislider : public qzguiframe
{
public:
    static constexpr int kLogarithmic = 1;
    static constexpr int kStepping = 2;
    static constexpr int kMarkerSnap = 4; // pixels: the knob snaps to the marker when closer than this

    explicit qzguislider(int scaleMode);

    std::string_view GetTypeName() const override { return "qzguislider"; }

    // A press on the slider or its bar: the value jumps to the pointer and the knob is dragged from there.
    void OnLeftDown() override;
    void OnChildEvent(qzguiobject* sender) override;
    void SetSizing(int horizontal, int vertical) override;
    void SetSize(int width, int height) override;

    virtual void SetBarNaturalSize(int width, int height);

    // The bar pixel of a value and the value under a bar pixel, which becomes the model's value (clamped) and
    // puts the knob on it.
    int ValueToPosition(T value) const;
    void PositionToValue(int pixels);

    // The editor's range (trim on) and value.
    void SetRange(T a, T b, T smallStep, T bigStep, int32_t decimals);
    void SetValue(T value);

    // Texts at the two ends and the middle, and the text frame shown.
    void SetTexts(const qzstring& low, const qzstring& high, const qzstring& middle = qzstring());

    // Marks the value (1 unless given) on the bar with a fixed knob and the text centred under it.
    void SetMarker(const qzstring& text) { SetMarker(1, text); }

    void SetMarker(T value, const qzstring& text);
    void PlaceMarker();

    // The mapping between a value and a position on a bar of inner width pixels, for the given limits and scale
    // mode. Positions stay on the bar (0 to width) whatever the input; an empty or non-finite mapping gives 0, and
    // the value of a position the minimum. A logarithmic scale maps from the smallest positive number when its
    // minimum is not above 0, and has no mapping (0, the minimum) when its maximum is not.
    static int MapToPosition(T value, T minimum, T maximum, int width, int scaleMode);
    static T MapToValue(int pixels, T minimum, T maximum, int width, int scaleMode);

    // The inner width of the bar, pixels.
    int BarWidth() const;

    qzguivalue<T>* GetValueEditor() const { return m_Editor; }

    qzguislidebarx* GetSlideBar() const { return m_Bar; }

    qzguisliderbuttonx* GetButton() const { return m_Button; }

    qzguisliderbuttonx* GetMarker() const { return m_Marker; }

    qzguiframe* GetTextFrame() const { return m_TextFrame; }

    qzguitext* GetLowText() const { return m_LowText; }

    qzguitext* GetHighText() const { return m_HighText; }

    qzguitext* GetMiddleText() const { return m_MiddleText; }

    qzguitext* GetMarkerText() const { return m_MarkerText; }

    int32_t GetScaleMode() const { return m_ScaleMode; }

    int32_t GetMarkerPosition() const { return m_MarkerPosition; }

private:
    int32_t m_ScaleMode = 0;
    qzguislidebarx* m_Bar = nullptr;        // children of the slider
    qzguisliderbuttonx* m_Button = nullptr; // child of the bar
    qzguisliderbuttonx* m_Marker = nullptr; // child of the bar; none until SetMarker
    qzguivalue<T>* m_Editor = nullptr;      // attached to the slider, not laid out
    qzguiframe* m_TextFrame = nullptr;
    qzguitext* m_LowText = nullptr; // children of the text frame
    qzguitext* m_HighText = nullptr;
    qzguitext* m_MiddleText = nullptr;
    qzguitext* m_MarkerText = nullptr;
    int32_t m_Orientation = 0;    // always horizontal
    int32_t m_MarkerPosition = 0; // bar pixel of the marker value
    int32_t m_TextBarWidth = 0;   // the least bar width that keeps the texts apart
};

extern template class qzguislider<float>;
extern template class qzguislider<double>;
