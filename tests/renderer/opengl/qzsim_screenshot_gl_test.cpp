/*
 * Checks the way from a framebuffer to a BMP file on disk. The first test uploads a known pattern,
 * saves it, and compares the file as SDL decodes it with both the read-back and the pattern; the
 * second sends Ctrl+S through the input handling, renders two frames and inspects the files left
 * in the screenshots folder. File numbers come from a counter shared across the process, so both
 * tests create their user folders in a temporary directory and reset that counter before saving.
 */
#include "core/strings/qzstring.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_framerender.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_renderframe.h"
#include "sim/qzsim_screenshot.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A row of 60 pixels takes 180 bytes at three bytes a pixel, a multiple of four, so rows aligned
// to four bytes carry no padding. The read-back index below counts on rows without gaps.
constexpr int32_t kShotWidth = 60;
constexpr int32_t kShotHeight = 44;

// A pattern in which every row and every channel differ, so a flipped or channel-swapped file cannot match.
uint8_t PatternByte(int32_t x, int32_t y, int32_t channel)
{
    // Red runs from 3 to 239 across the 60 columns and green from 1 to 216 up the 44 rows, neither
    // wrapping, so a column is known by its red and a row by its green. Larger dimensions could
    // wrap and weaken that.
    switch (channel)
    {
    case 0:
        return uint8_t(x * 4 + 3);
    case 1:
        return uint8_t(y * 5 + 1);
    case 2:
        // Blue does wrap: at (59, 43) the sum is 413 + 559 = 972, which the mask brings down to
        // 204.
        return uint8_t((x * 7 + y * 13) & 0xff);
    default:
        return 255;
    }
}

// Used both for the host's window and for qzsim_main, and expected again as the size of the two
// saved files.
constexpr int32_t kWindowWidth = 96;
constexpr int32_t kWindowHeight = 64;

// The program's render host in a window of the test's size.
class sizedrenderhost : public qzsim_configrenderhost
{
public:
    sizedrenderhost()
        : qzsim_configrenderhost(nullptr)
    {
    }

    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = kWindowWidth;
        height = kWindowHeight;
    }
};

// Takes one char per character with no encoding step, so ASCII paths come through unchanged.
std::string Narrow(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}
} // namespace

// The file, decoded by a reader of its own, is the read-back pixel for pixel: rows top-down in SDL's surface,
// red, green and blue in place.
TEST(qzsim_SaveScreenshot, BmpDecodedBySdlEqualsTheReadBack)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_screenshot_gl");
    const std::string user = folder.File("user");
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(user.size(), user.c_str()));
    // The expected file name contains 01, which holds only when counting starts afresh here.
    qzsim::ResetScreenshotCounter();
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            qzrenderer_framebuffer record;
            ASSERT_TRUE(record.Create(nullptr, "shot", kShotWidth, kShotHeight, 1, 0, 2, 0, true, true, false, false));
            const qztexture* texture = record.GetColorTexture();
            ASSERT_NE(texture, nullptr);
            // The pattern goes in through plain OpenGL calls, which need the texture's name; the
            // cast gives null if the object belongs to another back end.
            const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(texture->renderer_object.get());
            ASSERT_NE(object, nullptr);
            std::vector<uint8_t> pattern;
            // Rows are stored from y = 0 upwards, and OpenGL takes the first uploaded row as the
            // bottom one, so y in PatternByte counts from the bottom.
            for (int32_t y = 0; y < kShotHeight; ++y)
            {
                for (int32_t x = 0; x < kShotWidth; ++x)
                {
                    for (int32_t c = 0; c < 4; ++c)
                    {
                        pattern.push_back(PatternByte(x, y, c));
                    }
                }
            }
            qzgl().glBindTexture(GL_TEXTURE_2D, object->GetTextureName());
            // The pattern has no gaps between rows. Its 240-byte rows would also fit an alignment
            // of four; one keeps the upload right for other widths and formats.
            qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            qzgl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kShotWidth, kShotHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                   pattern.data());
            qzgl().glBindTexture(GL_TEXTURE_2D, 0);

            int32_t width = kShotWidth;
            int32_t height = kShotHeight;
            qzlist<uint8_t> readBack;
            // Comparing the file with the read-back as well as the pattern tells a writing error
            // from a reading one: if just wrongPattern is above zero, the upload or the read-back
            // is at fault.
            ASSERT_TRUE(record.GetObject()->ReadPixelsRGB(width, height, readBack));
            const std::string path = Narrow(qzsim::SaveScreenshot(record, "all"));
            ASSERT_FALSE(path.empty());
            EXPECT_NE(path.find("/screenshots/rcsim_screenshot_all_01_"), std::string::npos) << path;

            SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
            ASSERT_NE(loaded, nullptr) << SDL_GetError();
            // RGB24 puts red, green and blue in that byte order in memory, whatever layout the
            // loaded file has, so channel c is simply byte c of a pixel.
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
            SDL_FreeSurface(loaded);
            ASSERT_NE(rgb, nullptr) << SDL_GetError();
            // The loops below run to the constants, so the surface must have exactly this size
            // before its pixels are touched.
            ASSERT_EQ(rgb->w, kShotWidth);
            ASSERT_EQ(rgb->h, kShotHeight);
            int32_t wrong = 0;
            int32_t wrongPattern = 0;
            for (int32_t row = 0; row < kShotHeight; ++row)
            {
                // SDL may pad its rows, so the step from row to row is pitch and not width × 3.
                const auto* line = static_cast<const uint8_t*>(rgb->pixels) + uint64_t(row) * uint64_t(rgb->pitch);
                const int32_t y = kShotHeight - 1 - row; // the read-back is bottom row first
                for (int32_t x = 0; x < kShotWidth; ++x)
                {
                    for (int32_t c = 0; c < 3; ++c)
                    {
                        const uint8_t file = line[x * 3 + c];
                        // File row 0 is y = 43: its first pixel is compared with the read-back at
                        // (43 × 60 + 0) × 3 = 7740, and its green should be 43 × 5 + 1 = 216.
                        wrong += file != readBack[(uint64_t(y) * kShotWidth + uint64_t(x)) * 3 + uint64_t(c)];
                        wrongPattern += file != PatternByte(x, y, c);
                    }
                }
            }
            SDL_FreeSurface(rgb);
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(wrongPattern, 0);
        });
}

// One Ctrl+S over real frames: the frame renderer saves the view's picture as "nogui", the finished composition
// follows as "all" with the next number, and the second frame saves nothing.
TEST(qzsim_SaveScreenshot, CtrlSSavesTheViewThenTheFinishedFrameOnce)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_screenshot_frame");
    const std::string user = folder.File("user");
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(user.size(), user.c_str()));
    qzsim::ResetScreenshotCounter();
    // Input state is shared too; a request left by an earlier test would add a file.
    qzsim::ResetInput();
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl&)
        {
            const qztest_shippedshaders shippedShaders;
            qzsimplayer pilot{0, nullptr};
            pilot.CreateModelViews(nullptr);
            pilot.SelectView(&pilot.GetFollowView());
            // The player table, the current qzsim_main and the frame renderer's host receive
            // addresses of locals, so they are set back to null at the end of this callback.
            qzsim::SetPlayer(0, &pilot);
            qzsim::SetActivePlayerCount(1);
            qzsim::GetSettings().splitscreen = 0;
            qzsim_main main(kWindowWidth, kWindowHeight);
            qzsim_main::SetCurrent(&main);
            sizedrenderhost host;
            qzsim_framerender& render = qzsim_framerender::Get();
            render.SetHost(&host);
            render.ResetLayout();
            qzsim_shellsimulator simulator;

            qzsim::HandleKey('s', qzsim::kFlagCtrl, 's');
            EXPECT_EQ(qzsim::GetInput().screenshot_request, 1);
            // In the first pass RenderFrame takes number 1 and SaveRequestedScreenshot number 2.
            // The second pass must add nothing, so the counter reads 2 both times.
            for (int32_t frame = 0; frame < 2; ++frame)
            {
                qzsim::RenderFrame(1.0 + 0.02 * frame, 0.02, nullptr);
                ASSERT_TRUE(main.scene_2d);
                // Has to follow RenderFrame: it saves the composition that call has just finished.
                simulator.SaveRequestedScreenshot(main.scene_2d->framebuffer);
                EXPECT_EQ(qzsim::GetScreenshotCounter(), 2) << frame;
            }
            EXPECT_EQ(qzsim::GetInput().screenshot_request, 0);

            render.SetHost(nullptr);
            render.ResetLayout();
            qzsim_main::SetCurrent(nullptr);
            main.Release();
            qzsim::SetPlayer(0, nullptr);
        });
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(user + "/screenshots"))
    {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before being checked by
    // position.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // Sorted by name, "all" comes first.
    EXPECT_EQ(names[0].rfind("rcsim_screenshot_all_02_", 0), 0u) << names[0];
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test; the remainder of the name is left open.
    EXPECT_EQ(names[1].rfind("rcsim_screenshot_nogui_01_", 0), 0u) << names[1];
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        SDL_Surface* loaded = SDL_LoadBMP((user + "/screenshots/" + name).c_str());
        ASSERT_NE(loaded, nullptr) << SDL_GetError();
        EXPECT_EQ(loaded->w, kWindowWidth);
        EXPECT_EQ(loaded->h, kWindowHeight);
        SDL_FreeSurface(loaded);
    }
}
