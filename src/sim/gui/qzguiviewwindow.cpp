#include "sim/gui/qzguiviewwindow.h"

#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
struct position_slot
{
    float ax; // fraction of the screen
    float ay;
    float ox; // fraction of the window
    float oy;
};

// The window's top-left corner at (screen width × ax + window width × ox, screen height × ay + window height × oy),
// measured from the screen's top-left corner with y down.
// clang-format off
constexpr position_slot kSlots[qzguiviewwindow::kSlotCount] = {
    {1.0f, 1.0f, -1.0f, -1.0f},   // bottom-right corner
    {1.0f, 1.0f, -1.0f, -2.0f},   // right edge, one window above slot 0
    {0.5f, 0.0f, -0.5f, 0.0f},    // top edge, centred
    {0.5f, 0.0f, -1.5f, 0.0f},    // top edge, left of slot 2
    {0.5f, 0.0f, 0.5f, 0.0f},     // top edge, right of slot 2
    {0.5f, 0.0f, -2.5f, 0.0f},    // top edge, left of slot 3
    {0.5f, 0.0f, 1.5f, 0.0f},     // top edge, right of slot 4
    {1.0f, 0.0f, -1.0f, 0.0f},    // top-right corner
    {1.0f, 0.0f, -1.0f, 1.0f},    // right edge, below slot 7
    {0.5f, 0.5f, -0.5f, -0.5f},   // screen centre
};
// clang-format on

constexpr int32_t kWindowSize = 256; // pixels, before the screen decides
constexpr int32_t kMinimumSize = 128;
constexpr int32_t kMaximumSize = 512;
constexpr int32_t kTitleAllowance = 28; // pixels the upper probes keep below the window's top edge
constexpr uint8_t kCullBack = 2;
constexpr uint8_t kDepthNormal = 0;

struct value_format
{
    int32_t quantity; // unit kind
    double minimum;
    double maximum;
    double smallStep;
    double bigStep;
    int32_t decimals;
    bool sign;
};

// clang-format off
constexpr value_format kFormats[qzguiviewwindow::kValueCount] = {
    {14, 0.0,        1000000.0, 10000.0, 100000.0, 1, false}, // airspeed
    {13, 0.0,        1000000.0, 10000.0, 100000.0, 0, false}, // distance
    {16, 0.0,        1000000.0, 10000.0, 100000.0, 0, false}, // engine RPM
    {0,  0.0,        5000.0,    50.0,    500.0,    1, false}, // frame rate
    {13, 0.0,        1000000.0, 10000.0, 100000.0, 0, false}, // model-view distance
    {24, -1000.0,    1000.0,    20.0,    200.0,    1, false}, // climb rate
    {13, -1000.0,    1000000.0, 10010.0, 100100.0, 0, false}, // altitude above sea level
    {13, 0.0000001,  1000000.0, 10000.0, 100000.0, 0, false}, // height above ground
    {13, -1000000.0, 1000000.0, 20000.0, 200000.0, 0, true},  // height change
};

// clang-format on

int32_t RootWidth()
{
    return qzgui_Root != nullptr ? qzgui_Root->GetWidth() : 0;
}

int32_t RootHeight()
{
    return qzgui_Root != nullptr ? qzgui_Root->GetHeight() : 0;
}

// The strip along the screen's top that the menu bar takes while it is shown.
// Whether the off-screen target must be made anew for a content of width × height.
bool NeedsNewFramebuffer(const qzrenderer_framebuffer& framebuffer, int32_t width, int32_t height)
{
    if (framebuffer.GetObject() == nullptr)
    {
        return true;
    }
    const int64_t dw = int64_t(framebuffer.width) - width;
    const int64_t dh = int64_t(framebuffer.height) - height;
    return std::llabs(dw) >= qzguiviewwindow::kResizeTolerance || std::llabs(dh) >= qzguiviewwindow::kResizeTolerance;
}
} // namespace

qzguiviewwindow::qzguiviewwindow(qzsimplayer* player)
    : qzguiwindow(1)
    , m_Player(player)
{
    SetKeepsRelativePosition(true);
    SetViewWindow(true);
    AddCloseButton();

    SetMinSize(kMinimumSize, kMinimumSize);
    SetMaxSize(kMaximumSize, kMaximumSize);
    SetSize(kWindowSize, kWindowSize);

    SetColour({0.0f, 0.0f, 0.0f, 1.0f});
    SetSnapMargin(qzguimargin(12));
    SetHitMode(2);
    SetSizing(6, 6);
    SetResizeBorder(qzguimargin(4));

    m_ContentArea = new qzguiframe;
    AddChild(m_ContentArea, 7, qzguimargin(), 1);
    m_ContentArea->SetSizing(1, 1);
    m_ContentArea->SetMinSize(kMinimumSize, kMinimumSize);
    m_ContentArea->SetMaxSize(kMaximumSize, kMaximumSize);
    m_ContentArea->SetSize(kWindowSize, kWindowSize);
    m_ContentArea->SetHitMode(1);

    // Left alone for 1 s without the keyboard focus, the frame fades out over 2 s; the pointer over any part that
    // reports it (event 19 bubbling up) shows it again through event 61, as a drag does.
    AddTimer(2, 1.0, 0, 2.0, -1);
    qzguiobject_Connect(this, 19, this, 61);

    SetDragMode(4);
    SetPointerShape(6);

    for (int32_t i = 0; i < kValueCount; ++i)
    {
        const value_format& format = kFormats[i];
        qzguirange<double>& model = m_Values[i];
        model.RegisterUnits(format.quantity);
        model.SetDisplayUnit(0);
        model.SetRange(format.minimum, format.maximum, format.smallStep, format.bigStep);
        model.SetDecimals(format.decimals);
        model.SetWrap(false);
        model.SetSign(format.sign);
        model.SetValue(model.GetValue());
    }
}

qzguiviewwindow::~qzguiviewwindow() = default;

int32_t qzguiviewwindow::IconSizeForScreen(int64_t width, int64_t height)
{
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) * 0.000001;
    if (megapixels < 0.7)
    {
        return 128;
    }
    return megapixels < 1.4 ? 192 : 256;
}

void qzguiviewwindow::SlotTopLeft(int32_t slot, int32_t screenWidth, int32_t screenHeight, int32_t w, int32_t h,
                                  int32_t& left, int32_t& top)
{
    const position_slot& s = kSlots[slot >= 0 && slot < kSlotCount ? slot : kSlotCount - 1];
    left = static_cast<int32_t>(static_cast<float>(screenWidth) * s.ax) +
           static_cast<int32_t>(static_cast<float>(w) * s.ox);
    top = static_cast<int32_t>(static_cast<float>(screenHeight) * s.ay) +
          static_cast<int32_t>(static_cast<float>(h) * s.oy);
}

bool qzguiviewwindow::IsPositionSlotFree(int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount || qzgui_Root == nullptr)
    {
        return false;
    }
    const position_slot& s = kSlots[slot];
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const int32_t sw = RootWidth();
    const int32_t sh = RootHeight();
    const int32_t cx = static_cast<int32_t>(static_cast<float>(sw) * s.ax + static_cast<float>(w) * (s.ox + 0.5f));
    const int32_t cy = static_cast<int32_t>(static_cast<float>(sh) * s.ay + static_cast<float>(h) * (s.oy + 0.5f));
    const int32_t dx = 7 * w / 16;
    const int32_t dy = 7 * h / 16;
    // Measured from the top, y down, like the slots. The two probes near the window's top edge stay 28 pixels
    // below it, clear of the title strip and of a menu bar along the screen's top.
    // clang-format off
    const int32_t probes[5][2] = {
        {cx, cy},
        {cx + dx, cy - dy + kTitleAllowance},
        {cx - dx, cy + dy},
        {cx + dx, cy + dy},
        {cx - dx, cy - dy + kTitleAllowance},
    };
    // clang-format on
    for (const auto& probe : probes)
    {
        // Pixel row y counted from the top is row sh − 1 − y counted from the bottom.
        if (qzgui_Root->HitTest(probe[0], sh - 1 - probe[1]) != qzgui_Root)
        {
            return false;
        }
    }
    return true;
}

void qzguiviewwindow::PlaceAtPositionSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        return;
    }
    const position_slot& s = kSlots[slot];
    const int32_t sw = RootWidth();
    const int32_t sh = RootHeight();
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    // The GUI counts y up from the bottom: a top edge at t from the top puts the lower-left corner at sh − t − h.
    const int32_t left = static_cast<int32_t>(static_cast<float>(sw) * s.ax);
    const int32_t top = static_cast<int32_t>(static_cast<float>(sh) * s.ay);
    SetPosition(left, sh - top - h);
    KeepInsideParent();
    const int32_t x = GetRect().x + static_cast<int32_t>(static_cast<float>(w) * s.ox);
    const int32_t y = GetRect().y - static_cast<int32_t>(static_cast<float>(h) * s.oy);
    SetPosition(x, y);
    KeepInsideParent();
    KeepInsideScreen();
}

int32_t qzguiviewwindow::GetRoomBelowMenuBar()
{
    return std::max(0, RootHeight() - qzgui_MenuStripHeight());
}

void qzguiviewwindow::KeepInsideScreen()
{
    const int32_t sw = RootWidth();
    const int32_t room = GetRoomBelowMenuBar();
    if (sw <= 0 || room <= 0)
    {
        return;
    }
    // A window at the top keeps its title bar clear of the menu bar; one taller than the room below the bar
    // starts right under it and loses its lower part rather than its title.
    if (GetHeight() > room)
    {
        SetSize(GetWidth(), room);
    }
    const qzguiarea& r = GetRect();
    const int32_t x = std::clamp(r.x, 0, std::max(0, sw - r.width));
    const int32_t y = std::clamp(r.y, 0, std::max(0, room - r.height));
    if (x != r.x || y != r.y)
    {
        SetPosition(x, y);
    }
}

void qzguiviewwindow::Open()
{
    if (IsShown())
    {
        return;
    }
    const int32_t size = IconSizeForScreen(RootWidth(), RootHeight());
    SetNaturalSize(size, size);
    // Laid out at that size before it takes a slot: a window whose content needs more than the screen's size (the
    // vario's dial) grows in its layout, and placed by its old size it would hang over the screen's edge by the
    // difference.
    Relayout();
    int32_t slot = -1;
    if (m_PreferredSlot >= 0 && IsPositionSlotFree(m_PreferredSlot))
    {
        slot = m_PreferredSlot;
    }
    for (int32_t i = 0; slot < 0 && i < kSlotCount; ++i)
    {
        if (IsPositionSlotFree(i))
        {
            slot = i;
        }
    }
    PlaceAtPositionSlot(slot < 0 ? kSlotCount - 1 : slot);
    qzguiwindow::Open();
    // A window opens with its frame and title shown, as after a touch of the pointer, and fades to its contents
    // once left alone: a window that opened invisible looked like a menu entry that did nothing, or like a stray
    // text over the scene.
    Show();
}

void qzguiviewwindow::Close()
{
    qzguiwindow::Close();
}

void qzguiviewwindow::UpdateOrigin()
{
    if (IsShown())
    {
        qzguiwindow::UpdateOrigin();
        return;
    }
    qzguiframe::UpdateOrigin();
}

void qzguiviewwindow::RestoreGuiMatrices()
{
    qzrenderer_state* ctx = qzgui_RenderContext;
    if (ctx == nullptr)
    {
        return;
    }
    if (const qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->SetProjectionMatrix(ctx, qzgui_ProjectionMatrix);
    }
    ctx->SetModelviewMatrix(qzgui_ViewMatrix);
}

void qzguiviewwindow::Update()
{
    qzguiwindow::Update();
    if (IsShown())
    {
        KeepInsideScreen();
    }
}

void qzguiviewwindow::Draw()
{
    if (!IsShown())
    {
        return;
    }
    m_ContentArea->Show();
    if (qzrenderer* renderer = qzrenderer::GetCurrent(); renderer != nullptr && qzgui_RenderContext != nullptr)
    {
        renderer->gl_PipelineStateSetParts(qzgui_RenderContext, qzrenderer_blendstate::Alpha(), kCullBack, true, true,
                                           kDepthNormal);
    }
    RestoreGuiMatrices();
    qzguiwindow::Draw();
    m_ContentArea->SetAlpha(1.0f);
    DrawContents();
    // The contents may have set matrices of their own.
    RestoreGuiMatrices();
}

bool qzguiviewwindow::RenderOffscreenPass(qzrenderer_framebuffer& framebuffer, const char* name,
                                          qzrenderer_commandbuffer& commands, const qzcamera& camera,
                                          const std::function<void(qzrenderer_state* ctx)>& draw) const
{
    static constexpr uint32_t kCommandBufferEndFlags = 5;
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzguiarea& content = GetContentArea()->GetAbsoluteRect();
    if (renderer == nullptr)
    {
        return false;
    }
    if (NeedsNewFramebuffer(framebuffer, content.width, content.height) &&
        !framebuffer.Create(nullptr, qzstring_u8::ConstructFromCString(name), content.width, content.height, 1,
                            qzrenderer_framebuffer::kColorAttachment, 2, 0, true, false, false, false))
    {
        return false;
    }
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &commands, true);
    if (renderer->gl_RenderPassBegin(ctx, &framebuffer, 0, true, true, false, kClear, framebuffer.viewport, "model"))
    {
        renderer->SetProjectionMatrix(ctx, camera.projection);
        draw(ctx);
        renderer->gl_RenderPassEnd(ctx);
    }
    renderer->gl_CommandBufferEnd(ctx, kCommandBufferEndFlags);
    return true;
}

void qzguiviewwindow::DrawOffscreenPicture(qzxglshader& shader, const qzrenderer_framebuffer& framebuffer,
                                           qzlist<qzrenderer_vertex2>& quad) const
{
    static constexpr uint8_t kTriangleStrip = 2;
    static constexpr uint32_t kPictureTexture = 0; // the one-texture shader's sampler
    const qzguiarea& area = GetContentArea()->GetAbsoluteRect();
    const float x = float(area.x);
    const float y = float(area.y);
    const float w = float(area.width);
    const float h = float(area.height);
    quad.Clear();
    quad.PushBack({{x, y + h}, {0.0f, 1.0f}});
    quad.PushBack({{x, y}, {0.0f, 0.0f}});
    quad.PushBack({{x + w, y + h}, {1.0f, 1.0f}});
    quad.PushBack({{x + w, y}, {1.0f, 0.0f}});
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (framebuffer.GetObject() == nullptr || renderer == nullptr)
    {
        return;
    }
    qzxgltexture_set textures;
    textures.Add(kPictureTexture, framebuffer.GetColorTexture());
    shader.ApplyTextures(nullptr, textures);
    renderer->gl_DrawStreamedLayout2(qzgui_RenderContext, shader, kTriangleStrip, quad);
}
