/*
 * Checks that the art generator still produces the bitmaps and the region table kept in the source
 * tree. A typical test draws pictures in memory, writes them to a temporary folder and compares
 * the files byte for byte with the committed ones, so a drawing change that alters a byte fails
 * until the art is remade. Some tests also read the RGBA pixels for what a byte comparison can't
 * explain, such as which way an arrow points. Two more work on the atlas checks: one damages fresh
 * atlases and expects a refusal, the other expects the undamaged set to pass.
 */
#include "qzguiart.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Root of the source tree, set by the build. It is only read from here; what the tests generate
// goes to temporary folders, so a run leaves the committed art as it was.
const std::string kSource = QZ_SOURCE_DIR;

// The name must belong to an atlas in the vector, because the search result is dereferenced as it
// comes. The reference points into the vector, so a change made through it reaches the atlases
// later passed to the generator.
qzguiart::Atlas& Find(std::vector<qzguiart::Atlas>& atlases, const std::string& name)
{
    return *std::find_if(atlases.begin(), atlases.end(), [&](const qzguiart::Atlas& a) { return a.name == name; });
}

// Collects the region's rows in table order, as pointers into the atlas so that callers can edit
// them in place. They hold only while atlas.rows isn't resized. An unknown region gives an empty
// vector, so callers that use front() or [5] rely on the region having that many rows.
std::vector<qzguiart::Row*> Rows(qzguiart::Atlas& atlas, const std::string& region)
{
    std::vector<qzguiart::Row*> rows;
    for (qzguiart::Row& row : atlas.rows)
    {
        if (row.region == region)
        {
            rows.push_back(&row);
        }
    }
    return rows;
}
} // namespace

TEST(qzguiart, RegeneratingChangesNothing)
{
    qztest_tempfolder folder("qzguiart");
    const std::vector<qzguiart::Atlas> atlases = qzguiart::DrawAtlases();
    std::string error;
    // An assertion rather than an expectation: without the written files the comparisons below
    // would only add noise.
    ASSERT_TRUE(qzguiart::WriteAtlases(atlases, folder.File("menu"), folder.File("qzgui_regiontable.cpp"), error))
        << error;
    ASSERT_EQ(atlases.size(), 10u);
    for (const qzguiart::Atlas& atlas : atlases)
    {
        // One drawing yields two bitmaps, the plain one and its "_trans" partner, and both have to
        // match.
        for (const std::string& name : {atlas.name + ".bmp", atlas.name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            // Checked apart from the match, since two empty reads would compare equal and pass.
            EXPECT_FALSE(made.empty()) << name;
            // Comparing inside EXPECT_TRUE keeps a failure down to the file's name instead of
            // printing bytes of both pictures.
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
    // The region table is generated C++ source, so an edit made by hand in the committed copy
    // fails here too, even if it only touches white space.
    EXPECT_EQ(qztest_tempfolder::Read(folder.File("qzgui_regiontable.cpp")),
              qztest_tempfolder::Read(kSource + "/src/gui/base/qzgui_regiontable.cpp"));
}

TEST(qzguiart, RegeneratingTheDevicePicturesChangesNothing)
{
    qztest_tempfolder folder("qzguiart_devices");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawDevicePictures();
    // Listed in the order in which the pictures are drawn, because names[i] is compared with
    // pictures[i] below. A reordering in the generator fails even when every file is still right.
    const char* names[] = {"easy_rccontrol",      "easy_joystick",     "easy_gamepad",          "easy_rccontrol_move",
                           "easy_joystick_move",  "easy_gamepad_move", "easy_rccontrol_center", "easy_joystick_center",
                           "easy_gamepad_center", "easy_selectdevice"};
    // Also keeps names[i] in range, as the loop runs over pictures and the list has ten entries.
    ASSERT_EQ(pictures.size(), 10u);
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        EXPECT_EQ(pictures[i].name, names[i]);
        // These are whole pictures without regions, so they go through WritePictures, which takes
        // no path for a region table.
        EXPECT_TRUE(pictures[i].rows.empty());
        for (const std::string& name : {pictures[i].name + ".bmp", pictures[i].name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
}

TEST(qzguiart, RegeneratingTheTransmitterBackgroundChangesNothing)
{
    qztest_tempfolder folder("qzguiart_transmitter");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawTransmitterPictures();
    // Has to stop the test on a mismatch, since pictures[0] is used from here on.
    ASSERT_EQ(pictures.size(), 1u);
    // The texture is known by a .png name under menu/, while the files written and compared are
    // the .bmp pair of the same base name.
    EXPECT_EQ(pictures[0].TextureFile(), "menu/transmitter_background.png");
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (const std::string& name :
         {std::string("transmitter_background.bmp"), std::string("transmitter_background_trans.bmp")})
    {
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name))
            << name << ": remake with make gui-art";
    }
    // The gimbals stand where the window's camera puts the sticks: x ±250 and y −32 of a 1024-unit-wide view.
    const qzguiart::Atlas& picture = pictures[0];
    // At two view units a pixel, 250 units become 125 columns either side of the middle, and y −32
    // becomes 16 rows below it, since rows count downwards while the view's y counts up.
    for (const int32_t x : {picture.width / 2 - 125, picture.width / 2 + 125})
    {
        // Row times width plus column gives the pixel, and four bytes a pixel give the offset of
        // its red byte. In a picture 512 wide and 512 high this would be row 272 and column 131 or
        // 381.
        const size_t at = (size_t(picture.height / 2 + 16) * size_t(picture.width) + size_t(x)) * 4;
        // The three channels together must stay below 120, a mean below 40 each, so a slight tint
        // is allowed but a light pixel is not.
        EXPECT_LT(picture.rgba[at] + picture.rgba[at + 1] + picture.rgba[at + 2], 3 * 40) << x; // the dark pivot
        EXPECT_EQ(picture.rgba[at + 3], 255);
    }
}

TEST(qzguiart, RegeneratingThePreviewPlaceholdersChangesNothing)
{
    qztest_tempfolder folder("qzguiart_previews");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawPreviewPlaceholders();
    ASSERT_EQ(pictures.size(), 2u);
    // The order is part of the check: the scenery placeholder comes first, then the model one.
    EXPECT_EQ(pictures[0].TextureFile(), "menu/noscenerypreview.png");
    EXPECT_EQ(pictures[1].TextureFile(), "menu/nomodelpreview.png");
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (const qzguiart::Atlas& picture : pictures)
    {
        for (const std::string& name : {picture.name + ".bmp", picture.name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
}

TEST(qzguiart, WindRosePicturesAreRemadeUnchangedWithABlueUpwardArrowOverARoseWithoutBlue)
{
    qztest_tempfolder folder("qzguiart_windrose");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawWindRosePictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].name, "windrose");
    EXPECT_EQ(pictures[1].name, "windrose_arrow");
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (const qzguiart::Atlas& picture : pictures)
    {
        // The pixel loops below step through 256 by 256 pixels with a fixed row length of 256, so
        // they depend on this size.
        EXPECT_EQ(picture.width, 256);
        EXPECT_EQ(picture.height, 256);
        for (const std::string& name : {picture.name + ".bmp", picture.name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
    // Blue as a capture finds the arrow: blue above red and green by 60 levels.
    const auto blue = [](const qzguiart::Atlas& picture, size_t at)
    {
        // The argument counts pixels, not bytes; the four bytes from here are red, green, blue and
        // alpha.
        const uint8_t* p = &picture.rgba[at * 4];
        // The sums are done in int, so 230 + 60 is 290 and doesn't wrap round. A pixel (40, 90,
        // 200, 255) counts as blue; (120, 150, 200, 255) doesn't, as 200 is not above 150 + 60.
        return p[3] > 128 && p[2] > p[0] + 60 && p[2] > p[1] + 60;
    };
    size_t roseBlue = 0;
    size_t roseOpaque = 0;
    for (size_t at = 0; at < 256u * 256u; ++at)
    {
        roseBlue += blue(pictures[0], at) ? 1 : 0;
        roseOpaque += pictures[0].rgba[at * 4 + 3] > 128 ? 1 : 0;
    }
    // Not one pixel of the rose may pass as blue, or a search for the arrow by colour would also
    // find the rose beneath it.
    EXPECT_EQ(roseBlue, 0u);
    // More than 32768 of the 65536 pixels must be mostly opaque. This also keeps the zero above
    // from being met by an empty picture.
    EXPECT_GT(roseOpaque, 256u * 256u / 2);
    // The arrow's blue lies along the vertical middle, its head (widest rows) in the upper half.
    double sumX = 0.0;
    size_t count = 0;
    // Row with the most blue pixels so far, and that number in widest. An arrow is broadest across
    // its head, so this row tells which end the head is at.
    size_t widestRow = 0;
    size_t widest = 0;
    for (size_t y = 0; y < 256; ++y)
    {
        size_t row = 0;
        for (size_t x = 0; x < 256; ++x)
        {
            if (blue(pictures[1], y * 256 + x))
            {
                sumX += double(x);
                ++count;
                ++row;
            }
        }
        // Strictly greater, so among equally wide rows the topmost is kept.
        if (row > widest)
        {
            widest = row;
            widestRow = y;
        }
    }
    // Stops before the division below could be by zero, and rules out a few stray pixels passing
    // for an arrow.
    ASSERT_GT(count, 1000u);
    // Columns run from 0 to 255, so their middle is 127.5. The mean column of a symmetrical
    // upright arrow falls there, and two columns of slack are allowed.
    EXPECT_NEAR(sumX / double(count), 127.5, 2.0);
    // Rows count from the top, so a head above row 128 means that the arrow points up.
    EXPECT_LT(widestRow, 128u);
}

TEST(qzguiart, RegeneratingThePickerBackgroundChangesNothing)
{
    qztest_tempfolder folder("qzguiart_backgrounds");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawPickerBackgrounds();
    // Exactly one picture is expected, and the checks below index it without looking again.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].TextureFile(), "menu/modelloader_background.png");
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (const std::string& name : {pictures[0].name + ".bmp", pictures[0].name + "_trans.bmp"})
    {
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
    }
}

// The painter's default texture: remade unchanged; white and opaque where untextured styles sample it, and the two
// arrows in their cells, counted from the bottom-left as the painter maps the grid.
TEST(qzguiart, PaintColorIsRemadeUnchangedWithItsWhiteTexelAndTwoArrows)
{
    qztest_tempfolder folder("qzguiart_paintcolor");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawPaintColor();
    ASSERT_EQ(pictures.size(), 1u);
    const qzguiart::Atlas& picture = pictures[0];
    EXPECT_EQ(picture.name, "paint_color");
    std::string error;
    // This picture belongs to data/texture, not data/menu, so both the output folder and the
    // committed path differ from the tests above.
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("texture"), error)) << error;
    for (const std::string& name : {picture.name + ".bmp", picture.name + "_trans.bmp"})
    {
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("texture/") + name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/texture/" + name)) << name;
    }
    // Alpha at (x, y) with y counted up from the bottom row, as the painter's v runs.
    const auto alpha = [&picture](int32_t x, int32_t y)
    { return picture.rgba[(size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 4 + 3]; };
    // The corner and the middle of cell (0, 0), with cells 64 pixels wide. Only alpha is read
    // here; that the texel is white rests on the byte comparison above.
    EXPECT_EQ(alpha(0, 0), 255);
    EXPECT_EQ(alpha(32, 32), 255);
    // Each arrow is wide at its back and comes to a point: left in cell (0, 1), right in cell (1, 1).
    EXPECT_EQ(alpha(48, 96), 255);
    // The points (48, 80) and (16, 80) lie 16 rows below the arrow's middle line at 96. Near the
    // back the arrow is wide enough to cover that height, near the tip it is not, so the pair
    // shows that it points left.
    EXPECT_EQ(alpha(48, 80), 255);
    EXPECT_EQ(alpha(16, 80), 0);
    // The same three points mirrored about x = 64 + 0, which maps 48 to 80 and 16 to 112, so this
    // arrow must point right.
    EXPECT_EQ(alpha(80, 96), 255);
    EXPECT_EQ(alpha(80, 80), 255);
    EXPECT_EQ(alpha(112, 80), 0);
    EXPECT_EQ(alpha(160, 160), 0); // an empty cell
}

// The main menu's pictures: remade unchanged at their sizes, white wherever they are opaque but for the logo's accent,
// and clear at the corners, so that they read on the menu's dark background whatever it holds.
TEST(qzguiart, MainMenuPicturesAreRemadeUnchangedWhiteOnClear)
{
    qztest_tempfolder folder("qzguiart_mainmenu");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawMainMenuPictures();
    const std::tuple<std::string, int32_t, int32_t> expected[] = {
        {"logo_program", 512, 128},   {"logo_maker", 256, 64},        {"menu_icon_settings", 128, 128},
        {"menu_icon_info", 128, 128}, {"menu_icon_update", 128, 128}, {"menu_icon_exit", 128, 128},
        {"menu_icon_play", 128, 128}, {"menu_icon_help", 128, 128},   {"menu_icon_vr", 128, 128},
        {"menu_icon_eye", 128, 128},  {"menu_icon_screen", 128, 128}, {"menu_icon_web", 128, 128}};
    // Guards expected[i] below. The list follows the drawing order, so a new menu picture needs
    // its entry at the matching place.
    ASSERT_EQ(pictures.size(), std::size(expected));
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("texture"), error)) << error;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const qzguiart::Atlas& picture = pictures[i];
        const auto& [expectedName, width, height] = expected[i];
        SCOPED_TRACE(expectedName);
        EXPECT_EQ(picture.name, expectedName);
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        EXPECT_TRUE(picture.rows.empty());
        for (const std::string& name : {picture.name + ".bmp", picture.name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("texture/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/texture/" + name))
                << name << ": remake with make gui-art";
        }
        // Counts pixels of full alpha only. Partly clear pixels, such as those along smoothed
        // edges, are left out of both numbers.
        size_t opaque = 0;
        size_t white = 0;
        for (size_t at = 0; at < picture.rgba.size(); at += 4)
        {
            if (picture.rgba[at + 3] == 255)
            {
                ++opaque;
                white += picture.rgba[at] == 255 && picture.rgba[at + 1] == 255 && picture.rgba[at + 2] == 255 ? 1 : 0;
            }
        }
        // For a 128 by 128 icon this asks for more than 819 opaque pixels, which catches a picture
        // left almost empty.
        EXPECT_GT(opaque, picture.rgba.size() / 4 / 20); // more than a twentieth covered
        // Leaves just under a tenth for another colour: of 1000 opaque pixels more than 900 must
        // be pure white.
        EXPECT_GT(white, opaque * 9 / 10);
        const size_t w = size_t(picture.width);
        const size_t h = size_t(picture.height);
        // First and last pixel of the top row, then of the bottom row. For 512 by 128 these are 0,
        // 511, 65024 and 65535.
        for (const size_t corner : {size_t(0), w - 1, (h - 1) * w, h * w - 1})
        {
            EXPECT_EQ(picture.rgba[corner * 4 + 3], 0) << corner;
        }
    }
}

// Each fault stops the generator before it writes a single file.
TEST(qzguiart, OverlapsRowsOutsideTheImageAndMisalignedCellsWriteNothing)
{
    // One way to spoil a good set of atlases: a label for the trace, the edit itself, and a piece
    // of the error text that must result.
    struct Fault
    {
        const char* what;
        std::function<void(std::vector<qzguiart::Atlas>&)> make;
        const char* message;
    };

    const Fault faults[] = {
        {"region over another",
         [](std::vector<qzguiart::Atlas>& atlases)
         {
             qzguiart::Atlas& buttons = Find(atlases, "buttons");
             const qzguiart::Row* button = Rows(buttons, "button").front();
             for (qzguiart::Row* row : Rows(buttons, "box"))
             {
                 row->x -= Rows(buttons, "box").front()->x - button->x;
                 row->y -= Rows(buttons, "box").front()->y - button->y;
             }
         },
         "overlaps"},
        {"row beyond the right edge",
         [](std::vector<qzguiart::Atlas>& atlases)
         {
             qzguiart::Atlas& icons = Find(atlases, "icons");
             // Leaves four columns before the right edge, so a wider row runs past it.
             Rows(icons, "knotline").front()->x = icons.width - 4;
         },
         "leaves its image"},
        {"row above the top",
         [](std::vector<qzguiart::Atlas>& atlases) { Rows(Find(atlases, "frames"), "titlebar").front()->y = -1; },
         "leaves its image"},
        {"cell one pixel off",
         [](std::vector<qzguiart::Atlas>& atlases) { Rows(Find(atlases, "frames"), "windowframe")[5]->x += 1; },
         "does not abut"},
        {"cell of another width",
         [](std::vector<qzguiart::Atlas>& atlases) { Rows(Find(atlases, "frames"), "framebox")[5]->width -= 1; },
         "differing size"},
    };
    for (const Fault& fault : faults)
    {
        SCOPED_TRACE(fault.what);
        // Drawn afresh for each fault, so that an earlier edit can't be what stops the generator.
        std::vector<qzguiart::Atlas> atlases = qzguiart::DrawAtlases();
        fault.make(atlases);
        qztest_tempfolder folder("qzguiart");
        std::string error;
        EXPECT_FALSE(qzguiart::WriteAtlases(atlases, folder.File("menu"), folder.File("table.cpp"), error));
        // A refusal alone isn't enough: the text shows that the intended check caught the fault
        // and not some other one.
        EXPECT_NE(error.find(fault.message), std::string::npos) << error;
        // Covers the menu folder as well as the table, so the checks must run before even a
        // directory is made.
        EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath()));
    }
}

// "tab_standard" shares the button's area; the unused pointer pair and the cell beyond the grid are let through.
TEST(qzguiart, TheTablesOwnExceptionsPassTheCheck)
{
    std::vector<qzguiart::Atlas> atlases = qzguiart::DrawAtlases();
    std::string error;
    // Runs the check by itself, without writing. If a change makes it stricter, the generator's
    // own atlases fail here first.
    EXPECT_TRUE(qzguiart::CheckAtlases(atlases, error)) << error;
    qzguiart::Atlas& buttons = Find(atlases, "buttons");
    const qzguiart::Row* standard = Rows(buttons, "tab_standard").front();
    const qzguiart::Row* button = Rows(buttons, "button").front();
    // The same top-left corner for both regions is an overlap that must pass, while "box" moved
    // onto "button" is refused in the test above.
    EXPECT_EQ(standard->x, button->x);
    EXPECT_EQ(standard->y, button->y);
    EXPECT_EQ(standard->width, 96);
    EXPECT_EQ(standard->height, 36);
}

TEST(qzguiart, TheTalkIconIsRemadeUnchangedAt32By32WithClearCorners)
{
    qztest_tempfolder folder("qzguiart_talkicon");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawTalkIcon();
    // Guards the reference taken on the next line.
    ASSERT_EQ(pictures.size(), 1u);
    const qzguiart::Atlas& icon = pictures[0];
    EXPECT_EQ(icon.TextureFile(), "menu/talkicon.png");
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_EQ(icon.rgba[3], 0); // top-left corner transparent
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (const std::string& name : {icon.name + ".bmp", icon.name + "_trans.bmp"})
    {
        EXPECT_TRUE(qztest_tempfolder::Read(folder.File("menu/") + name) ==
                    qztest_tempfolder::Read(kSource + "/data/menu/" + name))
            << name;
    }
}
