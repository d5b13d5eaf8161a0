#pragma once
#include "core/memory/qzlist.h"

class qzeasymodelfolder;
class qzguiobject;
class qzguiselectorlist;
class qzmodelloader;

// Builds the aircraft picker's folder pane once every folder exists: one entry per folder record in list order,
// its icon a picture file or a region of "menu/modelfolders.png" at 32 x 32. An entry's activation reaches the
// list as 36, its selection the window as 36, each with the entry. Empty folders are hidden, but for the
// favourites, recent and never-flown ones. Then the first entry is selected, which makes its folder current.
void qzmodelloader_CreateFolderWindow(qzmodelloader& loader, qzguiselectorlist& list, qzguiobject& window,
                                      qzlist<qzeasymodelfolder*>& entries);
