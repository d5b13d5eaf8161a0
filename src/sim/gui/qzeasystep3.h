#pragma once
#include "sim/gui/qzguieasystep.h"

#include <memory>

class qzchanneldetector;
class qzeasyarrow;
class qzguibutton;

// Step 3 of the wizard, the sticks: the user pushes the left stick up, the left stick right, the right stick
// up and the right stick right, one after the other as the arrows ask; the movement detector finds each
// channel, its direction gives the channel's sign, and the four fill the stick map. The fourth moves on by
// itself, binding the stick functions as mode 2 places them. Owned by the wizard's content frame; render
// thread only.
class qzeasystep3 : public qzguieasystep
{
public:
    static constexpr int32_t kDirections = 4; // stick-map positions 0..3

    explicit qzeasystep3(qzeasycalibration* wizard);
    ~qzeasystep3() override;

    std::string_view GetTypeName() const override { return "qzeasystep3"; }

    // Starts the search afresh: identity map, first arrow, Next disabled until all four are found.
    void Open() override;
    // Start Over: the search begins again. None (the timer): a detected channel fills the next position.
    void OnChildEvent(qzguiobject* sender) override;
    // Binds the stick functions (mode 2) to the found channels, then the next step.
    void OnNext() override;

    int32_t GetFound() const { return m_Found; }

    qzguibutton* GetStartOver() const { return m_StartOver; }

    qzeasyarrow* GetArrow(int32_t direction) const { return m_Arrows[direction]; }

private:
    void StartOver();
    // The arrow and prompt of the direction asked next.
    void ShowArrow();
    // Every stick function on the stick-map position mode 2 gives it.
    void BindStickFunctions();

    std::unique_ptr<qzchanneldetector> m_Detector; // from-centre mode
    qzguibutton* m_StartOver = nullptr;            // at the bottom of the right side
    int32_t m_Found = 0;
    qzeasyarrow* m_Arrows[kDirections] = {}; // on the stick frames
};
