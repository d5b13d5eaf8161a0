#include "gui/qzguitext.h"

// The fonts and the caret blink belong to the GUI root, which loads and runs them; these weak definitions let the
// text item link and be tested on its own, and give way to the root's when it is linked in.
[[gnu::weak]] qzrenderer_font* qzgui_Fonts[2] = {nullptr, nullptr};
[[gnu::weak]] std::int32_t qzgui_CaretRestart = 0;
[[gnu::weak]] float qzgui_CaretIntensity = 1.0f;
