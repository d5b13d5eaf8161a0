/*
 * Turns the loader's folders into entries of the folder pane and connects their events to the list
 * and the window. Both containers are emptied first, and hidden entries are still added, so
 * position i in entries matches folder i of the loader.
 */
#include "sim/gui/qzmodelloader_folderwindow.h"

#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "sim/gui/qzeasymodelfolder.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/gui/qzsceneryfolder.h"

void qzmodelloader_CreateFolderWindow(qzmodelloader& loader, qzguiselectorlist& list, qzguiobject& window,
                                      qzlist<qzeasymodelfolder*>& entries)
{
    entries.Clear();
    list.Clear();
    for (qzmodelfolder* folder : loader.folders)
    {
        qzguipicture* picture = qzsceneryfolder::IsPictureIcon(folder->icon)
                                    ? new qzguipicture(folder->icon)
                                    : new qzguipicture(qzstring("menu/modelfolders.png"), folder->icon);
        picture->SetNaturalSize(32, 32);
        auto* entry = new qzeasymodelfolder(picture, folder->name, folder);
        qzguiiconframe* icon = entry->GetIconFrame();
        const qzguimargin base = icon->GetBaseMargin();
        icon->SetLayoutMargin(qzguimargin(base.left, base.right + 2, base.top + 2, base.bottom + 2));
        entries.PushBack(entry);
        list.AddEntry(entry, 12, qzguimargin());
        qzguiobject_ConnectWith(entry, 59, &list, 36, entry);
        qzguiobject_ConnectWith(entry, 50, &window, 36, entry);
        // Emptiness is judged once, here. The three exempt folders can gain models while the
        // program runs, so their entries have to stay visible even when empty.
        if (folder->models.IsEmpty() && folder != loader.favorites && folder != loader.recent &&
            folder != loader.never_flown)
        {
            entry->Close();
        }
    }
    if (!entries.IsEmpty())
    {
        // Sent after the loop, since the event reaches the window through the connections made
        // there.
        entries[0]->SendEvent(50, nullptr);
    }
}
