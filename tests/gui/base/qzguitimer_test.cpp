/*
 * The tests move a hand-set GUI clock forward frame by frame and compare the events and alpha
 * values that a timer's owner records. Each frame sets the global time before ticking the owner,
 * because the recorded event times are read from that global. Together they pin down when a timer
 * expires, how its count runs out, how fades progress, and how focus, visibility and stopping hold
 * it back.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitimer.h"
#include "support/qztest_guiobject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the GUI time of every event sent to it.
class Owner : public qztest_guiobject
{
public:
    void SendEvent(int id, void* parameter) override
    {
        // The time comes from the global clock, not from the tick's argument, so the two must
        // agree for the record to mean anything.
        events.push_back(qzgui_Time);
        qztest_guiobject::SendEvent(id, parameter);
    }

    std::vector<double> events;
};

// A shown owner on a test clock.
class qzguitimer_Tick : public ::testing::Test
{
protected:
    // The clock is global, so it is reset both before and after a test to keep one test's time out
    // of the next. Timers added at the start of a test then start at 0.
    qzguitimer_Tick() { qzgui_Time = 0.0; }

    ~qzguitimer_Tick() override { qzgui_Time = 0.0; }

    // One frame of the GUI step at time t.
    void Frame(double t)
    {
        qzgui_Time = t;
        owner.TickTimers(t);
    }

    Owner owner;
    // Declared after owner because members are initialised in order and this reference binds to a
    // part of it.
    std::vector<double>& events = owner.events;
};
} // namespace

TEST_F(qzguitimer_Tick, PeriodicFiresOnTheFirstFrameAfterItsDelayAndRestartsFromThatFrame)
{
    // The arguments are kind, delay, event id, fade duration and count. With a count of -1 the
    // timer goes on past its events.
    qzguitimer* timer = owner.AddTimer(qzguitimer::kPeriodic, 0.1, 37, 0.0, -1);
    EXPECT_EQ(timer->GetStart(), 0.0);
    Frame(0.05);
    Frame(0.1); // not more than the delay
    EXPECT_TRUE(events.empty());
    Frame(0.125);
    // A stall of 0.5 s gives one event, not five: the next period starts at the late frame.
    Frame(0.625);
    // The period restarted at 0.625, so 0.7 is only 0.075 into it, while 0.75 is 0.125 in and
    // fires.
    Frame(0.7);
    Frame(0.75);
    EXPECT_EQ(events, (std::vector<double>{0.125, 0.625, 0.75}));
    EXPECT_EQ(timer->GetStart(), 0.75);
    EXPECT_TRUE(timer->IsActive());
}

TEST_F(qzguitimer_Tick, CountFiveSendsFiveEventsAndIsRemovedSilentlyAtTheSixthExpiry)
{
    owner.AddTimer(qzguitimer::kPeriodic, 0.1, 63, 0.0, 5);
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Steps of 0.15 exceed the delay of 0.1, so every frame is one expiry. The first five use
        // up the count; the sixth finds it at zero and removes the timer without an event.
        Frame(frame * 0.15);
        EXPECT_EQ(owner.GetTimers().count, frame < 6 ? 1u : 0u) << frame;
    }
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(qzguitimer_Tick, OnceSendsItsEventAndIsRemovedAndWithCountZeroIsRemovedWithoutSending)
{
    owner.AddTimer(qzguitimer::kOnce, 0.2, 5, 0.0, -1);
    // A count of zero is already used up at the first expiry, so of the two timers only the one
    // above sends.
    owner.AddTimer(qzguitimer::kOnce, 0.2, 5, 0.0, 0);
    Frame(0.1);
    EXPECT_EQ(owner.GetTimers().count, 2u);
    Frame(0.3);
    EXPECT_EQ(owner.GetTimers().count, 0u);
    EXPECT_EQ(events, std::vector<double>{0.3});
}

TEST_F(qzguitimer_Tick, FadeOutHoldsForTheDelayThenFallsLinearlySendsItsEventAndGoesIdle)
{
    qzguitimer* timer = owner.AddTimer(qzguitimer::kFadeOut, 1.0, 46, 0.5, -1);
    Frame(0.5);
    Frame(1.0);
    EXPECT_TRUE(owner.alphas.empty());
    // Past the delay, alpha is 1 - (t - 1.0) / 0.5: at 1.125 that is 1 - 0.25 = 0.75, and at 1.5
    // it reaches 0 and the event goes out.
    Frame(1.125);
    Frame(1.25);
    Frame(1.375);
    Frame(1.5);
    ASSERT_EQ(owner.alphas.size(), 4u);
    EXPECT_FLOAT_EQ(owner.alphas[0], 0.75f);
    EXPECT_FLOAT_EQ(owner.alphas[1], 0.5f);
    EXPECT_FLOAT_EQ(owner.alphas[2], 0.25f);
    EXPECT_EQ(owner.alphas[3], 0.0f);
    EXPECT_EQ(events, std::vector<double>{1.5});
    EXPECT_FALSE(timer->IsActive());
    Frame(3.0); // idle: skipped
    EXPECT_EQ(owner.alphas.size(), 4u);
    ASSERT_EQ(owner.GetTimers().count, 1u);

    // Showing the item again restarts it from the show's time.
    qzgui_Time = 4.0;
    owner.RestartTimers();
    EXPECT_TRUE(timer->IsActive());
    // Restarted at 4.0, the delay ends at 5.0, so 5.25 is halfway through the 0.5 s fade.
    Frame(5.25);
    EXPECT_FLOAT_EQ(owner.alphas.back(), 0.5f);
}

TEST_F(qzguitimer_Tick, FadeKindsRiseOrFallAndThoseThatRemoveThemselvesDoSo)
{
    struct Case
    {
        int kind;
        float halfway;
        float last;
        bool stays;
    };

    const Case cases[] = {{qzguitimer::kFadeOut, 0.5f, 0.0f, true},
                          {qzguitimer::kFadeOutRemove, 0.5f, 0.0f, false},
                          {qzguitimer::kFadeIn, 0.5f, 1.0f, true},
                          {qzguitimer::kFadeInRemove, 0.5f, 1.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        qztest_guiobject item;
        item.AddTimer(c.kind, 0.0, 0, 2.0, -1);
        item.TickTimers(1.0);
        // The fade ends at 2.0, so this tick is late. Unclamped, the alpha would be -0.25 for a
        // fade out and 1.25 for a fade in; the expected last values are exactly 0 and 1.
        item.TickTimers(2.5);
        EXPECT_EQ(item.alphas, (std::vector<float>{c.halfway, c.last}));
        EXPECT_EQ(item.GetTimers().count, c.stays ? 1u : 0u);
    }
}

TEST_F(qzguitimer_Tick, FadeOutWaitsWhileItsOwnerHoldsTheFocusAndAPlainObjectCountsAsUnfocused)
{
    qzguitimer* timer = owner.AddTimer(qzguitimer::kFadeOut, 1.0, 46, 0.5, -1);
    owner.SetFocused(true);
    Frame(1.25);
    EXPECT_TRUE(owner.alphas.empty());
    // Focus moves the start to the current frame, so the whole delay runs again once focus is
    // lost. At 2.5 the timer is 1.25 in, 0.25 into the fade, hence 0.5; with the old start it
    // would have finished.
    EXPECT_EQ(timer->GetStart(), 1.25);
    owner.SetFocused(false);
    Frame(2.5);
    EXPECT_EQ(owner.alphas, std::vector<float>{0.5f});

    // A plain object has no focus to hold: its fade runs to the end.
    struct PlainShown : qzguiobject
    {
        // Timers of a hidden object don't run, so the object must report itself as shown for its
        // fade to progress.
        bool IsShown() const override { return true; }
    } plain;

    plain.AddTimer(qzguitimer::kFadeOutRemove, 0.0, 46, 0.5, -1);
    plain.TickTimers(qzgui_Time + 1.0);
    EXPECT_EQ(plain.GetTimers().count, 0u);
}

TEST_F(qzguitimer_Tick, TimersUnderAHiddenAncestorDoNotRunAndStopTimersIdlesTheSubtree)
{
    auto* parent = new qztest_guiobject;
    auto* child = new qztest_guiobject;
    owner.AttachChild(parent);
    parent->AttachChild(child);
    int childEvents = 0;
    // The child is not an Owner and keeps no event times, so a callback on event 37 counts its
    // events instead.
    qzguiobject_Connect(child, 37, nullptr, 0)->SetCallbackB([&](qzguiobject*) { ++childEvents; });
    child->AddTimer(qzguitimer::kPeriodic, 0.1, 37, 0.0, -1);
    owner.AddTimer(qzguitimer::kPeriodic, 0.1, 37, 0.0, -1);

    parent->SetShown(false);
    Frame(0.5);
    EXPECT_EQ(childEvents, 0);
    EXPECT_EQ(events.size(), 1u);
    parent->SetShown(true);
    // The child's timer is long overdue after the hidden stretch, but it sends one event, not one
    // for each missed period.
    Frame(1.0);
    EXPECT_EQ(childEvents, 1);

    owner.StopTimers();
    // Stopped timers stay in their lists as inactive entries, which is why they can still be read
    // here.
    EXPECT_FALSE(owner.GetTimers()[0]->IsActive());
    EXPECT_FALSE(child->GetTimers()[0]->IsActive());
    Frame(2.0);
    EXPECT_EQ(childEvents, 1);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(qzguitimer_Tick, OtherKindsOnlyCountDown)
{
    // Kind 9 matches no kind tested above. Its count goes 2, 1, 0 over two expiries with nothing
    // sent, and the third removes it.
    qzguitimer* timer = owner.AddTimer(9, 0.0, 5, 0.0, 2);
    Frame(1.0);
    Frame(2.0);
    EXPECT_EQ(timer->GetCount(), 0);
    EXPECT_TRUE(events.empty());
    Frame(3.0);
    EXPECT_EQ(owner.GetTimers().count, 0u);
}
