/*
 * Checks what the controls have in common: the type record with its named properties, hit testing,
 * the event slots with their handlers, and drawing with unusable rectangles. Most tests walk a
 * table of cases and build a new control for each, so no state passes from one case to the next.
 * Handlers get two untyped pointers whose meaning depends on the event, and their answer decides
 * whether the event counts as handled. Several cases use NaN, infinity or the float next to an
 * edge, where a comparison written the other way round would give a different answer.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmember.h"
#include "core/types/qztype.h"
#include "menu/paint_backbutton.h"
#include "menu/paint_control.h"
#include "menu/paint_control_tinted.h"
#include "menu/paint_event.h"
#include "menu/paint_group.h"
#include "menu/paint_iconbutton.h"
#include "menu/paint_image.h"
#include "menu/paint_label.h"
#include "menu/paint_pointer.h"
#include "menu/paint_testing.h"
#include "menu/qzpaint_vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every ordered comparison with NaN is false, so a hit test has to be written as conditions that
// must hold, not as reasons to reject.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// FNV-1a over the name's bytes and its terminating zero, straight from the published offset basis and prime.
uint64_t ControlNameHash(const char* name)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char* c = name;; ++c)
    {
        // The byte goes in before the multiplication, which is what makes it the 1a variant. The
        // cast keeps characters above 127 from being sign-extended into the upper bits.
        hash = (hash ^ uint8_t(*c)) * 1099511628211ull;
        // The end is tested after mixing, so the zero byte takes part in the hash; even an empty
        // name goes through one round.
        if (*c == '\0')
        {
            return hash;
        }
    }
}

// A callable with heap state that counts its live copies.
struct countedhandler
{
    // Shared by all instances, so a test must set it to zero before it starts counting.
    static inline int live = 0;

    countedhandler() { ++live; }

    // Declaring this copy constructor also keeps the compiler from adding a move constructor. A
    // move therefore becomes a counted copy, and the count stays in step with the destructor.
    countedhandler(const countedhandler& other)
        : payload(other.payload)
    {
        ++live;
    }

    ~countedhandler() { --live; }

    // True while the payload is whole, so a call through a slot also shows that the stored copy
    // kept its heap data.
    bool operator()(const void*, const void*) const { return payload.size() == 64; }

    std::vector<int> payload = std::vector<int>(64, 7);
};

using paint_control_Draw = paint_drawfixture;

std::u16string MemberText(const qzmemberbase& member, const paint_control& control)
{
    qzstring text;
    member.ToText(text, &control);
    return std::u16string(text.GetData(), text.GetLength());
}

} // namespace

TEST(paint_control, TypeRecordNamesItsClassByNameAndHash)
{
    const qztype& type = qztype::Get<paint_control>();
    // Builds the string from pointer and length, so the comparison doesn't rely on a terminating
    // zero.
    EXPECT_EQ(std::string(type.GetName().GetText(), type.GetName().GetLength()), "paint_control");
    EXPECT_EQ(type.GetTypeId(), ControlNameHash("paint_control"));
}

TEST(paint_control, FactoryMakesAnEnabledUnitControlAtTheOrigin)
{
    const qztype& type = qztype::Get<paint_control>();
    const qztyped_pointer named = type.CreateByName(qzstring_u8("paint_control"));
    ASSERT_NE(named.object, nullptr);
    EXPECT_EQ(named.type, &type);
    // The factory returns an untyped pointer beside the type record; the cast is valid because the
    // record was just found to be that of paint_control.
    paint_control* made = static_cast<paint_control*>(named.object);
    EXPECT_EQ(made->m_X0, 0.0f);
    EXPECT_EQ(made->m_Y0, 0.0f);
    EXPECT_EQ(made->m_Width, 1.0f);
    EXPECT_EQ(made->m_Height, 1.0f);
    // State 2 is enabled, and the hit and gate tests below depend on this being the default.
    EXPECT_EQ(made->m_State, 2u);
    EXPECT_EQ(made->m_Xc, 0.0f);
    EXPECT_EQ(made->m_Yc, 0.0f);
    EXPECT_EQ(made->m_Focusable, 0);
    EXPECT_EQ(made->m_Name.GetLength(), 0u);
    EXPECT_FALSE(made->HitTest(1.5f, 0.5f));
    // The object came from the type record's factory, so it goes back through qzmemory_Destroy
    // instead of delete.
    qzmemory_Destroy(made);
}

TEST(paint_control, TypeRecordListsTheSevenPropertiesInOrder)
{
    const char* names[] = {"X0", "Y0", "Width", "Height", "Xc", "Yc", "State"};
    const char* types[] = {"float32", "float32", "float32", "float32", "float32", "float32", "uint32"};
    const qzlist<qzmemberbase*>& members = qztype::Get<paint_control>().GetMembers();
    // Must stop the test on a mismatch, because the loop uses the member index to read the two
    // arrays of seven names.
    ASSERT_EQ(members.GetCount(), 7u);
    EXPECT_EQ(qztype::Get<paint_control>().GetBases().GetCount(), 0u);
    for (uint64_t i = 0; i < members.GetCount(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const qzmemberbase& member = *members[i];
        EXPECT_EQ(std::string(member.GetName().GetText(), member.GetName().GetLength()), names[i]);
        EXPECT_EQ(member.GetNameHash(), ControlNameHash(names[i]));
        const qzstring_u8 typeName = member.GetTypeName();
        EXPECT_EQ(std::string(typeName.GetData(), typeName.GetLength()), types[i]);
    }
}

TEST(paint_control, PropertiesWriteAndReadTheirFields)
{
    // None of the starting values equals the one written below, so a property that wrote nothing
    // would be noticed. State, for instance, starts at 2 and is set to 1.
    paint_control control(0.1f, 0.2f, 0.3f, 0.4f);

    struct field_case
    {
        const char* name;
        // The numbers are exact in binary, so reading them back gives the same text and the fields
        // can be compared without a tolerance.
        const char16_t* text;
        const void* field;
    };

    const field_case cases[] = {{"X0", u"0.5", &control.m_X0},         {"Y0", u"0.25", &control.m_Y0},
                                {"Width", u"0.125", &control.m_Width}, {"Height", u"0.75", &control.m_Height},
                                {"Xc", u"-0.5", &control.m_Xc},        {"Yc", u"2", &control.m_Yc},
                                {"State", u"1", &control.m_State}};
    for (const field_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzmemberbase* member = qztype::Get<paint_control>().FindProperty(c.name, std::strlen(c.name));
        ASSERT_NE(member, nullptr);
        // The address ties the name to its field. Without it, two properties swapped in both
        // directions would still read back what they wrote.
        EXPECT_EQ(member->GetAddress(&control), c.field);
        member->FromText(&control, qzstring::ConstructFromUtf16(64, c.text));
        EXPECT_EQ(MemberText(*member, control), std::u16string(c.text));
    }
    // Read again after all the writes, which shows that no later property overwrote an earlier
    // field.
    EXPECT_EQ(control.m_X0, 0.5f);
    EXPECT_EQ(control.m_Y0, 0.25f);
    EXPECT_EQ(control.m_Width, 0.125f);
    EXPECT_EQ(control.m_Height, 0.75f);
    EXPECT_EQ(control.m_Xc, -0.5f);
    EXPECT_EQ(control.m_Yc, 2.0f);
    EXPECT_EQ(control.m_State, 1u);
}

TEST(paint_control, EveryControlClassReportsTheBaseRecord)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::unique_ptr<paint_control>> controls;
    controls.push_back(std::make_unique<paint_control>(0.0f, 0.0f, 0.1f, 0.1f));
    controls.push_back(std::make_unique<paint_control_tinted>(0.0f, 0.0f, 0.1f, 0.1f));
    controls.push_back(std::make_unique<paint_label>(0.1f, qzstring("label")));
    controls.push_back(std::make_unique<paint_image>(qzstring_path(""), white, 1.0f, 1.0f));
    controls.push_back(std::make_unique<paint_backbutton>(0.0f, 0.0f, 0.1f, 0.1f, paint_handler()));
    controls.push_back(std::make_unique<paint_iconbutton>(0.0f, 0.0f, qzstring_path(""), paint_handler()));
    controls.push_back(std::make_unique<paint_group>(0.0f, 0.0f, 4096.0f, 4096.0f));
    for (const std::unique_ptr<paint_control>& control : controls)
    {
        // Compares addresses, not names: the derived classes return the very record of
        // paint_control and have none of their own through GetType.
        EXPECT_EQ(&control->GetType(), &qztype::Get<paint_control>());
        EXPECT_EQ(control->m_State, 2u);
    }
}

// Points are relative to the control's corner: the control sits at (0.5, 0.5), yet (0, 0) hits.
// The edges belong to it, and nextafter gives the closest float outside them. Each margin widens
// its own side, so with w = 0.2 a point at x = 0.23 needs the right margin of 0.03 and isn't
// helped by the other three.
TEST(paint_control, HitTestTakesTheEdgesAndTheMarginsOnly)
{
    const float w = 0.2f;
    const float h = 0.1f;

    struct hit_case
    {
        float x;
        float y;
        float margins[4]; // left, bottom, right, top
        bool hit;
    };

    // clang-format off
    const hit_case cases[] = {
        {0.0f, 0.0f, {}, true},
        {w, h, {}, true},
        {0.1f, 0.05f, {}, true},
        {std::nextafter(w, kInf), 0.05f, {}, false},
        {0.1f, std::nextafter(h, kInf), {}, false},
        {std::nextafter(0.0f, -kInf), 0.05f, {}, false},
        {0.1f, std::nextafter(0.0f, -kInf), {}, false},
        {-0.01f, 0.05f, {0.01f, 0.0f, 0.0f, 0.0f}, true},
        {0.1f, -0.02f, {0.0f, 0.02f, 0.0f, 0.0f}, true},
        {w + 0.03f, 0.05f, {0.0f, 0.0f, 0.03f, 0.0f}, true},
        {0.1f, h + 0.04f, {0.0f, 0.0f, 0.0f, 0.04f}, true},
        {w + 0.03f, 0.05f, {0.03f, 0.03f, 0.0f, 0.03f}, false},
        {kNaN, 0.05f, {}, false},
        {0.1f, kNaN, {1.0f, 1.0f, 1.0f, 1.0f}, false},
    };
    // clang-format on
    for (const hit_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        paint_control control(0.5f, 0.5f, w, h);
        control.m_MarginLeft = c.margins[0];
        control.m_MarginBottom = c.margins[1];
        control.m_MarginRight = c.margins[2];
        control.m_MarginTop = c.margins[3];
        EXPECT_EQ(control.HitTest(c.x, c.y), c.hit);
    }
}

TEST(paint_control, BadSizesNeverHit)
{
    const float sizes[][2] = {{-0.1f, 0.1f}, {0.1f, -0.1f}, {kNaN, 0.1f}, {0.1f, kNaN}};
    for (const auto& size : sizes)
    {
        paint_control control(0.0f, 0.0f, size[0], size[1]);
        // With a width of -0.1, the point -0.05 lies inside the mirrored rectangle, so a test that
        // sorted the two edges first would wrongly hit.
        for (const float x : {-0.05f, 0.0f, 0.05f})
        {
            EXPECT_FALSE(control.HitTest(x, 0.05f)) << size[0] << " " << size[1] << " at " << x;
            EXPECT_FALSE(control.HitTest(0.05f, x)) << size[0] << " " << size[1] << " at " << x;
        }
    }
}

TEST(paint_control, HitGateNeedsAnEnabledHitAndAHandler)
{
    using gate = bool (paint_control::*)(const paint_pointer&);
    // The three operations share one signature and one set of conditions, so the same table runs
    // against each with the event whose slot it uses.
    const std::pair<gate, paint_event> gates[] = {{&paint_control::OnScroll, paint_event::Scroll},
                                                  {&paint_control::OnAuxPointer, paint_event::AuxPointer},
                                                  {&paint_control::OnHover, paint_event::Move}};
    enum class slot
    {
        empty,
        accepts,
        declines
    };

    struct gate_case
    {
        uint32_t state;
        slot handler;
        // The point tested is the pointer less its origin: 0.55 - 0.5 = 0.05 lies within the width
        // of 0.1. The y part is 0.05 throughout, so x alone decides.
        float origin_x; // the pointer is at (0.55, 0.35)
        bool result;
    };

    // clang-format off
    const gate_case cases[] = {
        {2, slot::accepts, 0.5f, true},
        {3, slot::accepts, 0.5f, true},
        {2, slot::declines, 0.5f, false},
        {2, slot::empty, 0.5f, false},
        {1, slot::accepts, 0.5f, false},
        {0, slot::accepts, 0.5f, false},
        {2, slot::accepts, 0.3f, false}, // 0.25 from the corner: beyond the width of 0.1
        {2, slot::accepts, kNaN, false},
    };
    // clang-format on
    for (const auto& [operation, event] : gates)
    {
        for (const gate_case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << uint32_t(event) << " state " << c.state << " origin " << c.origin_x);
            paint_control control(0.0f, 0.0f, 0.1f, 0.1f);
            control.m_State = c.state;
            const void* received = nullptr;
            if (c.handler != slot::empty)
            {
                // Captured by value, because the handler stays in the control after this block has
                // ended.
                const bool answer = c.handler == slot::accepts;
                control.SetHandler(event,
                                   [&received, answer](const void* first, const void*)
                                   {
                                       received = first;
                                       return answer;
                                   });
            }
            paint_pointer pointer;
            pointer.x = 0.55f;
            pointer.y = 0.35f;
            pointer.origin_x = c.origin_x;
            pointer.origin_y = 0.3f;
            EXPECT_EQ((control.*operation)(pointer), c.result);
            if (c.result)
            {
                // The handler gets the address of the caller's own record, not of a copy.
                EXPECT_EQ(received, &pointer);
            }
        }
    }
}

TEST(paint_control, RaiseCallsTheSlotOfItsEventOnly)
{
    paint_control control(0.0f, 0.0f, 0.1f, 0.1f);
    double seen[2] = {0.0, 0.0};
    control.SetHandler(paint_event::AxisX,
                       [&seen](const void* value, const void* factor)
                       {
                           // For an axis event both pointers lead to doubles, the value first and
                           // the factor second. The casts must match what the caller of Raise
                           // passes, since the compiler can't check it.
                           seen[0] = *static_cast<const double*>(value);
                           seen[1] = *static_cast<const double*>(factor);
                           return true;
                       });
    EXPECT_TRUE(control.HasHandler(paint_event::AxisX));
    EXPECT_FALSE(control.HasHandler(paint_event::AxisY));
    // An empty slot answers false, the same as a handler that declines.
    EXPECT_FALSE(control.Raise(paint_event::AxisY));
    const double value = -1.0;
    const double factor = 0.5;
    EXPECT_TRUE(control.Raise(paint_event::AxisX, &value, &factor));
    EXPECT_EQ(seen[0], -1.0);
    EXPECT_EQ(seen[1], 0.5);
}

TEST(paint_control, EventsOutsideTheSlotsAreIgnored)
{
    paint_control control(0.0f, 0.0f, 0.1f, 0.1f);
    // The count is the first number past the last slot, so an off-by-one in the range check would
    // show here. The largest 32-bit value covers the far end.
    const paint_event outside = paint_event(paint_control::kEventCount);
    control.SetHandler(outside, [](const void*, const void*) { return true; });
    EXPECT_FALSE(control.HasHandler(outside));
    EXPECT_FALSE(control.Raise(outside));
    EXPECT_FALSE(control.Raise(paint_event(0xffffffffu)));
}

TEST(paint_control, DestructionReleasesAHeapHandlerOnce)
{
    countedhandler::live = 0;
    {
        auto control = std::make_unique<paint_control>(0.0f, 0.0f, 0.1f, 0.1f);
        control->SetHandler(paint_event::Tap, countedhandler());
        control->SetHandler(paint_event::Cancel, countedhandler());
        // Temporaries made while setting the handlers are gone by now, so one copy for each slot
        // is left.
        EXPECT_EQ(countedhandler::live, 2);
        EXPECT_TRUE(control->Raise(paint_event::Tap));
        // Replacing a slot releases the callable it held.
        control->SetHandler(paint_event::Cancel, paint_handler());
        EXPECT_EQ(countedhandler::live, 1);
    }
    // The control died at the end of the block and took the Tap callable with it. A negative count
    // would mean a copy was destroyed twice, a positive one that a copy was left behind.
    EXPECT_EQ(countedhandler::live, 0);
}

TEST(paint_control_tinted, SetPositionMovesTheCornerOnly)
{
    paint_control_tinted control(0.1f, 0.2f, 0.3f, 0.4f);
    control.SetPosition(0.6f, 0.05f);
    EXPECT_EQ(control.m_X0, 0.6f);
    EXPECT_EQ(control.m_Y0, 0.05f);
    EXPECT_EQ(control.m_Width, 0.3f);
    EXPECT_EQ(control.m_Height, 0.4f);
    for (const float channel : control.m_Tint)
    {
        EXPECT_EQ(channel, 1.0f);
    }
}

TEST_F(paint_control_Draw, BadRectanglesDrawNothing)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // x, y, width, height; the label, whose size is no drawing size, draws wherever its corner is finite.
    const float rectangles[][4] = {{kNaN, 0.1f, 0.1f, 0.1f},  {0.1f, kNaN, 0.1f, 0.1f}, {0.1f, 0.1f, -0.1f, 0.1f},
                                   {0.1f, 0.1f, 0.1f, -0.1f}, {0.1f, 0.1f, 0.0f, 0.1f}, {0.1f, 0.1f, kInf, 0.1f},
                                   {kInf, 0.1f, 0.1f, 0.1f}};
    for (const auto& r : rectangles)
    {
        SCOPED_TRACE(testing::Message() << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3]);
        std::vector<std::unique_ptr<paint_control>> controls;
        controls.push_back(std::make_unique<paint_label>(0.1f, qzstring("label")));
        controls.push_back(std::make_unique<paint_image>("texture/paint_wide", white, 1.0f, 1.0f));
        controls.push_back(std::make_unique<paint_backbutton>(0.0f, 0.0f, 0.1f, 0.1f, paint_handler()));
        controls.push_back(std::make_unique<paint_iconbutton>(0.0f, 0.0f, "texture/paint_wide", paint_handler()));
        controls.push_back(std::make_unique<paint_group>(0.0f, 0.0f, 0.1f, 0.1f));
        for (const std::unique_ptr<paint_control>& control : controls)
        {
            // Set after construction, because not all of these constructors take a position and
            // size, and so that each kind of control gets the same bad numbers.
            control->m_X0 = r[0];
            control->m_Y0 = r[1];
            control->m_Width = r[2];
            control->m_Height = r[3];
            control->Draw(*painter, true);
            // A control that gives up early must still leave the painter's state stack balanced,
            // or whatever is drawn next would inherit its state.
            EXPECT_EQ(painter->GetStateStack().GetCount(), 0);
            const std::vector<qzpaint_vertex> vertices = Take();
            // Four of the seven rows have a finite corner, and in those the label must draw
            // despite its bad size; the other controls must draw in none.
            const bool labelDraws =
                dynamic_cast<paint_label*>(control.get()) != nullptr && std::isfinite(r[0]) && std::isfinite(r[1]);
            EXPECT_EQ(vertices.empty(), !labelDraws);
            for (const qzpaint_vertex& v : vertices)
            {
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.texture_u));
            }
        }
    }
}
