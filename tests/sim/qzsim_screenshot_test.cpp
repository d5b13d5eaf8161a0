/*
 * Checks how a framebuffer becomes a numbered BMP in the user's screenshots folder, and how
 * screenshot mode stops an aircraft. A patterntarget supplies known pixels to SaveScreenshot, and
 * the tests compare the file, the returned path, the console line and the counter with what those
 * pixels and the call must give. The counter, the input state, the input host and the player count
 * live outside the tests, behind qzsim functions, so the fixture sets them before each of its
 * tests. A test that registers a pilot has to unregister it itself.
 */
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "physics/bodies/rigidbody.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "sim/qzsim_aircrafthost.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_screenshot.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
qzstring ScreenshotText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Casts each character to char, so it is exact only for text whose characters fit in one, such as
// the paths and messages compared here.
std::string NarrowShotText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// A target whose read-back gives a pattern of its size, or fails.
class patternfbo : public qzrenderer_fbo
{
public:
    patternfbo(int32_t targetWidth, int32_t targetHeight)
        : m_Width(targetWidth)
        , m_Height(targetHeight)
    {
    }

    // Width and height go in as the wanted size and come out clipped to the target. Asking an 8 by
    // 8 target for 9 by 8 returns true with 8 by 8 and 192 bytes, so a caller must compare the
    // sizes as well as the result.
    bool ReadPixelsRGB(int32_t& width, int32_t& height, qzlist<uint8_t>& pixels) override
    {
        // Counted before the failure check, so failed reads count too.
        ++reads;
        pixels.Clear();
        if (fail)
        {
            width = 0;
            height = 0;
            return false;
        }
        width = std::min(width, m_Width);
        height = std::min(height, m_Height);
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                // Each channel follows a different rule, so swapped channels, flipped rows or
                // exchanged axes change the bytes. Pixel x=5, y=3 gives 35, 33, 8.
                pixels.PushBack(uint8_t(x * 7));
                pixels.PushBack(uint8_t(y * 11));
                pixels.PushBack(uint8_t(x + y));
            }
        }
        return true;
    }

    bool fail = false;
    int32_t reads = 0;

private:
    int32_t m_Width;
    int32_t m_Height;
};

// A framebuffer record over the pattern, with the viewport the screenshot reads.
struct patterntarget
{
    patterntarget(int32_t width, int32_t height)
    {
        auto object = std::make_unique<patternfbo>(width, height);
        // Taken before the move, which leaves object empty.
        fbo = object.get();
        record.fbo = std::move(object);
        record.width = uint32_t(width);
        record.height = uint32_t(height);
        // Held apart from the record's own width and height, so a test can ask for a larger region
        // than the target has.
        record.viewport = qzrenderer_rect{0, 0, width, height, 1.0f};
    }

    qzrenderer_framebuffer record;
    // Not owning: record.fbo owns the object, and this pointer is dead once record.fbo is reset.
    patternfbo* fbo = nullptr;
};

// Records the console lines.
class console_recorder : public qzsim_inputhost
{
public:
    void ShowConsoleMessage(int32_t slot, const qzstring& text, const qzvector4d& colour, double seconds) override
    {
        lines.push_back(NarrowShotText(text));
        slots.push_back(slot);
        colours.push_back(colour);
        durations.push_back(seconds);
    }

    // The four lists run in parallel: index i in each belongs to the same call. Clearing only one
    // of them breaks that match.
    std::vector<std::string> lines;
    std::vector<int32_t> slots;
    std::vector<qzvector4d> colours;
    std::vector<double> durations;
};

// A fresh user folder, a console and the counter at 0.
class qzsim_screenshot_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsim::CreateUserFolders(ScreenshotText(folder.File("user")));
        ASSERT_FALSE(qzsim::GetUserFolder().IsEmpty());
        // Makes the first picture of each test number 01, whatever ran before.
        qzsim::ResetScreenshotCounter();
        qzsim::ResetInput();
        qzsim::SetInputHost(&console);
        qzsim::SetActivePlayerCount(1);
    }

    void TearDown() override
    {
        // The host is a member of the fixture, so it has to be unregistered before the fixture is
        // destroyed. GoogleTest runs TearDown even after a failed assertion in SetUp or in the
        // test.
        qzsim::SetInputHost(nullptr);
        qzsim::SetActivePlayerCount(1);
        qzsim::ResetInput();
    }

    std::string Screenshots() const { return folder.File("user") + "/screenshots"; }

    // The names in the screenshots folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code, a missing folder, or a file in its place, gives an empty list
        // instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(Screenshots(), error))
        {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified, and the tests index into the result.
        std::sort(names.begin(), names.end());
        return names;
    }

    qztest_logsandbox sandbox;
    qztest_tempfolder folder{"qzsim_screenshot"};
    console_recorder console;
};

using qzsim_SaveScreenshot = qzsim_screenshot_fixture;
using qzsim_ToggleScreenshotMode = qzsim_screenshot_fixture;
} // namespace

TEST(qzsim_screenshot, FileNameHoldsTagNumberOfAtLeastTwoDigitsAndLocalTime)
{
    std::tm local{};
    // tm counts years from 1900 and months from 0, so the month value 2 must appear as 03 in the
    // name.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2; // March
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;

    const struct
    {
        const char* tag;
        int32_t number;
        const char* name;
    } cases[] = {
        {"nogui", 1, "/u/screenshots/rcsim_screenshot_nogui_01_20260304-050607.bmp"},
        {"all", 10, "/u/screenshots/rcsim_screenshot_all_10_20260304-050607.bmp"},
        {"raw", 100, "/u/screenshots/rcsim_screenshot_raw_100_20260304-050607.bmp"},
        {"", 9, "/u/screenshots/rcsim_screenshot_09_20260304-050607.bmp"},
        {nullptr, 1234, "/u/screenshots/rcsim_screenshot_1234_20260304-050607.bmp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The folder already ends in a slash. An empty tag and a null one both drop the tag
        // together with its underscore: number 9 gives "screenshot_09_", not "screenshot__09_".
        EXPECT_EQ(NarrowShotText(qzsim::MakeScreenshotPath(qzstring("/u/"), c.tag, c.number, local)), c.name);
    }
}

TEST_F(qzsim_SaveScreenshot, WritesTheReadBackAsBmpAndSaysWhereOnPilot0sConsole)
{
    patterntarget target(6, 4);
    const std::string path = NarrowShotText(qzsim::SaveScreenshot(target.record, "nogui"));
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(path, Screenshots() + "/" + Files()[0]);
    // Compares only the start of the name, because the time after the number comes from the clock.
    EXPECT_EQ(Files()[0].rfind("rcsim_screenshot_nogui_01_", 0), 0u) << Files()[0];
    EXPECT_EQ(qzsim::GetScreenshotCounter(), 1);

    qzimage image;
    ASSERT_EQ(qzimage::LoadBmp(image, ScreenshotText(path), false), 1);
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 4);
    ASSERT_EQ(image.components, 3);
    qzlist<uint8_t> expected;
    int32_t width = 6;
    int32_t height = 4;
    // The pattern depends only on the size, so a second read gives the bytes that were saved: 6 *
    // 4 * 3 = 72.
    target.fbo->ReadPixelsRGB(width, height, expected);
    ASSERT_EQ(image.data.GetCount(), expected.GetCount());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.data.begin()));

    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "screenshot saved to " + path);
    EXPECT_EQ(console.slots[0], 0);
    EXPECT_EQ(console.durations[0], 2.5);
    // Exact comparison: 0.1 has no exact binary form, so passing the colour through float would
    // break the match.
    EXPECT_EQ(console.colours[0].x, 0.1);
    EXPECT_EQ(console.colours[0].y, 1.0);
}

TEST_F(qzsim_SaveScreenshot, NumbersCountEveryScreenshotFrom01)
{
    patterntarget target(4, 2);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= 100; ++i)
    {
        const std::string path = NarrowShotText(qzsim::SaveScreenshot(target.record, "all"));
        if (i == 1 || i == 10 || i == 100)
        {
            // Cuts each name to 25 characters, the length of the three-digit prefix. A two-digit
            // prefix has 24, so the first digit of the year, 2, follows it.
            names.push_back(path.substr(path.rfind('/') + 1, std::string("rcsim_screenshot_all_100_").size()));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"rcsim_screenshot_all_01_2", "rcsim_screenshot_all_10_2",
                                               "rcsim_screenshot_all_100_"}));
    // Many of these saves can fall within the same second; the number alone then keeps their names
    // apart.
    EXPECT_EQ(Files().size(), 100u);
}

TEST_F(qzsim_SaveScreenshot, WithTwoPilotsTheLineNamesPlayer1)
{
    qzsim::SetActivePlayerCount(2);
    patterntarget target(4, 4);
    const std::string path = NarrowShotText(qzsim::SaveScreenshot(target.record, "nogui"));
    ASSERT_EQ(console.lines.size(), 1u);
    // Slot 0 is shown as player 1. With a single pilot the line has no such prefix.
    EXPECT_EQ(console.lines[0], "Player 1: screenshot saved to " + path);
}

TEST_F(qzsim_SaveScreenshot, RegionLargerThanTargetOrFailedReadBackWritesNothing)
{
    // The four cases are a region too wide, a region too high, a read-back that fails and a record
    // without a target. Each pass builds a new target, so the faults do not add up.
    for (int32_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        patterntarget target(8, 8);
        if (c == 0)
        {
            target.record.viewport.width = 9;
        }
        else if (c == 1)
        {
            target.record.viewport.height = 9;
        }
        else if (c == 2)
        {
            target.fbo->fail = true;
        }
        else
        {
            target.record.fbo.reset();
        }
        qztest_logcapture log;
        EXPECT_TRUE(qzsim::SaveScreenshot(target.record, "all").IsEmpty());
        EXPECT_NE(log.GetText().find("(error saving screenshot)\n"), std::string::npos);
    }
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(console.lines.empty());
    // A failed save uses up no number, so the next good one is still 01.
    EXPECT_EQ(qzsim::GetScreenshotCounter(), 0);
}

TEST_F(qzsim_SaveScreenshot, UnwritableFolderIsLoggedAndShowsNoLine)
{
    std::filesystem::remove_all(Screenshots());
    {
        // A regular file at this path keeps the folder from being made and anything from being
        // opened below it. The inner block closes the file before the save.
        std::ofstream blocker(Screenshots()); // a file where the folder belongs
    }
    patterntarget target(4, 4);
    qztest_logcapture log;
    EXPECT_TRUE(qzsim::SaveScreenshot(target.record, "all").IsEmpty());
    EXPECT_NE(log.GetText().find("(unable to save screenshot '" + folder.File("user") + "/screenshots/rcsim_"),
              std::string::npos)
        << log.GetText();
    EXPECT_TRUE(console.lines.empty());
    // The save must not delete what stands in its way.
    EXPECT_TRUE(std::filesystem::is_regular_file(Screenshots()));
}

TEST_F(qzsim_SaveScreenshot, RemovedFolderIsMadeAgain)
{
    std::filesystem::remove_all(Screenshots());
    patterntarget target(4, 4);
    EXPECT_FALSE(qzsim::SaveScreenshot(target.record, "all").IsEmpty());
    EXPECT_EQ(Files().size(), 1u);
}

// One Ctrl+S: the frame renderer's picture without the GUI, then the front end's finished frame, with consecutive
// numbers; the next frame saves nothing.
TEST_F(qzsim_SaveScreenshot, OneCtrlSGivesNoguiThenAllOnce)
{
    // Separate targets, so that the read counts below show which picture was taken from where.
    patterntarget view(8, 4);
    patterntarget screen(8, 4);
    qzsim_configrenderhost renderHost(nullptr);
    qzsim_shellsimulator simulator;
    qzsim::HandleKey('s', qzsim::kFlagCtrl, 's');
    // The second pass shows that the request is used up: each target is still read only once.
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        // As the frame renderer and the front end do it.
        if (renderHost.GetScreenshotRequest() == 1)
        {
            renderHost.SaveScreenshot(view.record, "nogui");
        }
        // Called in every frame, with or without a request; the call itself decides whether to
        // save. It comes after the nogui save, which therefore gets 01 and leaves 02 for this one.
        simulator.SaveRequestedScreenshot(screen.record);
    }
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    // Sorted by name, "all" comes first.
    EXPECT_EQ(files[0].rfind("rcsim_screenshot_all_02_", 0), 0u) << files[0];
    EXPECT_EQ(files[1].rfind("rcsim_screenshot_nogui_01_", 0), 0u) << files[1];
    EXPECT_EQ(qzsim::GetInput().screenshot_request, 0);
    EXPECT_EQ(view.fbo->reads, 1);
    EXPECT_EQ(screen.fbo->reads, 1);
}

TEST_F(qzsim_ToggleScreenshotMode, HoldsTheFuselageUntilToggledAgain)
{
    qzsim_fakescene scene;
    qzsim_fakemodel& aircraft = scene.models[3];
    rigidbody* fuselage = new rigidbody();
    fuselage->SetName(qzstring("Fuselage"));
    rigidbody* wing = new rigidbody();
    wing->SetName(qzstring("Wing"));
    aircraft.model.GetComponents().PushBack(fuselage);
    aircraft.model.GetComponents().PushBack(wing);
    // The bodies spin about different axes, so the x and y checks below each have a spin that must
    // have been stopped.
    fuselage->SetVelocity({1.0, 2.0, 3.0}, {0.5, 0.0, 0.0});
    wing->SetVelocity({1.0, 2.0, 3.0}, {0.0, 0.5, 0.0});
    qzsimplayer pilot{0, nullptr};
    pilot.SetAircraftId(3);
    qzsim::SetPlayer(0, &pilot);

    qzsim::ToggleScreenshotMode();
    EXPECT_TRUE(qzsim::IsScreenshotMode());
    EXPECT_TRUE(fuselage->IsHeld());
    // Only the body named "Fuselage" is held, yet the velocities of both are cleared.
    EXPECT_FALSE(wing->IsHeld());
    for (const rigidbody* body : {fuselage, wing})
    {
        EXPECT_EQ(body->GetVelocity().x, 0.0);
        EXPECT_EQ(body->GetVelocity().z, 0.0);
        EXPECT_EQ(body->GetAngularVelocity().x, 0.0);
        EXPECT_EQ(body->GetAngularVelocity().y, 0.0);
    }
    qzsim::ToggleScreenshotMode();
    EXPECT_FALSE(qzsim::IsScreenshotMode());
    EXPECT_FALSE(fuselage->IsHeld());
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Screenshot mode activated. Use mouse to position aircraft.",
                                                       "Screenshot mode deactivated."}));
    EXPECT_EQ(console.durations, (std::vector<double>{6.0, 6.0}));
    EXPECT_EQ(console.slots, (std::vector<int32_t>{0, 0}));
    // The pilot is a local object, so its registration must end before it goes out of scope. The
    // checks above are all EXPECT, which carry on after a failure, so this line is still reached.
    qzsim::SetPlayer(0, nullptr);
}

TEST_F(qzsim_ToggleScreenshotMode, WithoutFuselageOrAircraftOnlyTogglesAndSays)
{
    qzsim_fakescene scene;
    qzsim_fakemodel& aircraft = scene.models[4];
    rigidbody* body = new rigidbody();
    body->SetName(qzstring("Body"));
    aircraft.model.GetComponents().PushBack(body);
    body->SetVelocity({1.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
    qzsimplayer pilot{0, nullptr};
    // Id 4 is an aircraft whose only body is not called "Fuselage"; -1 selects no aircraft. Each
    // pass toggles twice and so leaves the mode off for the next.
    for (const int32_t id : {4, -1})
    {
        SCOPED_TRACE(id);
        console.lines.clear();
        pilot.SetAircraftId(id);
        qzsim::SetPlayer(0, &pilot);
        qzsim::ToggleScreenshotMode();
        EXPECT_TRUE(qzsim::IsScreenshotMode());
        qzsim::ToggleScreenshotMode();
        EXPECT_FALSE(qzsim::IsScreenshotMode());
        EXPECT_EQ(console.lines.size(), 2u);
    }
    EXPECT_FALSE(body->IsHeld());
    // Without a fuselage no velocity is cleared either, unlike the wing's in the test above.
    EXPECT_EQ(body->GetVelocity().x, 1.0);
    qzsim::SetPlayer(0, nullptr);
}
