#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitree.h"
#include "support/qztest_gui.h"

#include <benchmark/benchmark.h>

namespace
{
// A folder tree of 200 entries three levels deep: 8 folders of 4 sub-folders of 5 models each.
constexpr int kFolders = 8;
constexpr int kSubFolders = 4;
constexpr int kModels = 5;
constexpr int kEntries = kFolders + kFolders * kSubFolders + kFolders * kSubFolders * kModels;
static_assert(kEntries == 200);

// A picker's entry: a selector frame around a label-sized item, a member of the tree's group.
qzguiselectorframe* MakeEntry(qzguitree& tree, int width)
{
    auto* label = new qzguiitem;
    label->SetSizing(0, 0);
    label->SetNaturalSize(width, 16);
    label->SetSize(width, 16);
    auto* entry = new qzguiselectorframe(0);
    entry->InsertLayoutChild(label, 12, {}, 1);
    tree.GetGroup()->AddMember(entry);
    return entry;
}

// What a picker does to show its folders again: clear the tree, fill it in the owners' order (closing each
// top-level entry before the next, keeping each entry's node), then one layout pass.
void qzguitree_Fill(benchmark::State& state)
{
    qztest_gui gui;
    auto* tree = new qzguitree(true);
    qzguiframe& root = qztest_gui::Root();
    root.AddFreeChild(tree, 0, {});
    tree->SetClipRect(root.GetClipRect());
    tree->Open();
    tree->SetPosition(100, 100);
    qzguinode* kept[kFolders] = {};
    for (auto _ : state)
    {
        tree->Clear();
        for (int folder = 0; folder < kFolders; ++folder)
        {
            tree->CloseNode();
            tree->AddNode(MakeEntry(*tree, 90 + folder * 3));
            kept[folder] = tree->GetOpenNode();
            for (int sub = 0; sub < kSubFolders; ++sub)
            {
                tree->AddNode(MakeEntry(*tree, 80 + sub * 5));
                for (int model = 0; model < kModels; ++model)
                {
                    tree->AddItem(MakeEntry(*tree, 100 + (folder * 7 + sub * 3 + model * 11) % 60), {});
                }
                tree->CloseNode();
            }
        }
        tree->CloseNode();
        root.Relayout();
        tree->Relayout();
        benchmark::DoNotOptimize(kept[kFolders - 1]);
        benchmark::DoNotOptimize(tree->GetHeight());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = kEntries;
}
} // namespace

BENCHMARK(qzguitree_Fill);
