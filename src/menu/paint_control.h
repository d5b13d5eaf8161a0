#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "menu/paint_event.h"

#include <cstdint>

class qzpaint;
struct paint_pointer;

// Base of every menu control: a rectangle in menu units (x 0 to 1 across, y 0 to H up) in its parent's child
// frame, a state, hit margins and 32 event slots that the screen's routers fire. Created by a screen and deleted
// with its node of the screen's control tree through the virtual destructor. Render thread.
class paint_control
{
public:
    QZ_DECLARE_TYPE(paint_control, void, "paint_control");

    static constexpr uint32_t kEventCount = 32;

    // Values of m_State; anything above 2 counts as enabled.
    static constexpr uint32_t kHidden = 0;   // neither it nor its subtree is drawn or reached
    static constexpr uint32_t kDisabled = 1; // drawn dimmed with its subtree, not reached by input
    static constexpr uint32_t kEnabled = 2;

    paint_control() = default; // at (0, 0), 1 x 1: what the type record creates
    paint_control(float x, float y, float width, float height);
    // Handlers installed by a control capture the control itself.
    paint_control(const paint_control&) = delete;
    paint_control& operator=(const paint_control&) = delete;

    // Every control class reports the record of paint_control.
    virtual const qztype& GetType() const;
    virtual ~paint_control() = default;
    // Scroll, AuxPointer and Move through the hit gate: false while not enabled, when the pointer misses or when
    // the slot is empty; otherwise the slot's result.
    virtual bool OnScroll(const paint_pointer& pointer);
    virtual bool OnAuxPointer(const paint_pointer& pointer);
    virtual bool OnHover(const paint_pointer& pointer);
    // At (m_X0, m_Y0) in the current painter frame. The tree dims disabled subtrees itself; nothing in the base.
    virtual void Draw(qzpaint& painter, bool dim);
    // Seconds; nothing in the base.
    virtual void Update(double time, double frameTime);
    // (x, y) from the control's lower-left corner: inside the rectangle widened by the margins, edges included.
    // NaN never hits.
    virtual bool HitTest(float x, float y) const;
    virtual void OnChildFocused(paint_control* child);

    // The text the control shows, which the test switch's control lines name; null in the base.
    virtual const qzstring* GetText() const { return nullptr; }

    // An event outside the 32 slots has no handler and raises nothing.
    bool HasHandler(paint_event event) const;
    // The slot's result, false when it is empty. The raiser checks m_State where the event asks for it.
    bool Raise(paint_event event, const void* first = nullptr, const void* second = nullptr);
    void SetHandler(paint_event event, paint_handler handler);

    // A repeat timer after frameTime seconds: never below 0, and a NaN frame time clears it rather than keeping
    // it NaN.
    static double CountDown(double timer, double frameTime);

    // Whether m_State lets input reach the control.
    bool IsEnabled() const { return m_State > kDisabled; }

    // Open to the screen that builds the control: it moves, sizes, hides and widens it after construction.
    float m_X0 = 0.0f; // lower-left corner in the parent's child frame
    float m_Y0 = 0.0f;
    float m_Width = 1.0f;
    float m_Height = 1.0f;
    qzstring m_Name;
    uint32_t m_State = kEnabled;
    float m_MarginLeft = 0.0f; // widen the rectangle that input tests accept
    float m_MarginBottom = 0.0f;
    float m_MarginRight = 0.0f;
    float m_MarginTop = 0.0f;
    uint8_t m_ClipChildren = 0; // children drawn and reached only inside the rectangle
    uint8_t m_Focusable = 0;    // can hold keyboard focus
    float m_Xc = 0.0f;          // added to the corner to form the children's origin
    float m_Yc = 0.0f;

protected:
    // Drawing guards: a control at a non-finite place, or with an empty, inverted or endless rectangle, draws
    // nothing rather than vertices the painter would carry to the screen as NaN.
    bool HasFiniteCorner() const;
    bool HasDrawableRect() const;

private:
    // The hit gate of the pointer operations.
    bool RaiseIfHit(paint_event event, const paint_pointer& pointer);

    paint_handler m_Events[kEventCount]; // indexed by paint_event
};
