/*
 * Passes the front end's calls on by two routes: set-up, eye rendering and mirroring go to the
 * qzsysvr, while recentring and the frame protocol go straight to its back end. Start comes first;
 * until it succeeds the calls do nothing, return false or give an empty framebuffer. Submit joins
 * both routes by handing the system's eye targets to the back end.
 */
#include "system/qzsysvr_holder.h"

#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "system/qzsysvr.h"
#include "system/qzsysvr_backend.h"

// Constructor and destructor are defined here, where qzsysvr is a complete type, because
// unique_ptr cannot delete the forward-declared class of the header.
qzsysvr_holder::qzsysvr_holder() = default;

qzsysvr_holder::~qzsysvr_holder() = default;

bool qzsysvr_holder::Start(int32_t kind)
{
    // The old system goes before the new one is made, so its back end has shut down by the time
    // the next one starts.
    m_System.reset();
    auto system = std::make_unique<qzsysvr>();
    if (!system->CreateBackend(kind))
    {
        return false;
    }
    m_System = std::move(system);
    return true;
}

void qzsysvr_holder::CreateEyeMeshes()
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (m_System != nullptr && renderer != nullptr)
    {
        m_System->CreateEyeMeshes(renderer->GetSharedObject());
    }
}

bool qzsysvr_holder::CreateRenderTargets(double scale, int32_t /*flags*/, bool postAntiAliasing, int32_t msaaLevel)
{
    return m_System != nullptr && m_System->CreateRenderTargets(nullptr, scale, postAntiAliasing, msaaLevel);
}

void qzsysvr_holder::CreateOverlay(const float (&description)[5])
{
    // Without its panel the session goes on: the headset then shows the clear colour outside flight.
    if (m_System != nullptr)
    {
        m_System->CreateOverlay(description);
    }
}

void qzsysvr_holder::LoadAvatar(const char* name, const double (&first)[4], const double (&second)[4])
{
    // A failed load is logged by the avatar; VR goes on without hands.
    if (m_System != nullptr)
    {
        m_System->LoadAvatar(nullptr, name, first, second);
    }
}

void qzsysvr_holder::Recenter()
{
    if (m_System != nullptr && m_System->GetBackend() != nullptr)
    {
        m_System->GetBackend()->Recenter();
    }
}

void qzsysvr_holder::BeginFrame(double time, double frameTime)
{
    if (m_System != nullptr && m_System->GetBackend() != nullptr)
    {
        m_System->GetBackend()->BeginFrame(time, frameTime);
    }
}

void qzsysvr_holder::RenderEyes(qzrenderer_state* ctx, qztexture* overlay, float brightness, float handsAlpha)
{
    if (m_System != nullptr)
    {
        m_System->RenderEyes(ctx, overlay, brightness, handsAlpha);
    }
}

void qzsysvr_holder::Submit(qzrenderer_state* ctx)
{
    if (m_System != nullptr && m_System->GetBackend() != nullptr)
    {
        m_System->GetBackend()->Submit(ctx, m_System->GetEyeTargets());
    }
}

void qzsysvr_holder::EndFrame()
{
    if (m_System != nullptr && m_System->GetBackend() != nullptr)
    {
        m_System->GetBackend()->EndFrame();
    }
}

const qzrenderer_framebuffer& qzsysvr_holder::GetEyeRenderTarget(int32_t id)
{
    if (m_System == nullptr)
    {
        // Static, because the caller receives a reference that has to outlive this call.
        static const qzrenderer_framebuffer kNone{};
        return kNone;
    }
    return m_System->GetEyeRenderTarget(id);
}

bool qzsysvr_holder::DrawMirror(qzrenderer_state* ctx)
{
    return m_System != nullptr && m_System->DrawMirror(ctx);
}

// Asks the registered presence tests, so it needs neither a holder nor a started system.
bool qzsysvr_holder::IsHeadsetPresent()
{
    return qzsysvr_backend::IsAnyHeadsetPresent();
}
