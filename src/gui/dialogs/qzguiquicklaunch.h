#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"

class qzguiiconframe;
class qzguipulldownselector;

// The in-flight launcher: a full-screen layer whose icons stand on a circle about the screen centre, 140 pixels
// of circumference each, a label under every icon. The icon under the pointer grows to 128 pixels and comes to
// the front; a click on it runs what the owner bound to the icon's click and closes the ring, a click anywhere
// else closes it too. The icon added last may carry four choices over it (qzgui_FillFourChoicePopup). Made once
// by the in-flight GUI, then opened and closed; render thread.
class qzguiquicklaunch : public qzguiframe
{
public:
    static constexpr float kArcLength = 140.0f; // pixels of circumference per shown icon
    static constexpr int32_t kIconSize = 72;    // pixels
    static constexpr int32_t kHoverSize = 128;

    // Hit as a whole, the finger pointer, and a click, right click or right press on the ring closes it.
    qzguiquicklaunch();
    ~qzguiquicklaunch() override;

    std::string_view GetTypeName() const override { return "qzguiquicklaunch"; }

    // The wheel goes nowhere while the ring is up.
    int OnMouseWheel(int delta) override;
    void Open() override;
    void Close() override;
    // Enlarges the icon of that icon frame (none: no icon) and brings it to the front, the others back to 72.
    void OnChildEvent(qzguiobject* iconFrame) override;

    // An icon of the skin element with that name (the first, "load_model", when none has it) and the label.
    virtual void AddIcon(const qzstring& name, const qzstring& label);
    // Any item with a label in an icon frame on the ring.
    virtual void AddIconFrame(qzguiitem* icon, const qzstring& label);

    // Counts the shown icon frames and sizes the circle for them.
    void ComputeRing();
    // The shown icon frames clockwise from straight above the centre, centred on the circle.
    void PlaceIcons();

    qzguiframe* GetInnerFrame() const { return m_Inner; }

    const qzlist<qzguiiconframe*>& GetIconFrames() const { return m_IconFrames; }

    const qzlist<qzstring>& GetNames() const { return m_Names; }

    float GetShownCount() const { return m_ShownCount; }

    float GetRadius() const { return m_Radius; }

    int32_t GetCentreX() const { return m_CentreX; }

    int32_t GetCentreY() const { return m_CentreY; }

    qzguiiconframe* GetLastIconFrame() const { return m_LastIconFrame; }

    // Choice 0-3 of the four-choice icon made last; none before one is made.
    qzguipulldownselector* GetChoice(int index) const { return index >= 0 && index < 4 ? m_Choices[index] : nullptr; }

private:
    friend void qzgui_FillFourChoicePopup(const qzstring& name, const qzstring& label);

    qzguiframe* m_Inner = nullptr; // a child; holds the icon frames
    qzlist<qzguiiconframe*> m_IconFrames;
    qzlist<qzstring> m_Names;
    float m_StartAngle = 0.0f; // radians
    float m_ShownCount = 0.0f;
    float m_ArcLength = kArcLength; // pixels
    float m_Radius = 0.0f;          // pixels
    int32_t m_CentreX = 0;          // half the root screen, set on opening
    int32_t m_CentreY = 0;
    qzguiiconframe* m_LastIconFrame = nullptr;
    qzguipulldownselector* m_Choices[4] = {};
};

// The ring that qzgui_FillFourChoicePopup fills: the one made last, none once it is gone.
extern qzguiquicklaunch* qzgui_QuickLaunch;

// Adds an icon to qzgui_QuickLaunch with four choices in a two-by-two grid over it; the pointer on a choice keeps
// the icon enlarged and a click on one closes the ring. The owner binds its actions to GetChoice(0-3). Nothing
// without a ring.
void qzgui_FillFourChoicePopup(const qzstring& name, const qzstring& label);
