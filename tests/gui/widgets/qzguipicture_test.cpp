/*
 * Checks how a picture draws a texture or an atlas region: its transform, shadow, alpha, size and
 * hold on the texture. Scene puts a recording renderer and a known view in place, Image and
 * RegionAtlas supply pixels, and PlacePicture makes a picture ready to draw. After Draw the tests
 * read back the recorded vertices, indices, textures and modelview, and Apply and Screen turn
 * local points into screen points. A Scene has to be alive while a picture draws, because it sets
 * the global render context and clears it when it ends.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiblockstructure.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguipicture.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Draw = qztest_nullrenderer::draw_record;

qzstring PictureText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The same opaque colour for any pixel, so the checks rest on geometry and vertex values and not
// on image content.
std::array<uint8_t, 4> Grey(int32_t, int32_t)
{
    return {128, 128, 128, 255};
}

// The GUI drawing on the recording renderer into a context whose modelview each draw records; the stored view
// is a translation, so that a restored view is told from an identity left behind.
struct Scene
{
    Scene()
    {
        qzgui_ViewMatrix = qzmatrix4d();
        // The matrix is stored by columns: elements 12 and 13 are the x and y translation, so this
        // view maps the origin to (3, 5).
        qzgui_ViewMatrix.m[12] = 3.0;
        qzgui_ViewMatrix.m[13] = 5.0;
        ctx.SetModelviewMatrix(qzgui_ViewMatrix);
        qzgui_RenderContext = &ctx;
    }

    ~Scene()
    {
        // The context is a member and is destroyed after this body, so the global pointer is
        // cleared first and never dangles. The view goes back to the default for the tests that
        // follow.
        qzgui_RenderContext = nullptr;
        qzgui_ViewMatrix = qzmatrix4d();
    }

    // Declared before the context, so the recording renderer exists when the context is built and
    // is destroyed after it.
    qzgui_testdraw draw;
    qzrenderer_state ctx{qzstring_u8("gui")};
};

// An image file of width × height under a ".png" name, as owners name theirs.
struct Image
{
    Image(int32_t width, int32_t height)
        : folder("qzguipicture")
    {
        // Only image.bmp is written, while the stored name says image.png; loading that name has
        // to find the .bmp file beside it.
        qztest_tempfolder::Write(folder.File("image.bmp"), qztexture_testing::MakeBmp(width, height, 32, Grey));
        name = PictureText(folder.File("image.png"));
    }

    qztest_tempfolder folder;
    qzstring name;
};

// A shown picture of the given size with its lower-left corner at (x, y), clipped to the screen.
void PlacePicture(qzguipicture& picture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    picture.SetSize(width, height);
    picture.SetPosition(x, y);
    // No root or frame loop runs for these pictures, so the pending position and the skin size are
    // brought up to date by hand.
    picture.UpdatePositionIfPending();
    picture.UpdateSkinSize();
    picture.Show();
    picture.SetClipRect({0, 0, 1280, 1024});
}

bool SameSize(const qzguiitem& a, const qzguiitem& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// Multiplies the point (x, y, 0, 1) by the first two rows of the matrix. The third column drops
// out because z is 0, and there is no perspective divide, so this is right only for affine
// matrices. With the quarter turn used below, (40, 0) gives x = 0 · 40 + 110 = 110 and y = −1 · 40
// + 230 = 190.
std::pair<double, double> Apply(const qzmatrix4d& m, double x, double y)
{
    return {m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3)};
}

// Uses the modelview recorded with the draw, not the current one, which the picture has put back
// by then. A missing vertex makes at() throw instead of reading past the end.
std::pair<double, double> Screen(const Draw& draw, size_t vertex)
{
    const float* p = draw.vertices.at(vertex).position;
    return Apply(draw.modelview, p[0], p[1]);
}

// An atlas with one 128 × 128 region of four 64-pixel cells, named as the quick-launch icons name theirs.
struct RegionAtlas
{
    RegionAtlas()
        : atlas(256, 128, Grey)
    {
        std::vector<qzguitextureinfo> rows;
        // Two by two cells of 64 pixels fill the left 128 × 128 half of the 256 × 128 atlas.
        atlas.AddGrid(rows, "load_model", 2, 2, 0, 0, 64, 64);
        loaded = atlas.Load(rows);
    }

    qzgui_testatlas atlas;
    // Kept for the tests to assert on, since a fatal gtest assertion cannot be used in a
    // constructor.
    bool loaded = false;
};
} // namespace

TEST(qzguipicture, TransformIsATranslationUnlessTurnedScaledOrPivoted)
{
    struct Case
    {
        // Turn and scale work about the centre, and the pivot is subtracted. Scale 2 takes the
        // left edge to 120 − 2 · 20 = 80 and the bottom to 210 − 2 · 10 = 190; pivot (5, −2) takes
        // the corner to (100 − 5, 200 + 2) = (95, 202).
        float angle, scale, pivotX, pivotY, positionX;
        // The local point is measured from the picture's lower-left corner; the screen point is
        // where it must land.
        double localX, localY, screenX, screenY;
    };

    // A 40 × 20 picture at (100, 200): its centre is (120, 210).
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 100.0, 200.0},
        {0.0f, 1.0f, 0.0f, 0.0f, 7.5f, 40.0, 20.0, 147.5, 220.0},
        // A quarter turn clockwise about the centre: the lower-left corner goes to the upper left.
        {90.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 110.0, 230.0},
        {90.0f, 1.0f, 0.0f, 0.0f, 0.0f, 40.0, 0.0, 110.0, 190.0},
        {90.0f, 1.0f, 0.0f, 0.0f, 0.0f, 40.0, 20.0, 130.0, 190.0},
        {90.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0, 20.0, 130.0, 230.0},
        {0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 80.0, 190.0},
        {0.0f, 1.0f, 5.0f, -2.0f, 0.0f, 0.0, 0.0, 95.0, 202.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.scale << " pivot " << c.pivotX
                                        << " corner " << c.localX << "," << c.localY);
        qzguipicture picture;
        PlacePicture(picture, 100, 200, 40, 20);
        picture.angle = c.angle;
        picture.scale = c.scale;
        picture.pivot_x = c.pivotX;
        picture.pivot_y = c.pivotY;
        picture.position_x = c.positionX;
        const qzmatrix4d m = picture.GetModelTransform();
        const auto [x, y] = Apply(m, c.localX, c.localY);
        EXPECT_NEAR(x, c.screenX, 1e-9);
        EXPECT_NEAR(y, c.screenY, 1e-9);
        // A picture that is only moved must give a pure translation, compared with tolerance 0.
        // The numbers allow this: 100, 200 and 7.5 are exact in binary, so no rounding can excuse
        // a difference.
        if (c.angle == 0.0f && c.scale == 1.0f && c.pivotX == 0.0f)
        {
            qzmatrix4d translation;
            translation.m[12] = 100.0 + c.positionX;
            translation.m[13] = 200.0;
            EXPECT_TRUE(qzmatrix4d::IsEqual(m, translation, 0.0));
        }
    }
}

TEST(qzguipicture, DrawsInItsTransformThenRestoresTheStoredView)
{
    Scene scene;
    const Image image(16, 16);
    qzguipicture picture(image.name);
    PlacePicture(picture, 100, 200, 40, 20);
    picture.angle = 90.0f;
    const int32_t before = scene.ctx.matrix_counter;
    picture.Draw();

    const std::vector<Draw> draws = scene.draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Columns of the quarter turn by −90°, then the translation that keeps the centre in place.
    const qzmatrix4d expected{{0.0, -1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 110.0, 230.0, 0.0, 1.0}};
    // The small tolerance is for the turn: the cosine of 90 degrees does not come out as exactly 0
    // in floating point.
    EXPECT_TRUE(qzmatrix4d::IsEqual(draws[0].modelview, expected, 1e-12));
    EXPECT_TRUE(qzmatrix4d::IsEqual(scene.ctx.modelview, qzgui_ViewMatrix, 0.0));
    // One change sets the picture's transform and one puts the stored view back.
    EXPECT_EQ(scene.ctx.matrix_counter, before + 2);
    ASSERT_EQ(draws[0].textures.size(), 1u);
    EXPECT_EQ(draws[0].textures[0].second, picture.GetTexture().Get());
    // One quad over the picture's own rectangle; the texture's top row at its top.
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    EXPECT_EQ(draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Each row is local x and y, then the texture coordinates. The second coordinate is 1 at the
    // bottom edge and 0 at the top.
    const float corners[4][4] = {{0, 0, 0, 1}, {40, 0, 1, 1}, {40, 20, 1, 0}, {0, 20, 0, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        const qzrenderer_vertex3& v = draws[0].vertices[i];
        EXPECT_EQ(v.position[0], corners[i][0]) << i;
        EXPECT_EQ(v.position[1], corners[i][1]) << i;
        EXPECT_EQ(v.position[3], 1.0f) << i;
        EXPECT_EQ(v.attribute4[0], corners[i][2]) << i;
        EXPECT_EQ(v.attribute4[1], corners[i][3]) << i;
    }

    // Unturned, the transform equals the one a picture at the same place drew last: nothing more is counted.
    const int32_t counted = scene.ctx.matrix_counter;
    // A picture without a texture or size must neither draw nor touch the matrix, so both counts
    // stay as the first picture left them.
    qzguipicture empty;
    PlacePicture(empty, 0, 0, 0, 0);
    empty.Draw();
    EXPECT_EQ(scene.draw.Draws().size(), 1u);
    EXPECT_EQ(scene.ctx.matrix_counter, counted);
}

TEST(qzguipicture, ShadowKeepsItsScreenDirectionWhateverTheTurn)
{
    const Image image(16, 16);
    const RegionAtlas region;
    ASSERT_TRUE(region.loaded);
    for (const float angle : {0.0f, 30.0f, 90.0f, 180.0f})
    {
        SCOPED_TRACE(angle);
        // A new scene for each angle starts with an empty recording, so the draw numbers below
        // hold in each round.
        Scene scene;
        qzguipicture textured(image.name);
        qzguipicture atlased(region.atlas.name, PictureText("load_model"));
        // The order fixes the indices below: draw 0 is the textured picture with its shadow, draws
        // 1 and 2 are the atlas region's shadow and the region.
        for (qzguipicture* picture : {&textured, &atlased})
        {
            PlacePicture(*picture, 300, 400, 64, 32);
            picture->angle = angle;
            picture->shadow_x = 4.0f;
            picture->shadow_y = -4.0f;
            picture->shadow_colour = {0.0f, 0.0f, 0.0f, 0.5f};
            // The picture's alpha also scales the shadow's: 0.5 · 0.5 = 0.25 for the shadow, and
            // 0.5 for the picture itself.
            picture->SetAlpha(0.5f);
            picture->Draw();
        }
        const std::vector<Draw> draws = scene.draw.Draws();
        ASSERT_EQ(draws.size(), 3u);

        // The texture: shadow quad, then the picture's, in one draw; every shadow corner 4 right and 4 down.
        ASSERT_EQ(draws[0].vertices.size(), 8u);
        EXPECT_EQ(draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
        for (size_t i = 0; i < 4; ++i)
        {
            // Both corners go through the modelview, so the turn is part of the comparison. At 90
            // degrees a local offset of (4, −4) would show as (−4, −4) on the screen; the local
            // offset has to be (4, 4) to appear as 4 right and 4 down. The tolerance is wider than
            // for the region because vertex positions are floats.
            const auto [sx, sy] = Screen(draws[0], i);
            const auto [px, py] = Screen(draws[0], i + 4);
            EXPECT_NEAR(sx - px, 4.0, 1e-4) << i;
            EXPECT_NEAR(sy - py, -4.0, 1e-4) << i;
        }
        EXPECT_FLOAT_EQ(draws[0].vertices[0].attribute2[3], 0.25f);
        EXPECT_FLOAT_EQ(draws[0].vertices[4].attribute2[3], 0.5f);

        // The atlas region: its shadow drawn first under the offset transform, then the region.
        const auto [sx, sy] = Apply(draws[1].modelview, 0.0, 0.0);
        const auto [px, py] = Apply(draws[2].modelview, 0.0, 0.0);
        // Here the offset sits in the matrix and not in the vertices, so comparing where the local
        // origin lands is enough.
        EXPECT_NEAR(sx - px, 4.0, 1e-9);
        EXPECT_NEAR(sy - py, -4.0, 1e-9);
        EXPECT_FLOAT_EQ(draws[1].vertices.at(0).attribute2[3], 0.25f);
        EXPECT_FLOAT_EQ(draws[2].vertices.at(0).attribute2[3], 0.5f);
        EXPECT_TRUE(qzmatrix4d::IsEqual(scene.ctx.modelview, qzgui_ViewMatrix, 0.0));
    }
}

TEST(qzguipicture, AlphaHiddenAndDisabledDecideWhatIsDrawn)
{
    const Image image(16, 16);
    const RegionAtlas region;
    ASSERT_TRUE(region.loaded);

    // The input fields come first; draws, drawnAlpha and grey are what the recording must then
    // hold. A clip width of 0 leaves no visible area.
    struct Case
    {
        bool atlasRegion;
        float alpha;
        bool disabled;
        bool hidden;
        int32_t clipWidth;
        size_t draws;
        float drawnAlpha;
        float grey;
    };

    // Alpha 0.0005 is skipped while 0.001 still draws, for a texture and for a region alike.
    // Disabling scales alpha by 0.8 for a texture but by 0.7 for a region, as 0.5 · 0.7 = 0.35
    // shows, and sets the grey value to 1.
    const Case cases[] = {
        {false, 0.0005f, false, false, 1280, 0, 0.0f, 0.0f}, {false, 0.001f, false, false, 1280, 1, 0.001f, 0.0f},
        {false, 1.0f, true, false, 1280, 1, 0.8f, 1.0f},     {false, 1.0f, false, true, 1280, 0, 0.0f, 0.0f},
        {false, 1.0f, false, false, 0, 0, 0.0f, 0.0f},       {true, 0.0005f, false, false, 1280, 0, 0.0f, 0.0f},
        {true, 0.001f, false, false, 1280, 1, 0.001f, 0.0f}, {true, 1.0f, true, false, 1280, 1, 0.7f, 1.0f},
        {true, 0.5f, true, false, 1280, 1, 0.35f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.atlasRegion ? "region" : "texture") << " alpha " << c.alpha
                                        << (c.disabled ? " disabled" : "") << (c.hidden ? " hidden" : "")
                                        << " clip width " << c.clipWidth);
        Scene scene;
        auto picture = c.atlasRegion ? std::make_unique<qzguipicture>(region.atlas.name, PictureText("load_model"))
                                     : std::make_unique<qzguipicture>(image.name);
        PlacePicture(*picture, 10, 10, 32, 32);
        picture->SetAlpha(c.alpha);
        // Has to follow PlacePicture, which sets a clip rectangle of full width itself.
        picture->SetClipRect({0, 0, c.clipWidth, 1024});
        if (c.disabled)
        {
            picture->Disable();
        }
        if (c.hidden)
        {
            picture->Hide();
        }
        const int32_t before = scene.ctx.matrix_counter;
        picture->Draw();
        const std::vector<Draw> draws = scene.draw.Draws();
        ASSERT_EQ(draws.size(), c.draws);
        if (c.draws == 0)
        {
            // A skipped picture leaves the matrix alone altogether, rather than setting and
            // restoring it.
            EXPECT_EQ(scene.ctx.matrix_counter, before);
            continue;
        }
        // Without this the loop would pass on a draw that has no vertices.
        ASSERT_FALSE(draws[0].vertices.empty());
        for (const qzrenderer_vertex3& v : draws[0].vertices)
        {
            EXPECT_FLOAT_EQ(v.attribute2[3], c.drawnAlpha);
            EXPECT_EQ(v.attribute4[2], c.grey);
        }
    }
}

TEST(qzguipicture, AtlasRegionTakesTheRegionsSizeAndEmptyNamesGiveAnEmptyPicture)
{
    const RegionAtlas region;
    ASSERT_TRUE(region.loaded);
    // A default picture gives the sizes to compare with, so the test does not depend on what those
    // defaults are.
    const qzguipicture plain;
    // Either name missing is enough to give an empty picture: no atlas, no region, then neither.
    for (const auto& [atlas, name] : {std::pair{qzstring(), PictureText("load_model")},
                                      std::pair{region.atlas.name, qzstring()}, std::pair{qzstring(), qzstring()}})
    {
        Scene scene;
        qzguipicture picture(atlas, name);
        EXPECT_EQ(picture.GetTextureMatrix(), nullptr);
        EXPECT_EQ(picture.GetBlockStructure(), nullptr);
        EXPECT_TRUE(picture.GetTexture().IsEmpty());
        EXPECT_EQ(picture.GetNaturalWidth(), plain.GetNaturalWidth());
        EXPECT_EQ(picture.GetNaturalHeight(), plain.GetNaturalHeight());
        EXPECT_TRUE(SameSize(picture, plain));
        PlacePicture(picture, 0, 0, 32, 32);
        picture.Draw();
        EXPECT_TRUE(scene.draw.Draws().empty());
    }

    Scene scene;
    qzguipicture picture(region.atlas.name, PictureText("load_model"));
    ASSERT_NE(picture.GetTextureMatrix(), nullptr);
    EXPECT_TRUE(picture.GetTextureMatrix()->IsResolved());
    ASSERT_NE(picture.GetBlockStructure(), nullptr);
    // The block structure has to work on the picture's own matrix object, not on a second one for
    // the same region.
    EXPECT_EQ(picture.GetBlockStructure()->GetMatrix(), picture.GetTextureMatrix());
    // Two cells of 64 pixels each way. The widget takes this natural size as its own without a
    // call to SetSize.
    EXPECT_EQ(picture.GetNaturalWidth(), 128);
    EXPECT_EQ(picture.GetNaturalHeight(), 128);
    EXPECT_EQ(picture.GetWidth(), 128);
    EXPECT_EQ(picture.GetHeight(), 128);
    EXPECT_EQ(picture.GetSizing(0), 0);
    EXPECT_EQ(picture.GetSizing(1), 0);
    EXPECT_EQ(picture.GetHitMode(), 2);
    PlacePicture(picture, 0, 0, 128, 128);
    picture.Draw();
    const std::vector<Draw> draws = scene.draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].textures.size(), 1u);
    EXPECT_EQ(draws[0].textures[0].second, picture.GetTextureMatrix()->GetTexture().Get());
    // Four cells over the picture's local rectangle.
    ASSERT_EQ(draws[0].vertices.size(), 16u);
    // With no coordinate below 0 and the largest exactly 128, the four cells of four vertices
    // reach the edges of the rectangle and do not pass them.
    float right = 0.0f;
    float top = 0.0f;
    for (const qzrenderer_vertex3& v : draws[0].vertices)
    {
        EXPECT_GE(v.position[0], 0.0f);
        EXPECT_GE(v.position[1], 0.0f);
        right = std::max(right, v.position[0]);
        top = std::max(top, v.position[1]);
    }
    EXPECT_EQ(right, 128.0f);
    EXPECT_EQ(top, 128.0f);
}

// The quick-launch bar's first icon on the committed atlas, with the program's region table, as the bar builds it.
TEST(qzguipicture, QuickLaunchIconOfTheCommittedAtlasIs128Square)
{
    // The working folder belongs to the whole process, so the old one is kept to be put back.
    const std::filesystem::path before = std::filesystem::current_path();
    // Data files are named relative to the data folder, where the program runs.
    std::filesystem::current_path(std::filesystem::path(QZ_SOURCE_DIR) / "data");
    {
        // The inner block ends the GUI and the log capture while the data folder is still the
        // current one.
        const qztest_gui gui;
        // Capturing begins once the GUI is up, so the error count covers the picture alone.
        const qztest_logcapture log;
        const qzguipicture picture(qzstring("menu/quicklaunch.png"), qzstring("load_model"));
        ASSERT_NE(picture.GetTextureMatrix(), nullptr);
        EXPECT_TRUE(picture.GetTextureMatrix()->IsResolved());
        EXPECT_FALSE(picture.GetTextureMatrix()->GetTexture().IsEmpty());
        EXPECT_EQ(picture.GetNaturalWidth(), 128);
        EXPECT_EQ(picture.GetNaturalHeight(), 128);
        EXPECT_EQ(log.Count("ERROR"), 0) << log.GetText();
    }
    std::filesystem::current_path(before);
}

TEST(qzguipicture, ImageFileGivesTheNaturalSizeAndABadOneAnEmptyPictureWithOneLogLine)
{
    Scene scene;
    const Image image(48, 24);
    {
        const qztest_logcapture log;
        const qzguipicture picture(image.name);
        ASSERT_FALSE(picture.GetTexture().IsEmpty());
        EXPECT_EQ(picture.GetNaturalWidth(), 48);
        EXPECT_EQ(picture.GetNaturalHeight(), 24);
        EXPECT_EQ(picture.GetWidth(), 48);
        EXPECT_EQ(picture.GetHeight(), 24);
        // A successful load is silent, so any line logged for a bad file below comes from the
        // failure.
        EXPECT_EQ(log.GetText(), "");
    }

    const qztest_tempfolder folder("qzguipicture_bad");
    // Seven bytes that start like a bitmap but end before its 14-byte file header is complete. The
    // file is asked for as broken.png, by the same change of extension as in Image.
    qztest_tempfolder::Write(folder.File("broken.bmp"), std::vector<uint8_t>{'B', 'M', 1, 2, 3, 4, 5});
    const qzguipicture plain;
    for (const std::string& file : {folder.File("missing.png"), folder.File("broken.png")})
    {
        SCOPED_TRACE(file);
        // What the texture cache itself logs for the file, and then the picture: no line more.
        std::string cacheText;
        {
            const qztest_logcapture cacheLog;
            qztexture_loadoptions options;
            // Loading straight through the cache first shows how many lines that layer writes for
            // the file. The capture closes before the picture's own begins, so the two texts stay
            // apart.
            EXPECT_TRUE(
                qztexturecache::LoadTexture(qzstring_path::ConstructFromString(PictureText(file)), options).IsEmpty());
            cacheText = cacheLog.GetText();
        }
        const qztest_logcapture log;
        qzguipicture picture(PictureText(file));
        EXPECT_TRUE(picture.GetTexture().IsEmpty());
        EXPECT_EQ(picture.GetTextureMatrix(), nullptr);
        EXPECT_TRUE(SameSize(picture, plain));
        const std::string text = log.GetText();
        EXPECT_EQ(log.Count("failed to load texture"), 1) << text;
        // Equal line counts mean that the picture adds no message of its own to the cache's.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(cacheText.begin(), cacheText.end(), '\n'))
            << text;
        PlacePicture(picture, 0, 0, 32, 32);
        picture.Draw();
    }
    // The scene spans both files, so this covers the drawing attempts of both bad pictures.
    EXPECT_TRUE(scene.draw.Draws().empty());
}

TEST(qzguipicture, SetTextureHoldsOneCountedReferenceAndReleasesIt)
{
    Scene scene;
    const Image first(8, 8);
    const Image second(4, 4);
    const qzguipicture firstOwner(first.name);
    const qzguipicture secondOwner(second.name);
    // References to the owners' own handles, not copies; a copy would count as a further use and
    // the asserts below would see 2.
    const qztexture_ref& a = firstOwner.GetTexture();
    const qztexture_ref& b = secondOwner.GetTexture();
    ASSERT_EQ(a.GetUseCount(), 1u);
    ASSERT_EQ(b.GetUseCount(), 1u);
    {
        qzguipicture picture;
        picture.SetTexture(a, 20, 10);
        EXPECT_EQ(a.GetUseCount(), 2u);
        EXPECT_EQ(picture.GetWidth(), 20);
        EXPECT_EQ(picture.GetHeight(), 10);
        // Replacing the texture lets go of the old one: the first falls back to 1 and the second
        // rises to 2.
        picture.SetTexture(b, 30, 15);
        EXPECT_EQ(a.GetUseCount(), 1u);
        EXPECT_EQ(b.GetUseCount(), 2u);
        EXPECT_EQ(picture.GetTexture().Get(), b.Get());

        // An empty reference releases the texture too, but the size given with it is still taken.
        picture.SetTexture(qztexture_ref(), 5, 6);
        EXPECT_EQ(b.GetUseCount(), 1u);
        EXPECT_TRUE(picture.GetTexture().IsEmpty());
        EXPECT_EQ(picture.GetWidth(), 5);
        PlacePicture(picture, 0, 0, 5, 6);
        picture.Draw();
        EXPECT_TRUE(scene.draw.Draws().empty());

        // Gives the picture a texture again, so that its destructor has a reference to release
        // when the block ends.
        picture.SetTexture(a, 8, 8);
        EXPECT_EQ(a.GetUseCount(), 2u);
    }
    EXPECT_EQ(a.GetUseCount(), 1u);
}
