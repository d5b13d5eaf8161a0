/*
 * Builds the folder pane for a hand-made loader and checks its entries: one per folder, in folder
 * order, with the right name, icon and visibility. An event 50 sent to an entry reaches
 * pane_window as event 36 with that entry as its parameter, and the window passes the entry's
 * folder to qzmodelloader_ChooseFolder. Its count of real changes tells a new choice from a
 * repeated one. The working directory has to be the data folder before the GUI starts, since the
 * atlas and the pictures load from there.
 */
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguitextureinfo.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzeasymodelfolder.h"
#include "sim/gui/qzguifilebox.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzmodelloader_folderwindow.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring PaneText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Stands in for the picker window: makes the folder of every event 36 current, as the window does.
class pane_window : public qzguiobject
{
public:
    explicit pane_window(qzmodelloader& loader)
        : m_Loader(loader)
    {
    }

    // The parameter of event 36 must be a qzeasymodelfolder, as the cast does not check it. Each
    // event, 36 included, still goes on to the base class.
    void SendEvent(int id, void* parameter) override
    {
        if (id == 36)
        {
            // Adds 1 only if the call reports a change, so choosing the folder that is already
            // current adds 0.
            changes +=
                qzmodelloader_ChooseFolder(m_Loader, static_cast<qzeasymodelfolder*>(parameter)->GetFolder()) ? 1 : 0;
        }
        qzguiobject::SendEvent(id, parameter);
    }

    int changes = 0;

private:
    qzmodelloader& m_Loader;
};

// With withModel set, loader.models must already hold an entry, because the folder takes
// models[0]. The returned pointer lets the caller register the same folder a second time, for
// instance as loader.favorites.
qzmodelfolder* AddFolder(qzmodelloader& loader, const char* name, const char* icon, bool withModel)
{
    auto* folder = new qzmodelfolder;
    folder->name = PaneText(name);
    folder->icon = PaneText(icon);
    if (withModel)
    {
        folder->models.PushBack(loader.models[0]);
    }
    loader.folders.PushBack(folder);
    return folder;
}

// A region of the table as the GUI resolves it.
const qzguitextureinfo* FindRow(const char* atlas, const char* region)
{
    // Bound by reference, so that the returned address is that of the row in the table and not of
    // a loop copy. The first match wins; no match gives null.
    for (const qzguitextureinfo& row : qzgui_GetRegionTable())
    {
        if (row.texture_file == PaneText(atlas) && row.region_name == PaneText(region))
        {
            return &row;
        }
    }
    return nullptr;
}
} // namespace

// The atlas and the pictures load from the data folder, as in the program.
struct pane_data_folder
{
    pane_data_folder()
    {
        std::error_code error;
        previous = std::filesystem::current_path(error);
        std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data", error);
    }

    // The directory belongs to the whole process, so it is put back for the tests that run
    // afterwards. The error_code overload keeps a failure from throwing out of the destructor.
    ~pane_data_folder()
    {
        std::error_code error;
        std::filesystem::current_path(previous, error);
    }

    std::filesystem::path previous;
};

TEST(qzeasymodelfolder, PaneHidesEmptyKindFoldersAndMakesTheFirstFolderCurrent)
{
    // Declared before the GUI and therefore destroyed after it: the data folder stays current for
    // the GUI's whole life.
    pane_data_folder data;
    qztest_gui gui;
    qzmodelloader loader;
    auto* entry = new qzmodelentry(PaneText("aircraft/"), PaneText("plane"));
    auto info = std::make_unique<modelinformation>();
    info->m_Mass = 1.0;
    info->m_DisplayName = PaneText("Plane");
    entry->AppendConfiguration(PaneText("plane"), std::move(info));
    loader.models.PushBack(entry);
    AddFolder(loader, "All models", "All", true);
    AddFolder(loader, "Gliders", "Glider", false);
    AddFolder(loader, "Helis", "Heli", true);
    AddFolder(loader, "Mine", "menu/nomodelpreview.png", true);
    // These three are as empty as "Gliders", yet the loop below expects them to be shown. The
    // loader also points to each of them directly.
    loader.favorites = AddFolder(loader, "Favorites", "Favorites", false);
    loader.recent = AddFolder(loader, "Recently flown", "Recent", false);
    loader.never_flown = AddFolder(loader, "Never flown", "NeverFlown", false);

    qzguifilebox box;
    EXPECT_EQ(box.GetTypeName(), "qzguifilebox");
    auto* list = new qzguiselectorlist(0, 1, 0);
    box.AddChild(list, 12, qzguimargin(), 1);
    pane_window window(loader);
    qzlist<qzeasymodelfolder*> entries;
    qzmodelloader_CreateFolderWindow(loader, *list, window, entries);

    ASSERT_EQ(entries.GetCount(), 7u);
    // Building the pane already sent one choice through the window, so folder 0 is current and the
    // count is 1 before the test sends an event itself.
    EXPECT_EQ(loader.current_folder, loader.folders[0]);
    EXPECT_EQ(window.changes, 1);
    for (uint64_t i = 0; i < entries.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->GetFolder(), loader.folders[i]);
        EXPECT_EQ(entries[i]->GetTypeName(), "qzeasymodelfolder");
        EXPECT_EQ(entries[i]->GetIconFrame()->GetText(), loader.folders[i]->name);
        EXPECT_EQ(entries[i]->IsShown(), i != 1); // only the empty kind folder "Gliders" is hidden
        auto* picture = static_cast<qzguipicture*>(entries[i]->GetIconFrame()->GetIcon());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 32);
        EXPECT_EQ(picture->GetHeight(), 32);
    }

    // A picture file by name; an atlas region elsewhere, where the region table puts it.
    const auto* mine = static_cast<qzguipicture*>(entries[3]->GetIconFrame()->GetIcon());
    // The icon "menu/nomodelpreview.png" is a file of its own, so the picture has a texture but no
    // matrix to cut a region out of it.
    EXPECT_EQ(mine->GetTextureMatrix(), nullptr);
    EXPECT_FALSE(mine->GetTexture().IsEmpty());
    const auto* heli = static_cast<qzguipicture*>(entries[2]->GetIconFrame()->GetIcon());
    ASSERT_NE(heli->GetTextureMatrix(), nullptr);
    const qzguitextureinfo* row = FindRow("menu/modelfolders.png", "Heli");
    ASSERT_NE(row, nullptr);
    const qzguiregion& region = heli->GetTextureMatrix()->GetRegion(0, 0);
    // Index 0 of x and y is the corner that the table stores as the row's position.
    EXPECT_EQ(region.x[0], row->x);
    EXPECT_EQ(region.y[0], row->y);
    EXPECT_EQ(row->width, 32);
    EXPECT_EQ(row->height, 32);

    // Choosing the current folder again changes nothing; another one becomes current.
    entries[0]->SendEvent(50, nullptr);
    EXPECT_EQ(window.changes, 1);
    entries[2]->SendEvent(50, nullptr);
    EXPECT_EQ(window.changes, 2);
    EXPECT_EQ(loader.current_folder, loader.folders[2]);
}
