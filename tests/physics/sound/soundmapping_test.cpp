/*
 * Checks the blocks that compute sound values: one holds the last usable message value, one maps a
 * value through a list of points and one multiplies two inputs. The rig loads them from model text
 * as a chain, and reading the output of the last block pulls the value through the others, so no
 * Update call is needed. Further tests save and reload a curve and link a chain back to itself.
 */
#include "core/strings/qzstring_path.h"
#include "physics/sound/soundinput.h"
#include "physics/sound/soundmapping.h"
#include "physics/sound/soundmultiply.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_soundvoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace soundmapping_testing
{
using namespace qztest_soundvoices;

// A held message value mapped through the points and multiplied by the factor (a number or a link).
std::string Chain(const std::string& points, const std::string& factor = "2")
{
    // The blocks are linked by name: held feeds curve, and curve feeds the first factor of
    // product. The names must match those the tests read.
    return "<[soundinput][][soundinput]\n<[string8][Name][held]>\n<[string8][InputID][Source.Value]>\n>\n"
           "<[soundmapping][][soundmapping]\n<[string8][Name][curve]>\n<[input][Input][held.Output]>\n"
           "<[list_vector2_float64][Map][" +
           points +
           "]>\n>\n"
           "<[soundmultiply][][soundmultiply]\n<[string8][Name][product]>\n<[input][Input0][curve.Output]>\n"
           "<[input][Input1][" +
           factor + "]>\n>\n";
}

struct rig
{
    // The files and the recorder are declared ahead of loaded, so they exist before the model is
    // built and until it is gone.
    explicit rig(const std::string& sounds)
        : loaded(sounds)
    {
    }

    double Mapped() { return Read<soundmapping>("curve"); }

    template <typename T> double Read(const char* name)
    {
        T* block = loaded.Find<T>(name);
        // A block that is not found gives NaN, which equals nothing, so the comparison in the test
        // fails instead of passing on a plausible 0.
        return block == nullptr ? std::numeric_limits<double>::quiet_NaN() : block->GetOutput();
    }

    files sound_files;
    recorder voices;
    model loaded;
};
} // namespace soundmapping_testing

TEST(soundmapping, MapsThroughItsPointsAndHoldsTheEnds)
{
    using namespace soundmapping_testing;

    struct
    {
        const char* points;
        double x;
        // Between two points the value is interpolated, and outside them the end value holds. The
        // NaN case gives 0 because the message block does not take it and keeps its initial 0,
        // which the curve maps to 0. A single point is a constant, and a curve without points
        // gives 0.
        double y;
    } const cases[] = {
        {"(0 0) (10 1)", 5.0, 0.5},
        {"(0 0) (10 1)", -3.0, 0.0},
        {"(0 0) (10 1)", 10.0, 1.0},
        {"(0 0) (10 1)", 20.0, 1.0},
        {"(0 0) (10 1)", std::numeric_limits<double>::quiet_NaN(), 0.0},
        {"(2 7)", -100.0, 7.0},
        {"(2 7)", 100.0, 7.0},
        {"", 5.0, 0.0},
        // Points out of order: the first segment that holds x, else the last point beyond it.
        {"(0 0) (10 1) (5 3)", 7.0, 0.7},
        {"(0 0) (10 1) (5 3)", 12.0, 3.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.points) + " at " + std::to_string(c.x));
        rig r(Chain(c.points));
        ASSERT_TRUE(r.loaded.loaded);
        r.loaded.Send("Source.Value", {c.x});
        EXPECT_EQ(r.Mapped(), c.y);
    }
}

// Outputs are pulled when read: one read of the last block walks the chain back to the held message.
TEST(soundmapping, ChainFromAMessageIsReadBackInOneRead)
{
    using namespace soundmapping_testing;
    rig r(Chain("(0 0) (10 1)"));
    EXPECT_EQ(r.Read<soundmultiply>("product"), 0.0);
    r.loaded.Send("Source.Value", {5.0});
    // The curve maps 5 to 0.5 and the factor 2 makes it 1. The new message shows up without any
    // call between sending and reading.
    EXPECT_EQ(r.Read<soundmultiply>("product"), 1.0);
    r.loaded.Send("Source.Value", {7.5});
    EXPECT_EQ(r.Read<soundmultiply>("product"), 1.5);
}

TEST(soundmultiply, UnboundFactorReadsZero)
{
    using namespace soundmapping_testing;
    rig r(Chain("(0 0) (10 1)", "") + "<[soundmultiply][][soundmultiply]\n<[string8][Name][lone]>\n>\n");
    r.loaded.Send("Source.Value", {5.0});
    // The curve does deliver 0.5, but a factor that is not bound counts as 0 and not as 1, so the
    // product is 0.
    EXPECT_EQ(r.Read<soundmultiply>("product"), 0.0);
    EXPECT_EQ(r.Read<soundmultiply>("lone"), 0.0);
}

TEST(soundinput, KeepsItsValueThroughMessagesItCannotUse)
{
    using namespace soundmapping_testing;
    rig r(Chain("(0 0) (10 1)"));
    EXPECT_EQ(r.Read<soundinput>("held"), 0.0) << "before the first message";
    r.loaded.Send("Source.Value", {4.0});
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    // Both values must leave the 4 in place; neither may reset it to 0 or pass through to the
    // blocks that read it.
    for (double value : bad)
    {
        r.loaded.Send("Source.Value", {value});
        EXPECT_EQ(r.Read<soundinput>("held"), 4.0);
    }
    soundinput* held = r.loaded.Find<soundinput>("held");
    const uint32_t id = uint32_t(r.loaded.value.GetMessageID(Text("Source.Value")));
    EXPECT_TRUE(held->HandleMessage(id, nullptr, 0)) << "a short payload is ignored, the id still taken";
    EXPECT_EQ(r.Read<soundinput>("held"), 4.0);
    // The next id is not the one this block listens for, so the block must leave it to others.
    EXPECT_FALSE(held->HandleMessage(id + 1, nullptr, 0));
}

// The points are written in parentheses and read back point for point.
TEST(soundmapping, CurveSurvivesSavingAndLoading)
{
    using namespace soundmapping_testing;
    rig r(Chain("(0 0) (10 1) (20 4)"));
    ASSERT_TRUE(
        r.loaded.value.SaveDefinition(qzstring_path::ConstructFromString(Text(r.loaded.folder.File("saved.qzd")))));
    // Kept as text so that a failing check below can print the file that was saved.
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(r.loaded.folder.File("saved.qzd"));
    const std::string text(bytes.begin(), bytes.end());
    // A second model is loaded from the saved definition, so the points checked below come from
    // the file and not from the model that wrote it.
    qzmodel again;
    ASSERT_TRUE(qzmodelmanager::LoadModel(again, 0, Text(r.loaded.folder.File("m.qzb")),
                                          Text(r.loaded.folder.File("saved.qzd")), nullptr, 1.0, 1.0, 1.0, false, false,
                                          Text("sounds/"), false))
        << text;
    soundmapping* curve = nullptr;
    for (qzsound* sound : again.GetSounds())
    {
        // Keeps the first curve found and passes over the blocks of other types.
        curve = curve != nullptr ? curve : dynamic_cast<soundmapping*>(sound);
    }
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetMap().count, 3u) << text;
    EXPECT_EQ(curve->GetMap()[2].x, 20.0);
    EXPECT_EQ(curve->GetMap()[2].y, 4.0);
    again.Clear();
}

// A curve fed by a product of its own output would read itself for ever: the link is refused, with a line.
TEST(soundmapping, ChainThatReadsItselfIsLeftUnconnected)
{
    using namespace soundmapping_testing;
    qztest_logcapture log;
    rig r("<[soundmapping][][soundmapping]\n<[string8][Name][curve]>\n<[input][Input][product.Output]>\n"
          "<[list_vector2_float64][Map][(0 1) (10 2)]>\n>\n"
          "<[soundmultiply][][soundmultiply]\n<[string8][Name][product]>\n<[input][Input0][curve.Output]>\n"
          "<[input][Input1][2]>\n>\n");
    ASSERT_TRUE(r.loaded.loaded);
    // Two links form the ring, and refusing one of them is enough to break it, so exactly one line
    // is expected.
    EXPECT_EQ(log.Count("would read itself"), 1) << log.GetText();
    // Whichever link was refused reads 0; the chain gives a finite value and returns.
    EXPECT_TRUE(std::isfinite(r.Read<soundmultiply>("product")));
}
