/*
 * Builds small trees of controls and checks how the tree routes input, keeps the focus and draws.
 * Input tests use a null painter and compare the journal, the ordered lines its controls write
 * when events reach them, with the expected one; they clear it after the setup so that only the
 * step under test is left. Drawing tests give the tree the fixture's painter and measure the
 * vertices. Controls are made with plain new because Append hands them to the tree, which deletes
 * them. Focus is reached in three ways with different effects: a tap, SetFocus and navigation.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_focus_highlight.h"
#include "menu/paint_choice.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_event.h"
#include "menu/paint_journal.h"
#include "menu/paint_label.h"
#include "menu/paint_pair.h"
#include "menu/paint_pointer.h"
#include "menu/paint_slider.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// The press point equals the current point, so the record describes a pointer that hasn't moved.
// The origin is left alone because the tree works it out for each control it asks.
paint_pointer TreePointer(float x, float y, uint32_t sequence = 1)
{
    paint_pointer pointer;
    pointer.sequence = sequence;
    pointer.press_x = x;
    pointer.press_y = y;
    pointer.x = x;
    pointer.y = y;
    return pointer;
}

std::string TreeName(const paint_control& control)
{
    const qzstring_u8 name = qzstring_u8::ConstructFromString(control.m_Name);
    return std::string(name.GetData(), name.GetLength());
}

// A control that counts its updates and, drawn, fills its rectangle and keeps the alpha bytes and corners of what
// it drew.
class paint_drawcounter : public paint_control
{
public:
    paint_drawcounter(float x, float y, float width, float height)
        : paint_control(x, y, width, height)
    {
    }

    void Update(double, double) override { ++updates; }

    void Draw(qzpaint& painter, bool dim) override
    {
        dims.push_back(dim);
        // Remembers how far the batch was filled, so that the loop looks at this control's
        // vertices and not at those drawn before it in the same batch.
        const uint32_t before = painter.GetBatchVertexCount();
        painter.FillRect(m_X0, m_Y0, m_Width, m_Height, painter.GetDefaultStyle());
        // Read after the fill, so it refers to the buffer and batch that hold the new vertices.
        const qzrenderer_vertex5* first = painter.GetVertexBuffer().data + painter.GetBatchFirstVertex();
        for (uint32_t i = before; i < painter.GetBatchVertexCount(); ++i)
        {
            const qzpaint_vertex vertex = std::bit_cast<qzpaint_vertex>(first[i]);
            alphas.insert(vertex.color[3]);
            low_x = std::min(low_x, vertex.x);
            high_x = std::max(high_x, vertex.x);
        }
    }

    int updates = 0;
    std::vector<bool> dims;
    std::set<uint8_t> alphas;
    // The bounds start the wrong way round, so the first vertex replaces both. A control that was
    // not drawn keeps low_x above high_x.
    float low_x = 1e9f;
    float high_x = -1e9f;
};

using paint_control_tree_Draw = paint_drawfixture;
} // namespace

TEST(paint_control_tree, RootIsAGroupOf4096SquareAtTheOrigin)
{
    paint_control_tree tree(nullptr);
    ASSERT_NE(tree.GetRoot(), nullptr);
    const paint_control& root = *tree.GetRoot()->data;
    EXPECT_EQ(root.m_X0, 0.0f);
    EXPECT_EQ(root.m_Y0, 0.0f);
    EXPECT_EQ(root.m_Width, 4096.0f);
    EXPECT_EQ(root.m_Height, 4096.0f);
    // A new tree has a root and nothing else, so tests can count on their own controls being its
    // first children.
    EXPECT_EQ(tree.GetRoot()->first_child, nullptr);
    EXPECT_FALSE(tree.Remove(tree.GetRoot()->data)); // the root stays
    EXPECT_EQ(tree.Append(nullptr), nullptr);
}

TEST(paint_control_tree, RouteHitAsksChildrenBeforeParentsAndLaterSiblingsFirstWithTheirCorners)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    auto* a = new paint_journalcontrol(journal, "a", 0.1f, 0.2f, 0.6f, 0.6f);
    // This offset moves the children of a but not a itself, so it turns up in the origins of a1,
    // a2 and a2x below.
    a->m_Xc = 0.05f;
    a->m_Yc = 0.01f;
    paint_node* nodeA = tree.Append(a);
    tree.Append(new paint_journalcontrol(journal, "a1", 0.1f, 0.1f, 0.1f, 0.1f), nodeA);
    paint_node* nodeA2 = tree.Append(new paint_journalcontrol(journal, "a2", 0.2f, 0.0f, 0.3f, 0.3f), nodeA);
    tree.Append(new paint_journalcontrol(journal, "a2x", 0.01f, 0.02f, 0.1f, 0.1f), nodeA2);
    tree.Append(new paint_journalcontrol(journal, "b", 0.0f, 0.0f, 1.0f, 1.0f));

    std::vector<std::string> order;
    std::vector<std::pair<float, float>> origins;
    // Answering false each time makes the search visit every control. RouteHit leaves the hit test
    // to the callback: a1 covers x 0.25 to 0.35 and is still asked about 0.5.
    EXPECT_FALSE(tree.RouteHit(TreePointer(0.5f, 0.5f),
                               [&](paint_control& control, const paint_pointer& record)
                               {
                                   order.push_back(TreeName(control));
                                   origins.emplace_back(record.origin_x, record.origin_y);
                                   return false;
                               }));
    // b was appended last and lies in front, so it comes first. Within a, the later child a2 goes
    // before a1, and a2x before its parent a2. The empty name at the end is the root.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2x", "a2", "a1", "a", ""}));
    // a2x: a's corner, a's child origin offset, a2's corner, then its own.
    EXPECT_FLOAT_EQ(origins[1].first, 0.1f + 0.05f + 0.2f + 0.01f);
    EXPECT_FLOAT_EQ(origins[1].second, 0.2f + 0.01f + 0.0f + 0.02f);
    // a1 is asked after a2's subtree, and its origin of 0.25 shows that the offsets added for a2
    // were taken off again.
    EXPECT_FLOAT_EQ(origins[3].first, 0.1f + 0.05f + 0.1f);
    EXPECT_EQ(origins[5], std::make_pair(0.0f, 0.0f)); // the root, with the tracker's record

    // The first acceptance ends the search.
    order.clear();
    EXPECT_TRUE(tree.RouteHit(TreePointer(0.5f, 0.5f),
                              [&](paint_control& control, const paint_pointer&)
                              {
                                  order.push_back(TreeName(control));
                                  // Accepting at a2 leaves a1, a and the root unasked.
                                  return TreeName(control) == "a2";
                              }));
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a2x", "a2"}));
}

TEST(paint_control_tree, DisabledHiddenAndClippedOutControlsLeaveTheTapToWhatLiesBehind)
{
    struct route_case
    {
        const char* name;
        uint32_t frontState;
        bool clip;
        float x;
        const char* expected; // journal line
    };

    // inner starts at front's corner and covers x 0.1 to 0.5, so a tap at 0.3 hits inner but
    // misses front. This tells clipping apart: with it, a miss on front rules out inner as well.
    // At 0.15 the tap hits both.
    const route_case cases[] = {
        {"enabled front", 2, false, 0.3f, "inner Tap"},
        {"state above 2 counts as enabled", 7, false, 0.3f, "inner Tap"},
        {"disabled front and its subtree", 1, false, 0.3f, "back Tap"},
        {"hidden front and its subtree", 0, false, 0.3f, "back Tap"},
        {"clipping front missed: its children too", 2, true, 0.3f, "back Tap"},
        {"clipping front hit", 2, true, 0.15f, "inner Tap"},
    };
    for (const route_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        paint_journal journal;
        paint_control_tree tree(nullptr);
        auto* back = new paint_journalcontrol(journal, "back", 0.0f, 0.0f, 1.0f, 1.0f);
        // back is appended first and so lies behind; it covers the whole area and accepts what
        // front and inner leave.
        back->Answer(paint_event::Tap, true);
        tree.Append(back);
        // The front group covers x 0.1 to 0.2; its child reaches out to 0.5.
        auto* front = new paint_journalcontrol(journal, "front", 0.1f, 0.1f, 0.1f, 0.1f);
        front->m_State = c.frontState;
        front->m_ClipChildren = c.clip ? 1 : 0;
        auto* inner = new paint_journalcontrol(journal, "inner", 0.0f, 0.0f, 0.4f, 0.1f);
        inner->Answer(paint_event::Tap, true);
        tree.Append(inner, tree.Append(front));
        tree.Tap(TreePointer(c.x, 0.15f));
        // Exactly one line is expected, so a tap that is taken in front must not reach back as
        // well.
        EXPECT_EQ(journal, paint_journal{c.expected});
    }
}

TEST(paint_control_tree, TapMovesTheFocusToAControlThatWantsItAndStillReachesTap)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    auto* first = new paint_journalcontrol(journal, "first", 0.0f, 0.0f, 0.1f, 0.1f);
    auto* second = new paint_journalcontrol(journal, "second", 0.2f, 0.0f, 0.1f, 0.1f);
    auto* refusing = new paint_journalcontrol(journal, "refusing", 0.4f, 0.0f, 0.1f, 0.1f);
    auto* plain = new paint_journalcontrol(journal, "plain", 0.6f, 0.0f, 0.1f, 0.1f);
    // All four accept Tap; they differ in FocusChanged, which two accept, one refuses and one has
    // no slot for.
    for (paint_journalcontrol* control : {first, second, refusing, plain})
    {
        control->Answer(paint_event::Tap, true);
        tree.Append(control);
    }
    first->Answer(paint_event::FocusChanged, true);
    second->Answer(paint_event::FocusChanged, true);
    refusing->Answer(paint_event::FocusChanged, false);

    struct tap_case
    {
        float x;
        paint_control* focus;
        paint_journal expected;
    };

    // The cases build on each other because the tree keeps its focus from one to the next, so
    // their order matters. At 0.25 second is asked first, then first is told it lost the focus,
    // and second is told it gained it.
    const tap_case cases[] = {
        // Asked, then told once it has the focus.
        {0.05f, first, {"first FocusChanged gained", "first FocusChanged gained", "first Tap"}},
        // Asked again while focused: nothing changes hands.
        {0.05f, first, {"first FocusChanged gained", "first Tap"}},
        {0.25f,
         second,
         {"second FocusChanged gained", "first FocusChanged lost", "second FocusChanged gained", "second Tap"}},
        {0.45f, second, {"refusing FocusChanged gained", "refusing Tap"}},
        // No FocusChanged slot: the focus stays where it was.
        {0.65f, second, {"plain Tap"}},
    };
    for (const tap_case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // The flag is global, so it is cleared for each case to see whether this tap sets it.
        menu_focus_highlight = 0;
        journal.clear();
        tree.Tap(TreePointer(c.x, 0.05f));
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(tree.GetFocus(), c.focus);
        // The taps on first and second, below x = 0.3, set the flag, even when the control already
        // had the focus. A refused focus or a control without the slot leaves it at 0.
        EXPECT_EQ(menu_focus_highlight, c.x < 0.3f ? 1 : 0);
    }
    EXPECT_EQ(tree.GetLastFocus(), nullptr); // only SetFocus changes it
}

TEST(paint_control_tree, KeysGoToTheFocusAndReturnOnlyWhileItIsEnabled)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    auto* focused = new paint_journalcontrol(journal, "focused", 0.0f, 0.0f, 0.1f, 0.1f);
    focused->Answer(paint_event::FocusChanged, true);
    // The answers to Key and Activate are false, and the journal shows that the control is called
    // all the same.
    focused->Answer(paint_event::Key, false);
    focused->Answer(paint_event::Activate, false);
    tree.Append(focused);
    tree.Key(65, 97); // no focus yet: nobody hears it
    tree.Activate();
    EXPECT_TRUE(journal.empty());
    tree.Tap(TreePointer(0.05f, 0.05f));
    journal.clear();
    tree.Key(65, 97);
    tree.Activate();
    // Once disabled, the focus still hears keys, but Activate no longer reaches it: the last
    // journal line is the second key.
    focused->m_State = paint_control::kDisabled;
    tree.Key(66, 98);
    tree.Activate();
    EXPECT_EQ(journal, (paint_journal{"focused Key 65 97", "focused Activate", "focused Key 66 98"}));
}

TEST(paint_control_tree, RemoveDeletesTheSubtreeAndForgetsFocusAndCapturesInIt)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    auto* group = new paint_journalcontrol(journal, "group", 0.0f, 0.0f, 0.5f, 0.5f);
    auto* child = new paint_journalcontrol(journal, "child", 0.0f, 0.0f, 0.2f, 0.2f);
    auto* kept = new paint_journalcontrol(journal, "kept", 0.6f, 0.0f, 0.2f, 0.2f);
    tree.Append(child, tree.Append(group));
    tree.Append(kept);
    for (paint_journalcontrol* control : {child, kept})
    {
        control->AnswerAll(true);
        control->Answer(paint_event::FocusChanged, true);
    }
    // The tap comes first to give child the focus. The presses, the drag and the pair that follow
    // fill each kind of capture, so that the removal has something to forget in all of them.
    tree.Tap(TreePointer(0.1f, 0.1f));
    tree.Pressed(TreePointer(0.1f, 0.1f, 1));
    tree.Pressed(TreePointer(0.7f, 0.1f, 2));
    tree.DragStart(TreePointer(0.1f, 0.1f, 1));
    paint_pair pair;
    // The pair has a sequence of its own, apart from those of its two pointers, and PairEnd below
    // finds or misses the capture by it.
    pair.sequence = 3;
    pair.first = TreePointer(0.1f, 0.1f, 1);
    pair.second = TreePointer(0.15f, 0.1f, 4);
    EXPECT_TRUE(tree.PairStart(pair));
    ASSERT_EQ(tree.GetFocus(), child);
    ASSERT_EQ(tree.GetPressCaptures().GetCount(), 2u);

    // After this call group and child point to deleted controls. From here on they serve as
    // addresses to look up and must not be dereferenced.
    EXPECT_TRUE(tree.Remove(group));
    EXPECT_EQ(tree.FindNode(child), nullptr);
    EXPECT_EQ(tree.FindNode(group), nullptr);
    EXPECT_EQ(tree.GetFocus(), nullptr);
    // Only the captures inside the removed subtree go; kept still holds pointer 2, so its release
    // below must arrive.
    ASSERT_EQ(tree.GetPressCaptures().GetCount(), 1u);
    EXPECT_EQ(tree.GetPressCaptures()[0].control, kept);
    EXPECT_EQ(tree.GetDragCaptures().GetCount(), 0u);
    EXPECT_EQ(tree.GetPairCaptures().GetCount(), 0u);
    EXPECT_FALSE(tree.Remove(group)); // gone already

    // The ends of the removed captures reach nobody (ASan: nothing reads the deleted controls).
    journal.clear();
    tree.Released(TreePointer(0.1f, 0.1f, 1));
    tree.DragEnd(TreePointer(0.1f, 0.1f, 1));
    tree.PairEnd(pair);
    tree.Key(1, 2);
    tree.Released(TreePointer(0.7f, 0.1f, 2));
    EXPECT_EQ(journal, paint_journal{"kept Release"});
}

TEST(paint_control_tree, BadRecordsAndAnEmptyTreeRaiseNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    paint_journal journal;
    // Runs once with the bare root and once with a control that covers everything and accepts
    // every event. In the second run an empty journal means the tree itself held the records back.
    for (const bool empty : {true, false})
    {
        SCOPED_TRACE(empty);
        paint_control_tree tree(nullptr);
        if (!empty)
        {
            auto* control = new paint_journalcontrol(journal, "control", 0.0f, 0.0f, 1.0f, 1.0f);
            control->AnswerAll(true);
            tree.Append(control);
        }
        // NaN in x, in y and in both, because a check of one coordinate would let the other
        // through.
        const paint_pointer bad[] = {TreePointer(nan, 0.5f, 5), TreePointer(0.5f, nan, 6), TreePointer(nan, nan, 7)};
        for (const paint_pointer& pointer : bad)
        {
            tree.Tap(pointer);
            tree.DoubleTap(pointer);
            tree.Pressed(pointer);
            tree.DragStart(pointer);
            tree.Scroll(pointer);
            paint_pair pair;
            pair.first = pointer;
            pair.second = pointer;
            EXPECT_FALSE(tree.PairStart(pair));
        }
        // Ends and moves of pointers and pairs nothing captured.
        const paint_pointer loose = TreePointer(0.5f, 0.5f, 9);
        // Sequence 9 was never pressed or dragged, so although the point lies on the control there
        // is no capture to send these to.
        tree.Moved(loose);
        tree.Released(loose);
        tree.DragMove(loose);
        tree.DragEnd(loose);
        paint_pair pair;
        pair.sequence = 9;
        tree.PairMove(pair);
        tree.PairEnd(pair);
        tree.Key(1, 1);
        tree.Activate();
        EXPECT_TRUE(journal.empty());
        // A capture left by a bad record would receive the later moves of that pointer, so the
        // lists must be empty too.
        EXPECT_EQ(tree.GetPressCaptures().GetCount(), 0u);
        EXPECT_EQ(tree.GetDragCaptures().GetCount(), 0u);
        EXPECT_EQ(tree.GetPairCaptures().GetCount(), 0u);
        // Nothing to draw with: the controls are still updated.
        tree.UpdateAndDraw(1.0, 0.016);
    }
}

TEST_F(paint_control_tree_Draw, EveryNodeUpdatesButOnlyShownOnesDrawDisabledOnesAtAQuarterAlphaOnce)
{
    paint_control_tree tree(painter.get());
    auto* disabled = new paint_drawcounter(0.0f, 0.0f, 0.1f, 0.1f);
    auto* nested = new paint_drawcounter(0.0f, 0.0f, 0.1f, 0.1f);    // disabled inside disabled
    auto* enabledIn = new paint_drawcounter(0.0f, 0.0f, 0.1f, 0.1f); // enabled inside disabled
    auto* hidden = new paint_drawcounter(0.2f, 0.0f, 0.1f, 0.1f);
    auto* hiddenChild = new paint_drawcounter(0.0f, 0.0f, 0.1f, 0.1f);
    auto* shown = new paint_drawcounter(0.4f, 0.0f, 0.1f, 0.1f);
    disabled->m_State = paint_control::kDisabled;
    nested->m_State = paint_control::kDisabled;
    hidden->m_State = paint_control::kHidden;
    // The inner Append runs first and returns the node that becomes the parent, so disabled goes
    // under the root and nested under it.
    paint_node* nestedNode = tree.Append(nested, tree.Append(disabled));
    tree.Append(enabledIn, nestedNode);
    tree.Append(hiddenChild, tree.Append(hidden));
    tree.Append(shown);

    tree.UpdateAndDraw(2.0, 0.02);
    for (const paint_drawcounter* control : {disabled, nested, enabledIn, hidden, hiddenChild, shown})
    {
        // Updating doesn't depend on the state: hidden controls and their children are updated as
        // well, exactly once.
        EXPECT_EQ(control->updates, 1);
    }
    EXPECT_TRUE(hidden->dims.empty());
    EXPECT_TRUE(hiddenChild->dims.empty());
    // 255 × 0.25, truncated, for the whole disabled subtree; the dim flag is cleared inside it.
    for (const paint_drawcounter* control : {disabled, nested, enabledIn})
    {
        // 255 × 0.25 = 63.75 becomes 63. If nested had been dimmed a second time, its alpha would
        // be 15.
        EXPECT_EQ(control->alphas, std::set<uint8_t>{63});
        EXPECT_EQ(control->dims, std::vector<bool>{false});
    }
    EXPECT_EQ(shown->alphas, std::set<uint8_t>{255});
    EXPECT_EQ(shown->dims, std::vector<bool>{true});
    // The dimming is done on a saved state, so after the frame the stack must be empty and the
    // alpha back at 1, or the next frame would start dimmed.
    EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
    EXPECT_EQ(painter->GetState().alpha, 1.0f);
}

TEST_F(paint_control_tree_Draw, ChildrenDrawInTheirParentsChildFrameClippedWhenItClips)
{
    for (const bool clip : {false, true})
    {
        SCOPED_TRACE(clip);
        paint_control_tree tree(painter.get());
        auto* parent = new paint_drawcounter(0.1f, 0.1f, 0.1f, 0.1f);
        parent->m_Xc = 0.05f;
        parent->m_ClipChildren = clip ? 1 : 0;
        auto* child = new paint_drawcounter(0.0f, 0.0f, 0.2f, 0.05f);
        tree.Append(child, tree.Append(parent));
        tree.UpdateAndDraw(0.0, 0.0);
        // The fill's fringe reaches a pixel beyond its edges.
        const float p = Pixel();
        // The child starts at 0.1 + 0.05 = 0.15 and would end at 0.35. With clipping it is cut at
        // the parent's right edge, 0.2, and there the fringe is cut as well.
        EXPECT_NEAR(child->low_x, 0.15f - p, 1e-5f);
        EXPECT_NEAR(child->high_x, clip ? 0.2f : 0.35f + p, 1e-5f);
        EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
        // Throws away this round's vertices so that the next one starts with an empty buffer.
        Take();
    }
}

TEST_F(paint_control_tree_Draw, SubtreesDeeperThanThePaintersStateStackStayUndrawn)
{
    paint_control_tree tree(painter.get());
    std::vector<paint_drawcounter*> chain;
    paint_node* node = nullptr;
    // Forty levels are more than the painter's state stack can hold. The first node has a null
    // parent and goes under the root, and each later one goes under the node before it.
    for (int depth = 0; depth < 40; ++depth)
    {
        chain.push_back(new paint_drawcounter(0.001f, 0.0f, 0.1f, 0.1f));
        node = tree.Append(chain.back(), node);
    }
    tree.UpdateAndDraw(0.0, 0.0);
    EXPECT_FALSE(chain.front()->dims.empty());
    EXPECT_TRUE(chain.back()->dims.empty());
    // The depth limit applies to drawing alone; the deepest control is still updated.
    EXPECT_EQ(chain.back()->updates, 1);
    EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
    // Whatever was drawn lies where its frame puts it: no translation was lost to a dropped save.
    for (size_t depth = 0; depth < chain.size() && !chain[depth]->dims.empty(); ++depth)
    {
        // Each level adds 0.001, so the control at depth 2 must begin at 0.003 less the fringe.
        // Were a save dropped but its translation still applied, the positions from there on would
        // be off.
        EXPECT_NEAR(chain[depth]->low_x, 0.001f * float(depth + 1) - Pixel(), 1e-5f);
    }
}

namespace
{
// A focusable journal control of 0.0625 square centred on (x, y).
paint_journalcontrol* FocusableAt(paint_journal& journal, const char* name, float x, float y)
{
    // Moves the corner back by half the size, so the tests can think in centres. The size and its
    // half are exact in binary, which keeps equal scores exactly equal in the tie cases.
    auto* control = new paint_journalcontrol(journal, name, x - 0.03125f, y - 0.03125f, 0.0625f, 0.0625f);
    // Both settings matter: the flag makes the control a target for navigation, and the slot lets
    // it record that it gained or lost the focus.
    control->m_Focusable = 1;
    control->Answer(paint_event::FocusChanged, true);
    return control;
}

// A control that records its children's focus moves.
class paint_focusparent : public paint_control
{
public:
    using paint_control::paint_control;

    // Keeps the calls in order, so a test can also see that a parent was not told.
    void OnChildFocused(paint_control* child) override { focused.push_back(child); }

    std::vector<paint_control*> focused;
};
} // namespace

TEST(paint_control_tree, UpChoosesTheLeastAlongPlusFourTimesAcrossInsideTheConeSiblingsAtATenth)
{
    struct candidate
    {
        float x;
        float y;
        bool sibling; // under the focus's group, else under the root
    };

    struct score_case
    {
        const char* name;
        std::vector<candidate> candidates;
        int chosen; // -1: the focus stays
    };

    // The focus is centred on (0.5, 0.5): the straight one at 0.2 scores 0.2, the other 0.1 + 4 × 0.05 = 0.3.
    const score_case cases[] = {
        {"straight above beats the nearer one aside", {{0.5f, 0.7f, false}, {0.55f, 0.6f, false}}, 0},
        {"a sibling scores a tenth", {{0.5f, 0.7f, false}, {0.55f, 0.6f, true}}, 1},
        {"a far sibling beats a near stranger", {{0.5f, 0.7f, false}, {0.5f, 1.5f, true}}, 1},
        {"exactly 45 degrees is outside the cone", {{0.75f, 0.75f, false}}, -1},
        {"below is not up", {{0.5f, 0.25f, true}}, -1},
        {"a tie keeps the earlier node", {{0.25f, 0.875f, false}, {0.75f, 0.875f, false}}, 0},
        {"a tie keeps the earlier node, reversed", {{0.75f, 0.875f, false}, {0.25f, 0.875f, false}}, 0},
    };
    for (const score_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        paint_journal journal;
        paint_control_tree tree(nullptr);
        // The group sits at the origin without a child offset, so a position means the same under
        // the group as under the root.
        auto* group = new paint_focusparent(0.0f, 0.0f, 1.0f, 1.0f);
        paint_node* groupNode = tree.Append(group);
        paint_journalcontrol* focus = FocusableAt(journal, "focus", 0.5f, 0.5f);
        tree.Append(focus, groupNode);
        std::vector<paint_control*> placed;
        for (const candidate& at : c.candidates)
        {
            placed.push_back(FocusableAt(journal, "candidate", at.x, at.y));
            tree.Append(placed.back(), at.sibling ? groupNode : nullptr);
        }
        ASSERT_TRUE(tree.SetFocus(focus));
        journal.clear();
        // Positive is up, towards larger y.
        tree.NavigateVertical(1);
        EXPECT_EQ(tree.GetFocus(), c.chosen < 0 ? focus : placed[size_t(c.chosen)]);
        // Navigation leaves the last focus at the control SetFocus chose, even when the focus
        // itself has moved on.
        EXPECT_EQ(tree.GetLastFocus(), focus);
        EXPECT_TRUE(journal.empty()); // navigation raises no FocusChanged
        // The parent hears of the move when the new focus is its own child; a move to a control
        // under the root doesn't call it.
        const bool toSibling = c.chosen >= 0 && c.candidates[size_t(c.chosen)].sibling;
        EXPECT_EQ(group->focused,
                  toSibling ? std::vector<paint_control*>{tree.GetFocus()} : std::vector<paint_control*>{});
    }
}

TEST(paint_control_tree, ArrowsAtTheEdgeKeepTheFocusAndALoneValueControlGetsTheHorizontalAxis)
{
    const float top = 0.8f;
    const float bottom = 0.2f;
    int32_t chosen = 0;
    qzlist<qzstring> options;
    for (const char* option : {"a", "b", "c"})
    {
        options.PushBack(qzstring::ConstructFromChars(4, option));
    }
    paint_journal journal;
    paint_control_tree tree(nullptr);
    paint_journalcontrol* left = FocusableAt(journal, "left", 0.2f, top);
    paint_journalcontrol* right = FocusableAt(journal, "right", 0.6f, top);
    // The null getter starts the choice at index 0, so one step to the right makes both m_Index
    // and chosen 1.
    auto* choice =
        new paint_choice(0.3f, bottom, 0.4f, 0.05f, options, nullptr, [&chosen](int32_t index) { chosen = index; });
    auto* slider = new paint_slider(
        0.4f, 0.05f, qzstring("lo"), qzstring("hi"), qzstring(), qzstring(), [] { return 0.5; }, nullptr);
    // The constructor takes no position, so the slider is put at the very bottom here, below the
    // choice and in a row of its own.
    slider->m_Y0 = 0.0f;
    for (paint_control* control : {static_cast<paint_control*>(left), static_cast<paint_control*>(right),
                                   static_cast<paint_control*>(choice), static_cast<paint_control*>(slider)})
    {
        tree.Append(control);
    }

    tree.SetFocus(slider);
    tree.NavigateVertical(-1); // the bottom row
    EXPECT_EQ(tree.GetFocus(), slider);
    tree.NavigateHorizontal(1); // alone in its row: factor 0 leaves it where it was
    EXPECT_EQ(tree.GetFocus(), slider);
    EXPECT_EQ(slider->m_Value, 0.5f);

    tree.SetFocus(right);
    // right shares its row with left, so it isn't alone, but nothing lies further to the right and
    // the focus stays.
    tree.NavigateHorizontal(1); // only the left one shares the row
    EXPECT_EQ(tree.GetFocus(), right);
    tree.NavigateHorizontal(-1);
    EXPECT_EQ(tree.GetFocus(), left);

    tree.SetFocus(choice);
    // The choice has its row to itself, so the arrow turns into an axis step on it instead of a
    // focus move.
    tree.NavigateHorizontal(1);
    EXPECT_EQ(tree.GetFocus(), choice);
    EXPECT_EQ(choice->m_Index, 1);
    EXPECT_EQ(chosen, 1);
    tree.NavigateVertical(1); // the row above
    // Both controls of the upper row are acceptable; the test asks only that the focus has left
    // the choice.
    EXPECT_NE(tree.GetFocus(), choice);
}

TEST(paint_control_tree, SetFocusNullTakesTheFirstFocusableInPreOrderAndRefusesOutsiders)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    EXPECT_FALSE(tree.SetFocus(nullptr)); // only the root, which is not focusable
    EXPECT_EQ(tree.GetFocus(), nullptr);
    tree.Append(new paint_control(0.0f, 0.0f, 0.1f, 0.1f));
    EXPECT_FALSE(tree.SetFocus(nullptr));
    EXPECT_EQ(tree.GetFocus(), nullptr);

    auto* group = new paint_control(0.5f, 0.5f, 0.2f, 0.2f);
    paint_node* groupNode = tree.Append(group);
    paint_journalcontrol* nested = FocusableAt(journal, "nested", 0.1f, 0.1f);
    nested->m_State = paint_control::kDisabled; // chosen whatever its state
    // nested lies one level deeper than later but comes before it in pre-order, since a node's
    // children are visited before its next sibling.
    tree.Append(nested, groupNode);
    tree.Append(FocusableAt(journal, "later", 0.1f, 0.9f));
    EXPECT_TRUE(tree.SetFocus(nullptr));
    EXPECT_EQ(tree.GetFocus(), nested);
    EXPECT_EQ(tree.GetLastFocus(), nested);
    // There was no focus to take away, so a single gained line is expected.
    EXPECT_EQ(journal, (paint_journal{"nested FocusChanged gained"}));

    // A control of no tree: told it gained, then lost, and the focus is gone.
    journal.clear();
    // Lives on the stack and is never appended, so the tree must not delete it or keep it as its
    // focus.
    paint_journalcontrol outsider(journal, "outsider", 0.0f, 0.0f, 0.1f, 0.1f);
    outsider.m_Focusable = 1;
    outsider.Answer(paint_event::FocusChanged, true);
    EXPECT_FALSE(tree.SetFocus(&outsider));
    // The old focus was given up before the outsider was looked for in the tree, and it isn't
    // restored on failure.
    EXPECT_EQ(tree.GetFocus(), nullptr);
    EXPECT_EQ(journal, (paint_journal{"nested FocusChanged lost", "outsider FocusChanged gained",
                                      "outsider FocusChanged lost"}));
    // Starts at 1 so that the zeros below show GetFocusPoint writes its results even without a
    // focus.
    float x = 1.0f;
    float y = 1.0f;
    tree.GetFocusPoint(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    journal.clear();
    // With no focus, navigation, Cancel, keys and Activate do nothing; in particular, navigation
    // doesn't pick a new focus by itself.
    tree.NavigateVertical(1);
    tree.NavigateHorizontal(1);
    EXPECT_FALSE(tree.Cancel());
    tree.Key(65, 97);
    tree.Activate();
    EXPECT_TRUE(journal.empty());
}

TEST(paint_control_tree, FocusPointAddsEveryAncestorsCornerAndChildOrigin)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    auto* outer = new paint_control(0.1f, 0.2f, 0.5f, 0.5f);
    outer->m_Xc = 0.01f;
    outer->m_Yc = 0.02f;
    auto* inner = new paint_control(0.05f, 0.05f, 0.3f, 0.3f);
    paint_journalcontrol* focus = FocusableAt(journal, "focus", 0.1f, 0.1f);
    tree.Append(focus, tree.Append(inner, tree.Append(outer)));
    tree.SetFocus(focus);
    float x = 0.0f;
    float y = 0.0f;
    tree.GetFocusPoint(x, y);
    // The 0.1 added for the focus is its centre; its corner is at 0.06875. So the point is the
    // middle of the focused control, here (0.26, 0.37), with outer's child offset included once.
    EXPECT_NEAR(x, 0.1f + 0.05f + 0.1f + 0.01f, 1e-6f);
    EXPECT_NEAR(y, 0.2f + 0.05f + 0.1f + 0.02f, 1e-6f);
}

TEST(paint_control_tree, CancelTakesTheFocusSlotThenAFocusableParent)
{
    paint_journal journal;
    paint_control_tree tree(nullptr);
    paint_journalcontrol* group = FocusableAt(journal, "group", 0.5f, 0.5f);
    paint_node* groupNode = tree.Append(group);
    paint_journalcontrol* inside = FocusableAt(journal, "inside", 0.01f, 0.01f);
    tree.Append(inside, groupNode);
    paint_journalcontrol* top = FocusableAt(journal, "top", 0.1f, 0.1f);
    tree.Append(top);

    tree.SetFocus(inside);
    journal.clear();
    // inside has no Cancel handler, so the tree moves the focus to its parent, which is possible
    // because group is focusable.
    EXPECT_TRUE(tree.Cancel());
    EXPECT_EQ(tree.GetFocus(), group);
    EXPECT_EQ(journal, (paint_journal{"inside FocusChanged lost", "group FocusChanged gained"}));

    // The group is top-level: the screen goes back.
    journal.clear();
    // The parent is now the root, which can't take the focus, so Cancel reports false and leaves
    // everything as it was, without telling group anything.
    EXPECT_FALSE(tree.Cancel());
    EXPECT_EQ(tree.GetFocus(), group);
    EXPECT_TRUE(journal.empty());

    // A control that consumes Escape keeps the focus, told it lost it.
    bool consume = true;
    // consume is captured by reference, so the same handler can be switched to declining further
    // down.
    top->SetHandler(paint_event::Cancel, [&consume](const void*, const void*) { return consume; });
    tree.SetFocus(top);
    journal.clear();
    EXPECT_TRUE(tree.Cancel());
    EXPECT_EQ(tree.GetFocus(), top);
    EXPECT_EQ(journal, (paint_journal{"top FocusChanged lost"}));
    consume = false;
    // The handler declines and top has no focusable parent, so nothing is left to take the cancel.
    EXPECT_FALSE(tree.Cancel());
}

namespace
{
constexpr std::array<uint8_t, 4> kFocusGreen = {0, 255, 0, 255};

// The painter's vertices since the fixture began it.
std::vector<qzpaint_vertex> TreeVertices(const qzpaint& painter)
{
    std::vector<qzpaint_vertex> out;
    // Reads the whole buffer from its start and leaves it in place, so an index here can be
    // compared with the first and end that paint_ordercontrol notes.
    for (uint32_t i = 0; i < painter.GetBatchFirstVertex() + painter.GetBatchVertexCount(); ++i)
    {
        out.push_back(std::bit_cast<qzpaint_vertex>(painter.GetVertexBuffer().data[i]));
    }
    return out;
}

// A focusable control that fills its rectangle and keeps where its vertices began and ended in the painter's
// buffer.
class paint_ordercontrol : public paint_journalcontrol
{
public:
    paint_ordercontrol(paint_journal& journal, const char* name, float x, float y, float width, float height)
        : paint_journalcontrol(journal, name, x, y, width, height)
    {
        m_Focusable = 1;
        Answer(paint_event::FocusChanged, true);
    }

    void Draw(qzpaint& painter, bool) override
    {
        // The batch's start is added so that the index counts from the start of the buffer and
        // stays comparable when a new batch begins.
        first = painter.GetBatchFirstVertex() + painter.GetBatchVertexCount();
        painter.FillRect(m_X0, m_Y0, m_Width, m_Height, painter.GetDefaultStyle());
        end = painter.GetBatchFirstVertex() + painter.GetBatchVertexCount();
    }

    uint32_t first = 0;
    // One past the last vertex, so the range is empty for a control that was not drawn.
    uint32_t end = 0;
};

// The shell's flag on while a test runs.
class paint_control_tree_Focus : public paint_drawfixture
{
protected:
    // Reads the flag into the member before changing it; the destructor puts it back, so other
    // tests aren't affected by the order they run in.
    paint_control_tree_Focus()
        : m_Highlight(menu_focus_highlight)
    {
        menu_focus_highlight = 1;
    }

    ~paint_control_tree_Focus() override { menu_focus_highlight = m_Highlight; }

private:
    uint8_t m_Highlight = 0;
};
} // namespace

TEST_F(paint_control_tree_Focus, GreenFrameLiesOverTheFocusAndItsChildrenUnderLaterSiblings)
{
    paint_journal journal;
    paint_control_tree tree(painter.get());
    auto* focus = new paint_ordercontrol(journal, "focus", 0.25f, 0.125f, 0.25f, 0.125f);
    auto* child = new paint_ordercontrol(journal, "child", 0.0f, 0.0f, 0.0625f, 0.0625f);
    auto* later = new paint_ordercontrol(journal, "later", 0.5f, 0.5f, 0.125f, 0.125f);
    tree.Append(child, tree.Append(focus));
    tree.Append(later);
    tree.SetFocus(focus);
    tree.UpdateAndDraw(1.0, 0.016);

    const std::vector<qzpaint_vertex> vertices = TreeVertices(*painter);
    std::vector<uint32_t> green;
    for (uint32_t i = 0; i < vertices.size(); ++i)
    {
        if (std::equal(kFocusGreen.begin(), kFocusGreen.end(), vertices[i].color))
        {
            green.push_back(i);
        }
    }
    ASSERT_FALSE(green.empty());
    // end is exclusive, so the first green vertex may have exactly that index. The frame is
    // therefore drawn after the child's fill and covers it.
    EXPECT_GE(green.front(), child->end);
    EXPECT_LE(green.back(), later->first);
    // With no foreign vertex between the first and last green one, the index span equals their
    // number.
    EXPECT_EQ(green.back() - green.front() + 1, green.size()); // one polyline
    // Along the focus's edges: a thin line's band of a few pixels either side.
    const std::array<float, 4> box = paint_Bounds(paint_OfColor(vertices, kFocusGreen));
    EXPECT_NEAR(box[0], 0.25f, 4 * Pixel());
    EXPECT_NEAR(box[1], 0.125f, 4 * Pixel());
    EXPECT_NEAR(box[2], 0.5f, 4 * Pixel());
    EXPECT_NEAR(box[3], 0.25f, 4 * Pixel());
    // The left and right bounds add up to twice the centre, 2 × 0.375, when the line spreads
    // equally to both sides. This is held far tighter than the bounds themselves.
    EXPECT_NEAR(box[0] + box[2], 0.75f, 1e-5f);
    EXPECT_EQ(painter->GetDefaultStyle().color[1], 1.0f);
    EXPECT_EQ(painter->GetDefaultStyle().color[0], 1.0f); // white again for what follows

    // Without the shell's flag there is no frame.
    menu_focus_highlight = 0;
    // The first frame's vertices are still in the buffer, so the test looks for an unchanged
    // number of green ones rather than for none.
    const size_t before = paint_OfColor(TreeVertices(*painter), kFocusGreen).size();
    tree.UpdateAndDraw(1.1, 0.016);
    EXPECT_EQ(paint_OfColor(TreeVertices(*painter), kFocusGreen).size(), before);
}

TEST_F(paint_control_tree_Focus, DisabledFocusMovesToTheNextFocusableSiblingWrappingAtTheEnd)
{
    paint_journal journal;
    paint_control_tree tree(painter.get());
    auto* group = new paint_focusparent(0.0f, 0.0f, 1.0f, 0.5f);
    paint_node* groupNode = tree.Append(group);
    auto* first = new paint_ordercontrol(journal, "first", 0.0f, 0.0f, 0.1f, 0.1f);
    auto* plain = new paint_control(0.2f, 0.0f, 0.1f, 0.1f); // not focusable: passed over
    auto* last = new paint_ordercontrol(journal, "last", 0.4f, 0.0f, 0.1f, 0.1f);
    for (paint_control* control : std::initializer_list<paint_control*>{first, plain, last})
    {
        tree.Append(control, groupNode);
    }
    tree.SetFocus(last);
    journal.clear();
    // Disabling alone moves nothing; the tree notices it in the next UpdateAndDraw.
    last->m_State = paint_control::kDisabled;
    tree.UpdateAndDraw(1.0, 0.016);
    EXPECT_EQ(tree.GetFocus(), first); // wrapped to the first child
    // The parent is told of this move as it is when navigation goes to a sibling.
    EXPECT_EQ(group->focused, std::vector<paint_control*>{first});
    EXPECT_TRUE(journal.empty()); // moved without FocusChanged
}

TEST_F(paint_control_tree_Focus, LoneDisabledLastFocusIsLostAndRestoredEveryFrameKeepingItsFrame)
{
    paint_journal journal;
    paint_control_tree tree(painter.get());
    auto* lone = new paint_ordercontrol(journal, "lone", 0.25f, 0.125f, 0.25f, 0.125f);
    tree.Append(lone);
    // The only sibling isn't focusable, so there is nowhere for the focus to go.
    tree.Append(new paint_control(0.0f, 0.0f, 0.1f, 0.1f));
    ASSERT_TRUE(tree.SetFocus(lone));
    lone->m_State = paint_control::kDisabled;
    size_t frames = 0;
    // Repeated to show that the exchange neither stops after one frame nor ends with the focus
    // lost.
    for (const double time : {1.0, 1.1, 1.2})
    {
        journal.clear();
        const size_t before = paint_OfColor(TreeVertices(*painter), kFocusGreen).size();
        tree.UpdateAndDraw(time, 0.016);
        // The tree gives the focus up and then restores it from the last focus, which SetFocus had
        // made lone. The control hears both steps.
        EXPECT_EQ(journal, (paint_journal{"lone FocusChanged lost", "lone FocusChanged gained"}));
        EXPECT_EQ(tree.GetFocus(), lone);
        const size_t after = paint_OfColor(TreeVertices(*painter), kFocusGreen).size();
        // The buffer keeps growing over the frames, so new green vertices mean that this frame
        // drew its outline despite the change of focus.
        EXPECT_GT(after, before);
        frames += after > before ? 1 : 0;
    }
    EXPECT_EQ(frames, 3u);
}
