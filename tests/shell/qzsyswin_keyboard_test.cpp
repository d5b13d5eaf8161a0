/*
 * Drives qzsyswin_keyboard with made-up key and button input and compares the events it posts with
 * expected rows. The keyboard writes into a qzsyswin_eventlist given at construction, and Take
 * empties that list into plain arrays that gtest can compare and print. Besides the events, the
 * tests watch the count of held keys, because a held record supplies the character of a later
 * release and the keys to release on deactivation. Each test builds its own list and keyboard, so
 * no modifier state passes between them.
 */
#include "shell/qzsyswin_eventlist.h"
#include "shell/qzsyswin_keyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// kind, key code, character, ctrl, shift, alt
using posted = std::array<int32_t, 6>;

constexpr int32_t kPress = qzsyswin_event::kKeyPress;
constexpr int32_t kRelease = qzsyswin_event::kKeyRelease;

// Drains the list, so a second call returns just what was posted since the first. Tests use this
// to throw away the events of their set-up. The columns follow the event's value array: value[0]
// is the key code, value[1] the character, and value[2] to value[4] are ctrl, shift and alt.
std::vector<posted> Take(qzsyswin_eventlist& events)
{
    qzsyswin_eventlist::list taken;
    events.TakeAll(taken);
    std::vector<posted> result;
    for (const qzsyswin_event& e : taken)
    {
        result.push_back({e.kind, e.value[0], e.value[1], e.value[2], e.value[3], e.value[4]});
    }
    return result;
}
} // namespace

TEST(qzsyswin_keyboard, RepeatedPressPostsTwiceAndHoldsOnce)
{
    qzsyswin_eventlist events;
    qzsyswin_keyboard keyboard(events);
    keyboard.HandleKey(true, 65, 97, false, true);
    keyboard.HandleKey(true, 65, 97, false, true);
    EXPECT_EQ(keyboard.GetHeldCount(), 1u);
    // The window system's release carries no text: it takes what the press typed, which text fields enter on
    // the release, and frees the held record.
    keyboard.HandleKey(false, 65, 0, false, true);
    EXPECT_EQ(keyboard.GetHeldCount(), 0u);
    keyboard.TranslateKey(false, 65, 97); // a release with nothing held is posted as it comes
    EXPECT_EQ(keyboard.GetHeldCount(), 0u);
    // Two keys are held with different characters, which shows that a release finds its record by
    // key code: 67 goes out with 99, not with the 98 of key 66.
    keyboard.HandleKey(true, 66, 98, false, true);
    keyboard.HandleKey(true, 67, 99, false, true);
    keyboard.HandleKey(false, 67, 0, false, true);
    EXPECT_EQ(keyboard.GetHeldCount(), 1u) << "only the released key's record goes";
    const std::vector<posted> expected = {{kPress, 65, 97, 0, 0, 0},   {kPress, 65, 97, 0, 0, 0},
                                          {kRelease, 65, 97, 0, 0, 0}, {kRelease, 65, 97, 0, 0, 0},
                                          {kPress, 66, 98, 0, 0, 0},   {kPress, 67, 99, 0, 0, 0},
                                          {kRelease, 67, 99, 0, 0, 0}};
    EXPECT_EQ(Take(events), expected);
}

TEST(qzsyswin_keyboard, AltAPostsAltThenTheLetterWithAltThenBothReleases)
{
    qzsyswin_eventlist events;
    qzsyswin_keyboard keyboard(events);
    keyboard.HandleKey(true, qzsyswin_keyboard::kAlt, 0, true, true);
    keyboard.HandleKey(true, 65, 0, true, true);
    // The alt column is set on the letter's press alone: this release comes in with alt held and
    // is still expected to go out with 0 there.
    keyboard.HandleKey(false, 65, 0, true, true);
    keyboard.HandleKey(false, qzsyswin_keyboard::kAlt, 0, false, true);
    const std::vector<posted> expected = {
        {kPress, 2048, 0, 0, 0, 0}, {kPress, 65, 0, 0, 0, 1}, {kRelease, 65, 0, 0, 0, 0}, {kRelease, 2048, 0, 0, 0, 0}};
    EXPECT_EQ(Take(events), expected);
    EXPECT_EQ(keyboard.GetHeldCount(), 0u);
}

TEST(qzsyswin_keyboard, ModifierKeysCarryNoModifiersAndOtherKeysTheCurrentOnes)
{
    qzsyswin_eventlist events;
    qzsyswin_keyboard keyboard(events);
    keyboard.HandleKey(true, qzsyswin_keyboard::kCtrl, 0, false, true);
    keyboard.HandleKey(true, qzsyswin_keyboard::kShift, 0, false, true);
    keyboard.HandleKey(true, 66, 0, false, true);
    keyboard.HandleKey(false, qzsyswin_keyboard::kCtrl, 0, false, true);
    keyboard.HandleKey(false, 66, 0, false, true);
    keyboard.HandleKey(true, qzsyswin_keyboard::kF10, 0, false, true); // F10 is a system key: not held
    keyboard.HandleKey(false, qzsyswin_keyboard::kF10, 0, false, true);
    // Ctrl and shift are tracked from their own key events. Key 66 is pressed with both down and
    // posts 1, 1; ctrl is let go before it, so its release posts 0, 1. The modifiers' own rows
    // stay at zero even when the other modifier is down, as in the release of 1024.
    const std::vector<posted> expected = {
        {kPress, 1024, 0, 0, 0, 0},   {kPress, 512, 0, 0, 0, 0},  {kPress, 66, 0, 1, 1, 0},
        {kRelease, 1024, 0, 0, 0, 0}, {kRelease, 66, 0, 0, 1, 0}, {kPress, 280, 0, 0, 1, 0},
        {kRelease, 280, 0, 0, 1, 0},
    };
    EXPECT_EQ(Take(events), expected);
    EXPECT_EQ(keyboard.GetHeldCount(), 1u); // shift
}

TEST(qzsyswin_keyboard, KeyDownsWaitForTheRunningFlagAndReleasesDoNot)
{
    struct running_case
    {
        int32_t key;
        bool altHeld;
    };

    const running_case cases[] = {{65, false}, {65, true}, {qzsyswin_keyboard::kF10, false}, {2048, true}};
    for (const running_case& c : cases)
    {
        SCOPED_TRACE(c.key);
        qzsyswin_eventlist events;
        qzsyswin_keyboard keyboard(events);
        // The last argument is the running flag. A press that arrives while it is false is
        // dropped, not queued for later.
        keyboard.HandleKey(true, c.key, 0, c.altHeld, false);
        EXPECT_TRUE(Take(events).empty());
        keyboard.HandleKey(false, c.key, 0, c.altHeld, false);
        // The release gets through although its press was dropped, so no held record is needed for
        // it.
        const std::vector<posted> taken = Take(events);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0][0], kRelease);
        EXPECT_EQ(taken[0][1], c.key);
    }
}

TEST(qzsyswin_keyboard, DeactivationReleasesEveryHeldKeyWithItsModifiers)
{
    qzsyswin_eventlist events;
    qzsyswin_keyboard keyboard(events);
    keyboard.HandleKey(true, 65, 97, false, true);
    keyboard.HandleKey(true, qzsyswin_keyboard::kCtrl, 0, false, true);
    keyboard.HandleKey(true, 67, 0, false, true);
    // More keys than the list's first room of 16.
    for (int32_t key = 256; key < 276; ++key)
    {
        keyboard.HandleKey(true, key, 0, false, true);
    }
    // Three keys pressed by hand plus the 20 codes from 256 to 275 make 23.
    EXPECT_EQ(keyboard.GetHeldCount(), 23u);
    // The presses are thrown away here, so the next Take holds nothing but the releases.
    Take(events);
    keyboard.ReleaseHeldKeys();
    const std::vector<posted> released = Take(events);
    ASSERT_EQ(released.size(), 23u);
    // Releases come in the order of the presses, and each has the modifiers of its own press. Key
    // 65 went down before ctrl and keeps 0; key 67 and the loop's keys went down after it and
    // carry 1.
    EXPECT_EQ(released[0], (posted{kRelease, 65, 97, 0, 0, 0}));
    EXPECT_EQ(released[1], (posted{kRelease, 1024, 0, 1, 0, 0})); // held with the state its press set
    EXPECT_EQ(released[2], (posted{kRelease, 67, 0, 1, 0, 0}));
    EXPECT_EQ(released[22], (posted{kRelease, 275, 0, 1, 0, 0}));
    EXPECT_EQ(keyboard.GetHeldCount(), 0u);
    // The ctrl release went to another window: the state does not stick to the next key.
    keyboard.HandleKey(true, 68, 0, false, true);
    // The ctrl column is 0 again, so ReleaseHeldKeys has to reset the modifier state as well as
    // empty the held records.
    EXPECT_EQ(Take(events), (std::vector<posted>{{kPress, 68, 0, 0, 0, 0}}));
}

TEST(qzsyswin_keyboard, ExtraMouseButtonsAreKeys298And299)
{
    qzsyswin_eventlist events;
    qzsyswin_keyboard keyboard(events);
    keyboard.HandleExtraButton(1, true, false);
    keyboard.HandleExtraButton(2, true, false);
    keyboard.HandleExtraButton(2, true, true); // a double click does nothing
    keyboard.HandleExtraButton(1, false, false);
    keyboard.HandleExtraButton(2, false, false);
    // Button 1 maps to 298 and button 2 to 299. Button 3 has no key and posts nothing, which is
    // why four rows are expected from six calls.
    keyboard.HandleExtraButton(3, true, false);
    const std::vector<posted> expected = {
        {kPress, 298, 0, 0, 0, 0}, {kPress, 299, 0, 0, 0, 0}, {kRelease, 298, 0, 0, 0, 0}, {kRelease, 299, 0, 0, 0, 0}};
    EXPECT_EQ(Take(events), expected);
}

// Full screen and active must both be true, and even then just the keys 91 and 92 of those tried
// are held off. An ordinary key (65) and alt (2048) pass through. GrabsKeyboard is tried with the
// same two conditions but no key.
TEST(qzsyswin_keyboard, SystemKeysAreHeldOffOnlyInActiveFullScreen)
{
    struct holdoff_case
    {
        bool fullscreen;
        bool active;
        int32_t key;
        bool held;
    };

    // clang-format off
    const holdoff_case cases[] = {
        {true, true, 91, true},    {true, true, 92, true},    {true, true, 65, false}, {true, true, 2048, false},
        {true, false, 91, false},  {false, true, 91, false},  {false, false, 92, false},
    };
    // clang-format on
    for (const holdoff_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullscreen << c.active << " " << c.key);
        EXPECT_EQ(qzsyswin_keyboard::HoldsOffKey(c.fullscreen, c.active, c.key), c.held);
    }
    EXPECT_TRUE(qzsyswin_keyboard::GrabsKeyboard(true, true));
    EXPECT_FALSE(qzsyswin_keyboard::GrabsKeyboard(true, false));
    EXPECT_FALSE(qzsyswin_keyboard::GrabsKeyboard(false, true));
}
