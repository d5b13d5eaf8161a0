#include "sim/qzsim_testswitch.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "file/qzmusic.h"
#include "graphics/procedural/smokegraphics.h"
#include "physics/model/qzmodel.h"
#include "platform/qzplatform_memory.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_memory.h"
#include "scene/models/qzscenemodel.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "sim/qzsim_memoryowners.h"
#include "sim/qzsim_music.h"
#include "world/dynamic_object.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr char kTestSwitchModule[] = "qzsim_testswitch";
constexpr double kLineInterval = 1.0; // s
// Frames still marked after the last one that logged: the GUI lays out what it logged in the frame after, so a
// state has settled once it stands unchanged over two marks.
constexpr int32_t kSettleFrames = 2;
// ... and for this long by the shell's clock: a test takes a state as settled once it stands over marks some tenths
// of a second apart, which a still scene would otherwise give only at the next once-a-second line.
constexpr double kSettleTime = 0.6; // s
} // namespace

qzsim_testswitch& qzsim_testswitch::Get()
{
    static qzsim_testswitch instance;
    return instance;
}

qzsim_testswitch::mode qzsim_testswitch::Parse(const char* value)
{
    if (value == nullptr || value[0] == 0)
    {
        return mode::off;
    }
    if (std::strcmp(value, "1") == 0)
    {
        return mode::log;
    }
    if (std::strcmp(value, "hide") == 0)
    {
        return mode::hide;
    }
    if (std::strcmp(value, "layout") == 0)
    {
        return mode::layout;
    }
    // Only the first characters: the value comes from outside and is shown, not used.
    char shown[33] = {};
    std::strncpy(shown, value, sizeof(shown) - 1);
    for (char& c : shown)
    {
        if (c != 0 && (c < 0x20 || c > 0x7E))
        {
            c = '_';
        }
    }
    qzsysdebug::Debug(false, kTestSwitchModule, "WARNING: unknown test switch '%s', test switch off\n",
                      qzstring_u8::ConstructFromCString(shown));
    return mode::off;
}

bool qzsim_testswitch::Project(const qzcamera& camera, const qzvector3d& point, int32_t width, int32_t height,
                               double& x, double& y)
{
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    // Column-major matrices: element (row r, column c) is m[4c + r].
    const double world[4] = {point.x, point.y, point.z, 1.0};
    double eye[4] = {};
    double clip[4] = {};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            eye[r] += camera.view.m[4 * c + r] * world[c];
        }
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            clip[r] += camera.projection.m[4 * c + r] * eye[c];
        }
    }
    // The eye looks down −z: a point at z ≥ 0 lies level with or behind the camera.
    if (eye[2] >= 0.0 || clip[3] <= 0.0 || !std::isfinite(clip[0]) || !std::isfinite(clip[1]))
    {
        return false;
    }
    x = (clip[0] / clip[3] + 1.0) * 0.5 * width;
    y = (1.0 - clip[1] / clip[3]) * 0.5 * height;
    return true;
}

void qzsim_testswitch::SetMode(mode newMode)
{
    m_Mode = newMode;
    if (m_Mode != mode::off)
    {
        qzsysdebug::Debug(false, kTestSwitchModule, "test switch %s\n",
                          qzstring_u8::ConstructFromCString(m_Mode == mode::hide     ? "hide"
                                                            : m_Mode == mode::layout ? "layout"
                                                                                     : "on"));
    }
}

bool qzsim_testswitch::TakeCirrusDrawn()
{
    const qzscene* scene = qzscene::GetCurrent();
    const uint64_t draws = scene != nullptr ? scene->cirrus_draws : 0;
    const bool drawn = draws != m_CirrusDraws;
    m_CirrusDraws = draws;
    return drawn;
}

void qzsim_testswitch::Reset()
{
    m_LastLine = -1.0;
    m_FirstLine = -1.0;
    m_MemoryLines = 0;
    m_ViewDrawn = false;
    m_Pointer = pointer::unknown;
    m_LogLength = 0;
    m_LogRestarts = 0;
    m_FramesToMark = 0;
    m_LoggedAt = -1.0;
    m_MovablesLogged = nullptr;
    m_CirrusDraws = 0;
    m_SplashModel = nullptr;
    m_SplashModelId = -1;
    m_SplashCount = 0;
}

void qzsim_testswitch::NotePointer(bool drawn, bool opaque, int32_t x, int32_t y)
{
    if (m_Mode == mode::off)
    {
        return;
    }
    const pointer now = !drawn ? pointer::hidden : (opaque ? pointer::shown : pointer::fading);
    if (now == m_Pointer && (now != pointer::shown || (x == m_PointerX && y == m_PointerY)))
    {
        return;
    }
    m_Pointer = now;
    if (now == pointer::shown)
    {
        m_PointerX = x;
        m_PointerY = y;
        qzsysdebug::Debug(false, kTestSwitchModule, "test pointer shown %d %d\n", x, y);
    }
    else
    {
        // Logged before the frame reaches the window: a capture taken while the log names no change after
        // "shown" shows the opaque pointer.
        qzsysdebug::Debug(false, kTestSwitchModule,
                          now == pointer::fading ? "test pointer fading\n" : "test pointer hidden\n");
    }
}

void qzsim_testswitch::NoteFramePresented(double clock)
{
    if (m_Mode == mode::off)
    {
        return;
    }
    const auto logState = [](uint64_t& length, uint64_t& restarts)
    {
        std::lock_guard lock(qzsysdebug_GetMutex());
        length = qzsysdebug_GetBuffer().GetLength();
        restarts = qzsysdebug_GetBufferRestarts();
    };
    uint64_t length = 0;
    uint64_t restarts = 0;
    logState(length, restarts);
    // Only after frames that logged something and the few after them: a line a frame would bury what the test
    // looks for.
    if (length != m_LogLength || restarts != m_LogRestarts)
    {
        m_FramesToMark = kSettleFrames;
        m_LoggedAt = clock;
    }
    else if (m_FramesToMark > 0)
    {
        --m_FramesToMark;
    }
    else if (m_LoggedAt < 0.0 || clock - m_LoggedAt >= kSettleTime)
    {
        return;
    }
    qzsysdebug::Debug(false, kTestSwitchModule, "test frame shown\n");
    logState(m_LogLength, m_LogRestarts);
}

void qzsim_testswitch::LogMemory(const char* when)
{
    constexpr double kMegabyte = 1024.0 * 1024.0;
    qzplatform_process_memory process;
    if (!qzplatform_memory::ReadProcess(process))
    {
        qzsysdebug::Debug(false, kTestSwitchModule, "test memory %s: the process's memory map cannot be read\n", when);
    }
    const qzsim_memoryowners owners = qzsim_memoryowners::Read();
    const uint64_t counted = uint64_t(std::max<int64_t>(qzmemory_GetLiveBytes(), 0));
    const uint64_t textures = qztexturecache::GetLiveBytes();
    const uint64_t targetBuffers = qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers);
    // What the anonymous memory holds beyond the heap and the driver's copies counted above: the driver's own
    // heap (shader code, scene bins), thread stacks and pages the runtime keeps.
    const uint64_t known = counted + textures + targetBuffers + owners.device_buffers;
    const uint64_t rest = process.anonymous > known ? process.anonymous - known : 0;
    const auto mb = [](uint64_t bytes) { return double(bytes) / kMegabyte; };
    char byOwner[256];
    std::snprintf(byOwner, sizeof byOwner,
                  "render_targets=%.1fMB gui_atlases=%.1fMB fonts=%.2fMB device_buffers=%.1fMB recordings=%.1fMB "
                  "texts=%.2fMB other_anonymous=%.1fMB",
                  mb(owners.render_targets), mb(owners.gui_atlases), mb(owners.fonts), mb(owners.device_buffers),
                  mb(owners.recordings), mb(owners.texts), mb(rest));
    qzsysdebug::Debug(false, kTestSwitchModule,
                      "test memory %s resident=%.1fMB anonymous=%.1fMB counted=%.1fMB textures=%.1fMB pixels=%.1fMB "
                      "files=%.1fMB shader_compiler=%.1fMB driver=%.1fMB %s\n",
                      when, mb(process.resident), mb(process.anonymous), mb(counted), mb(textures),
                      mb(qztexturecache::GetPixelBytes()), mb(process.files), mb(process.shader_compiler),
                      mb(process.driver), byOwner);
}

std::string qzsim_testswitch::SplashText(const qzscenemodel& aircraft)
{
    if (&aircraft != m_SplashModel || aircraft.id != m_SplashModelId)
    {
        m_SplashModel = &aircraft;
        m_SplashModelId = aircraft.id;
        m_SplashCount = 0;
    }
    const uint64_t drawn = aircraft.splash_contacts_drawn - m_SplashCount;
    m_SplashCount = aircraft.splash_contacts_drawn;
    return " splash=" + std::to_string(drawn);
}

void qzsim_testswitch::Report(double clock, double simulationTime, qzscenemodel* aircraft, const qzcamera* camera,
                              int32_t width, int32_t height, const qzsim_framefigures::second& figures,
                              const char* view, const char* model, const qzscenemodel* playback)
{
    if (m_Mode == mode::off)
    {
        return;
    }
    if (m_Mode == mode::hide && aircraft != nullptr && aircraft->visible != 0)
    {
        aircraft->SetVisible(0);
    }
    if (m_LastLine >= 0.0 && clock - m_LastLine < kLineInterval)
    {
        return;
    }
    m_LastLine = clock;
    if (m_FirstLine < 0.0)
    {
        m_FirstLine = clock;
    }
    if (m_MemoryLines == 0 || (m_MemoryLines == 1 && clock - m_FirstLine >= kMemoryFlightDelay))
    {
        LogMemory(m_MemoryLines == 0 ? "start" : "flight");
        ++m_MemoryLines;
    }
    char frame[192];
    std::snprintf(frame, sizeof frame, "fps=%.1f frame_step=%.2fms compute_step=%.2fms render=%.2fms cirrus=%d",
                  figures.frame_rate, figures.frame_step * 1000.0, figures.compute_step * 1000.0,
                  figures.render * 1000.0, TakeCirrusDrawn() ? 1 : 0);
    // The cumulus field's clouds of the last frame and its active tiles, while the scene has a field.
    const qzscene* cloudScene = qzscene::GetCurrent();
    if (cloudScene != nullptr && cloudScene->cumulus_holder != nullptr && cloudScene->cumulus_holder->field != nullptr)
    {
        const qzscene_cloud_cumulus& field = *cloudScene->cumulus_holder->field;
        const size_t used = std::strlen(frame);
        std::snprintf(frame + used, sizeof frame - used, " cumulus=%llu/%llu",
                      static_cast<unsigned long long>(field.stat_visible),
                      static_cast<unsigned long long>(field.stat_active_tiles));
    }
    // Pilot 0's active view ends the line, so a test sees what a view key chose; then the aircraft's folder and
    // the loaded scenery, so a test sees what the pickers loaded.
    std::string viewText = (view != nullptr ? std::string(" view=") + view : std::string()) +
                           (model != nullptr ? std::string(" model=") + model : std::string());
    if (const qzscenery* scenery = qzsim::GetScenery())
    {
        viewText += " scenery=";
        const qzstring& name = scenery->GetName();
        for (uint64_t i = 0; i < name.GetLength(); ++i)
        {
            viewText.push_back(name[i] < 0x80 ? char(name[i]) : '?');
        }
    }
    // The song's position, so a test hears that the music runs and that the music key stops it.
    if (qzmusic* music = qzsim::GetMusic())
    {
        int64_t current = 0;
        int64_t stop = 0;
        if (music->GetSongPositions(current, stop))
        {
            char song[48];
            std::snprintf(song, sizeof song, " music=%.2f", double(current) / 1e7);
            viewText += song;
        }
    }
    if (playback != nullptr)
    {
        char where[96];
        std::snprintf(where, sizeof where, " playback=%.3f %.3f %.3f", playback->state.position.x,
                      playback->state.position.y, playback->state.position.z);
        viewText += where;
    }
    // The particles of the aircraft's smoke trails drawn now, when it has any, so a test sees the smoke switch work.
    if (aircraft != nullptr && aircraft->model != nullptr)
    {
        int32_t smokeNodes = 0;
        int32_t particles = 0;
        double share = 0.0;
        for (qzgraphics* node : aircraft->model->GetVisualNodes())
        {
            if (const auto* trail = dynamic_cast<const smokegraphics*>(node))
            {
                ++smokeNodes;
                particles += trail->GetDrawnCount();
                share += trail->GetDrawnScreenShare();
            }
        }
        if (smokeNodes > 0)
        {
            // And how much of the view they cover, in squares of its height, summed: the trail's cost near the camera.
            char cover[48];
            std::snprintf(cover, sizeof cover, " smokeshare=%.3f", share);
            viewText += " smoke=" + std::to_string(particles) + cover;
        }
    }
    // The water contacts the aircraft's splash drew, wherever there is water to touch, so a test sees the ripples'
    // source work and stay off below their water quality.
    if (aircraft != nullptr && aircraft->scene != nullptr && aircraft->scene->water != nullptr)
    {
        viewText += SplashText(*aircraft);
    }
    const qzstring_u8 frameText = qzstring_u8::ConstructFromCString((frame + viewText).c_str());
    if (aircraft == nullptr)
    {
        qzsysdebug::Debug(false, kTestSwitchModule, "test t=%.3f no aircraft %s\n", simulationTime, frameText);
        return;
    }
    const qzvector3d& p = aircraft->state.position;
    double x = 0.0;
    double y = 0.0;
    if (camera != nullptr && m_ViewDrawn && Project(*camera, p, width, height, x, y))
    {
        qzsysdebug::Debug(false, kTestSwitchModule, "test t=%.3f position=%.3f %.3f %.3f window=%.1f %.1f %s\n",
                          simulationTime, p.x, p.y, p.z, x, y, frameText);
    }
    else
    {
        qzsysdebug::Debug(false, kTestSwitchModule, "test t=%.3f position=%.3f %.3f %.3f window=none %s\n",
                          simulationTime, p.x, p.y, p.z, frameText);
    }
}

void qzsim_testswitch::ReportMovableObjects(const qzscene* scene, const qzcamera* camera, int32_t width, int32_t height)
{
    const qzscenery* scenery = qzsim::GetScenery();
    if (m_Mode == mode::off || scene == nullptr || scenery == nullptr || !m_ViewDrawn || scenery == m_MovablesLogged)
    {
        return;
    }
    m_MovablesLogged = scenery;
    for (const dynamic_object& entry : scenery->dynamic_objects)
    {
        qzscenemodel* model = scene->FindModel(entry.index);
        if (model == nullptr)
        {
            continue;
        }
        // The middle of the world box of everything its visual nodes drew, which moving parts have placed by now.
        qzvector3d low = {qzscene_bounds::kLargest, qzscene_bounds::kLargest, qzscene_bounds::kLargest};
        qzvector3d high = {-qzscene_bounds::kLargest, -qzscene_bounds::kLargest, -qzscene_bounds::kLargest};
        for (qzscene_object* object : model->graphics_object_list)
        {
            qzvector3d boxMin;
            qzvector3d boxMax;
            object->GetWorldBox(boxMin, boxMax);
            low = {std::min(low.x, boxMin.x), std::min(low.y, boxMin.y), std::min(low.z, boxMin.z)};
            high = {std::max(high.x, boxMax.x), std::max(high.y, boxMax.y), std::max(high.z, boxMax.z)};
        }
        const qzvector3d middle =
            low.x <= high.x ? qzvector3d{0.5 * (low.x + high.x), 0.5 * (low.y + high.y), 0.5 * (low.z + high.z)}
                            : model->state.position;
        const qzstring_u8 name = qzstring_u8::ConstructFromString(entry.name);
        double x = 0.0;
        double y = 0.0;
        if (camera != nullptr && Project(*camera, middle, width, height, x, y))
        {
            qzsysdebug::Debug(false, kTestSwitchModule, "test movable %s window=%.1f %.1f\n", name, x, y);
        }
        else
        {
            qzsysdebug::Debug(false, kTestSwitchModule, "test movable %s window=none\n", name);
        }
    }
}
