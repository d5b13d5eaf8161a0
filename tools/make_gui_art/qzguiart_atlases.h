#pragma once
#include "qzguiart.h"

// The ten atlases, each laid out and painted by its own file. One thread.
namespace qzguiart
{
Atlas DrawFrames();   // qzguiart_frames.cpp
Atlas DrawButtons();  // qzguiart_buttons.cpp
Atlas DrawIcons();    // qzguiart_icons.cpp
Atlas DrawPointers(); // qzguiart_pointers.cpp
// qzguiart_pictures.cpp: the atlases of the set-up wizard, pickers, view windows and quick-launch bar.
Atlas DrawEasySetup();
Atlas DrawContestIcons();
Atlas DrawSceneryFolders();
Atlas DrawModelFolders();
Atlas DrawViewWindows();
Atlas DrawQuickLaunch();
} // namespace qzguiart
