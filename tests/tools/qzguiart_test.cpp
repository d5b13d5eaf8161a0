#include "qzguiart.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
const std::string kSource = QZ_SOURCE_DIR;

qzguiart::Atlas& Find(std::vector<qzguiart::Atlas>& atlases, const std::string& name)
{
    return *std::find_if(atlases.begin(), atlases.end(), [&](const qzguiart::Atlas& a) { return a.name == name; });
}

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
    ASSERT_TRUE(qzguiart::WriteAtlases(atlases, folder.File("menu"), folder.File("qzgui_regiontable.cpp"), error))
        << error;
    ASSERT_EQ(atlases.size(), 10u);
    for (const qzguiart::Atlas& atlas : atlases)
    {
        for (const std::string& name : {atlas.name + ".bmp", atlas.name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
    EXPECT_EQ(qztest_tempfolder::Read(folder.File("qzgui_regiontable.cpp")),
              qztest_tempfolder::Read(kSource + "/src/gui/qzgui_regiontable.cpp"));
}

TEST(qzguiart, RegeneratingTheDevicePicturesChangesNothing)
{
    qztest_tempfolder folder("qzguiart_devices");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawDevicePictures();
    const char* names[] = {"easy_rccontrol",      "easy_joystick",     "easy_gamepad",          "easy_rccontrol_move",
                           "easy_joystick_move",  "easy_gamepad_move", "easy_rccontrol_center", "easy_joystick_center",
                           "easy_gamepad_center", "easy_selectdevice"};
    ASSERT_EQ(pictures.size(), 10u);
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(pictures, folder.File("menu"), error)) << error;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        EXPECT_EQ(pictures[i].name, names[i]);
        EXPECT_TRUE(pictures[i].rows.empty());
        for (const std::string& name : {pictures[i].name + ".bmp", pictures[i].name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kSource + "/data/menu/" + name)) << name;
        }
    }
}

TEST(qzguiart, RegeneratingThePreviewPlaceholdersChangesNothing)
{
    qztest_tempfolder folder("qzguiart_previews");
    const std::vector<qzguiart::Atlas> pictures = qzguiart::DrawPreviewPlaceholders();
    ASSERT_EQ(pictures.size(), 2u);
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

// Each fault stops the generator before it writes a single file.
TEST(qzguiart, OverlapsRowsOutsideTheImageAndMisalignedCellsWriteNothing)
{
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
        std::vector<qzguiart::Atlas> atlases = qzguiart::DrawAtlases();
        fault.make(atlases);
        qztest_tempfolder folder("qzguiart");
        std::string error;
        EXPECT_FALSE(qzguiart::WriteAtlases(atlases, folder.File("menu"), folder.File("table.cpp"), error));
        EXPECT_NE(error.find(fault.message), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_empty(folder.GetPath()));
    }
}

// "tab_standard" shares the button's area; the unused pointer pair and the cell beyond the grid are let through.
TEST(qzguiart, TheTablesOwnExceptionsPassTheCheck)
{
    std::vector<qzguiart::Atlas> atlases = qzguiart::DrawAtlases();
    std::string error;
    EXPECT_TRUE(qzguiart::CheckAtlases(atlases, error)) << error;
    qzguiart::Atlas& buttons = Find(atlases, "buttons");
    const qzguiart::Row* standard = Rows(buttons, "tab_standard").front();
    const qzguiart::Row* button = Rows(buttons, "button").front();
    EXPECT_EQ(standard->x, button->x);
    EXPECT_EQ(standard->y, button->y);
    EXPECT_EQ(standard->width, 96);
    EXPECT_EQ(standard->height, 36);
}
