#pragma once
#include "gui/base/qzguiitem.h"

// A title-bar button of a window. Its kind is the skin variant it draws: 0 close, 1 maximize, 2 restore; the
// window binds its click (event 5) and switches the kind while it is maximized. Owned by the title bar's button
// frame; render thread.
class qzguiwindowbutton : public qzguiitem
{
public:
    static constexpr int32_t kClose = 0;
    static constexpr int32_t kMaximize = 1;
    static constexpr int32_t kRestore = 2;

    explicit qzguiwindowbutton(int kind); // skin applied, sizing 0/0

    std::string_view GetTypeName() const override { return "qzguiwindowbutton"; }

    const qzguiskin& GetSkin() const override;

    int32_t GetKind() const { return GetSkinElement(); }

    void SetKind(int32_t kind) { SetSkinElement(kind); }
};
