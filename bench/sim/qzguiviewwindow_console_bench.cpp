#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "xgl/textures/qzrenderer_font.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
double FixedClock()
{
    return 1000.0; // s: nothing expires while the benchmark runs
}

// A started GUI in the data folder with the simulator's text font (glyph table only) and an open console holding
// count messages of 600 s. Nothing is submitted: without a render context the console builds its glyph batch only.
class bench_console
{
public:
    explicit bench_console(int64_t count)
    {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(QZ_DATA_DIR, error);
        qzgui_Init();
        m_Font.Load(qzstring_path("texture/font.tff"), 0, &m_Pixels);
        qzguiviewwindow_console::SetTextFont(&m_Font);
        qzguiviewwindow_console::SetClock(&FixedClock);
        console = new qzguiviewwindow_console(nullptr);
        static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(console, 19, {});
        console->Open();
        qzgui_Root->Relayout();
        qzgui_Root->Relayout();
        for (int64_t i = 0; i < count; ++i)
        {
            const std::string text = "Message " + std::to_string(i) + ": Press SPACE to launch.";
            console->AddMessage(qzstring::ConstructFromChars(text.size(), text.c_str()), kGreen, 600.0);
        }
    }

    ~bench_console()
    {
        qzguiviewwindow_console::SetClock(nullptr);
        qzguiviewwindow_console::SetTextFont(nullptr);
        qzgui_Shutdown();
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    bench_console(const bench_console&) = delete;
    bench_console& operator=(const bench_console&) = delete;

    static constexpr float kGreen[4] = {0.1f, 1.0f, 0.1f, 1.0f};
    qzguiviewwindow_console* console = nullptr; // the root's

private:
    std::filesystem::path m_Previous;
    qzrenderer_font m_Font;
    qzlist<uint8_t> m_Pixels;
};

// One message added to count pending ones (the expiry scan over them, the repeat check, the copy), then taken out
// again so that the count stays.
void qzguiviewwindow_console_AddMessage(benchmark::State& state)
{
    bench_console bench(state.range(0));
    const qzstring text("Penalty! (Bar has dropped)");
    for (auto _ : state)
    {
        bench.console->AddMessage(text, bench_console::kGreen, 6.0);
        bench.console->RemoveMessage(bench.console->GetMessageCount() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// A frame's drawing with count pending messages: the expiry walk over all of them and the glyph batch of those
// that fit; items are the pending messages handled.
void qzguiviewwindow_console_DrawContents(benchmark::State& state)
{
    bench_console bench(state.range(0));
    for (auto _ : state)
    {
        bench.console->DrawContents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(qzguiviewwindow_console_AddMessage)->Arg(8)->Arg(100)->Arg(10000);
BENCHMARK(qzguiviewwindow_console_DrawContents)->Arg(8)->Arg(100)->Arg(10000);
