/*
 * Builds a 200 by 100 frame around an item 500 wide, switches on the frame's horizontal scroll
 * bar, lays the tree out and prints the resulting sizes, scroll range and screen rectangles. The
 * numbers go to standard output for a reader and are not compared with expected ones.
 */
#include "gui/qzgui_state.h"
#include "gui/qzguiframe.h"
#include "gui/qzguiscrollbarx.h"
#include "gui/qzguiscrollbutton.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(qzguiscrollbarx, Probe)
{
    qztest_gui gui;
    auto* frame = new qzguiframe;
    qztest_gui::Root().AddFreeChild(frame, 0, {});
    frame->SetSizing(2, 2);
    frame->SetSize(200, 100);
    frame->EnableScrollBarX();
    auto* leaf = new qzguiitem;
    leaf->SetNaturalSize(500, 20);
    frame->AddChild(leaf, 14, {}, 1);
    // The layout pass comes after the scroll bar and the wide item are in place, so the numbers
    // printed below take both into account.
    qztest_gui::Root().Relayout();
    auto* bar = static_cast<qzguiscrollbarx*>(frame->GetScrollBar(0));
    std::printf("frame %d %d range %d view %d shown %d bar %d %d back %d %d fwd %d %d slider %d %d free %d\n", frame->GetWidth(),
        frame->GetHeight(), frame->GetScrollRange(0), frame->GetContentExtent(0), bar->IsInUse(), bar->GetWidth(), bar->GetHeight(),
        bar->GetBackButton()->GetWidth(), bar->GetBackButton()->GetHeight(), bar->GetForwardButton()->GetWidth(),
        bar->GetForwardButton()->GetHeight(), bar->GetSlider()->GetWidth(), bar->GetSlider()->GetHeight(), bar->FreeTrackLength());
    auto r = [](qzguiitem* i) { std::printf(" %d,%d %dx%d\n", i->GetAbsoluteRect().x, i->GetAbsoluteRect().y, i->GetAbsoluteRect().width, i->GetAbsoluteRect().height); };
    r(frame); r(bar); r(bar->GetBackButton()); r(bar->GetForwardButton()); r(bar->GetSlider());
}
