#include "qzpreviewmaker.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "file/qzimage.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_configrenderhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_standalone.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace qzpreviewmaker
{
namespace
{
constexpr int32_t kDrawSize = 2 * kPreviewSize;         // the scenery's view, drawn larger and averaged down
constexpr int32_t kAircraftDrawSize = 4 * kPreviewSize; // the aircraft is cut out of it, then averaged down
constexpr int32_t kWarmUpFrames = 30;                   // the sky, the cube maps and the first uploads settle
// The aircraft: seen from 30° off its nose and 25° above, framed so its bounding sphere fills most of the picture.
constexpr double kAzimuth = 0.52;   // rad from the nose, towards the aircraft's left
constexpr double kElevation = 0.44; // rad above the aircraft's level
constexpr double kHalfWidth = 0.3;  // tan of half the field of view
constexpr double kFill = 0.85;      // of the picture's half width taken by the bounding sphere
constexpr double kMargin = 0.08;    // of the preview's side left free around the aircraft
// The neutral sky behind the aircraft: light blue-grey at the top to nearly white at the bottom.
constexpr double kSkyTop[3] = {150.0, 180.0, 215.0};
constexpr double kSkyBottom[3] = {232.0, 237.0, 242.0};

// The program's render host for a square window that, when armed, keeps the next frame's view picture (the 3-D
// view without the GUI) instead of writing a screenshot file.
class preview_renderhost : public qzsim_configrenderhost
{
public:
    using qzsim_configrenderhost::qzsim_configrenderhost;

    void GetWindowSize(int32_t& width, int32_t& height) const override
    {
        width = kDrawSize;
        height = kDrawSize;
    }

    int32_t GetScreenshotRequest() const override { return m_Armed ? 1 : 0; }

    void SaveScreenshot(const qzrenderer_framebuffer& target, const char* /*tag*/) override
    {
        m_Armed = false;
        qzrenderer_fbo* object = target.GetObject();
        int32_t width = target.viewport.width;
        int32_t height = target.viewport.height;
        qzlist<uint8_t> pixels;
        if (object != nullptr && object->ReadPixelsRGBA(width, height, pixels) && width > 0 && height > 0)
        {
            m_Width = width;
            m_Height = height;
            m_Pixels.assign(pixels.begin(), pixels.end());
        }
    }

    void Arm() { m_Armed = true; }

    bool HasPicture() const { return !m_Pixels.empty(); }

    int32_t GetWidth() const { return m_Width; }

    int32_t GetHeight() const { return m_Height; }

    const std::vector<uint8_t>& GetPixels() const { return m_Pixels; } // RGBA, bottom row first

private:
    bool m_Armed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint8_t> m_Pixels;
};

bool IsPlainName(const std::string& part)
{
    if (part.empty() || part == "." || part == "..")
    {
        return false;
    }
    return std::all_of(part.begin(), part.end(),
                       [](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '_' || c == '-' || c == '.';
                       });
}

qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The square around the picture's covered pixels (alpha above 0) with the margin, as x, y and side; the whole
// picture when nothing is covered.
void FindFrame(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, double& x, double& y, double& side)
{
    int32_t x0 = width;
    int32_t y0 = height;
    int32_t x1 = -1;
    int32_t y1 = -1;
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            if (rgba[(size_t(row) * size_t(width) + size_t(column)) * 4 + 3] != 0)
            {
                x0 = std::min(x0, column);
                x1 = std::max(x1, column);
                y0 = std::min(y0, row);
                y1 = std::max(y1, row);
            }
        }
    }
    if (x1 < 0)
    {
        x = 0.0;
        y = 0.0;
        side = std::min(width, height);
        return;
    }
    const double extent = std::max(x1 + 1 - x0, y1 + 1 - y0) / (1.0 - 2.0 * kMargin);
    side = extent;
    x = 0.5 * (x0 + x1 + 1) - 0.5 * extent;
    y = 0.5 * (y0 + y1 + 1) - 0.5 * extent;
}

// The square (x, y, side) of the RGBA picture averaged down to kPreviewSize a side, each preview pixel the mean of
// the picture pixels its area covers (parts of pixels weighted by the part); outside the picture counts as clear.
void Resample(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, double x, double y, double side,
              std::vector<uint8_t>& out)
{
    out.assign(size_t(kPreviewSize) * kPreviewSize * 4, 0);
    const double scale = side / kPreviewSize;
    for (int32_t row = 0; row < kPreviewSize; ++row)
    {
        const double top = y + row * scale;
        for (int32_t column = 0; column < kPreviewSize; ++column)
        {
            const double left = x + column * scale;
            double sum[4] = {};
            for (int32_t sy = int32_t(std::floor(top)); sy < int32_t(std::ceil(top + scale)); ++sy)
            {
                const double wy = std::min(top + scale, sy + 1.0) - std::max(top, double(sy));
                if (sy < 0 || sy >= height || wy <= 0.0)
                {
                    continue;
                }
                for (int32_t sx = int32_t(std::floor(left)); sx < int32_t(std::ceil(left + scale)); ++sx)
                {
                    const double wx = std::min(left + scale, sx + 1.0) - std::max(left, double(sx));
                    if (sx < 0 || sx >= width || wx <= 0.0)
                    {
                        continue;
                    }
                    const uint8_t* p = &rgba[(size_t(sy) * size_t(width) + size_t(sx)) * 4];
                    for (int32_t c = 0; c < 4; ++c)
                    {
                        sum[c] += wx * wy * p[c];
                    }
                }
            }
            for (int32_t c = 0; c < 4; ++c)
            {
                out[(size_t(row) * kPreviewSize + size_t(column)) * 4 + size_t(c)] =
                    uint8_t(std::lround(std::clamp(sum[c] / (scale * scale), 0.0, 255.0)));
            }
        }
    }
}

// Lays the RGBA picture (alpha: the model's coverage) over the neutral sky, whose top is the last row.
void OverSky(std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
    {
        const double t = height > 1 ? double(y) / (height - 1) : 0.0;
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const double a = p[3] / 255.0;
            for (int32_t c = 0; c < 3; ++c)
            {
                const double sky = kSkyBottom[c] + (kSkyTop[c] - kSkyBottom[c]) * t;
                // The colour was blended over a zero clear, so it is already weighted by its coverage.
                p[c] = uint8_t(std::lround(std::clamp(p[c] + sky * (1.0 - a), 0.0, 255.0)));
            }
            p[3] = 255;
        }
    }
}

// Draws the scene model alone, three-quarter from the front and above, into a target of its own cleared to
// transparent black; the picture stays in rgba. Render thread, between frames.
bool DrawAircraft(qzrenderer_opengl& renderer, qzscene& scene, qzscenemodel& model, std::vector<uint8_t>& rgba,
                  std::string& error)
{
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(model.state.orientation);
    const auto column = [&rotation](int32_t k) {
        return qzvector3d{rotation.Get(0, k), rotation.Get(1, k), rotation.Get(2, k)};
    };
    const qzvector3d forward = column(0);
    const qzvector3d leftward = column(1);
    const qzvector3d upward = column(2);
    const double radius = std::max(model.radius, 0.1);
    const double distance = radius / (kHalfWidth * kFill);
    const double a = std::cos(kElevation) * std::cos(kAzimuth);
    const double b = std::cos(kElevation) * std::sin(kAzimuth);
    const double c = std::sin(kElevation);
    const qzvector3d towards{a * forward.x + b * leftward.x + c * upward.x,
                             a * forward.y + b * leftward.y + c * upward.y,
                             a * forward.z + b * leftward.z + c * upward.z};
    const qzvector3d& centre = model.state.position;
    const qzvector3d eye{centre.x + towards.x * distance, centre.y + towards.y * distance,
                         centre.z + towards.z * distance};
    qzcamera camera;
    camera.CreatePerspective(kHalfWidth, 1.0, 0.05 * distance, 4.0 * distance, 0.0, 0.0, eye,
                             qzvector3d{-towards.x, -towards.y, -towards.z}, upward, false);

    qzrenderer_framebuffer target;
    if (!target.Create(nullptr, "preview_target", kAircraftDrawSize, kAircraftDrawSize, 1, 0, 2, 0, true, true, false,
                       false))
    {
        error = "no render target";
        return false;
    }
    scene.PreRender(camera, 0.0, 0, -1);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    if (!renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "preview"))
    {
        renderer.gl_CommandBufferEnd(ctx, 0);
        error = "the render pass did not start";
        return false;
    }
    renderer.SetProjectionMatrix(ctx, camera.projection);
    scene.DrawSceneModel(ctx, model.id, camera);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kAircraftDrawSize;
    int32_t height = kAircraftDrawSize;
    qzlist<uint8_t> pixels;
    if (target.GetObject() == nullptr || !target.GetObject()->ReadPixelsRGBA(width, height, pixels) ||
        width != kAircraftDrawSize || height != kAircraftDrawSize)
    {
        error = "the picture could not be read back";
        return false;
    }
    rgba.assign(pixels.begin(), pixels.end());
    return true;
}

struct drawn
{
    std::vector<uint8_t> rgba; // bottom row first
    int32_t width = 0;
    int32_t height = 0;
    bool framed = false; // the aircraft alone: cut out around its coverage
    std::string error;
};

// Starts the simulator over a fresh user folder with the item's scenery and aircraft, lets it draw its first
// frames and takes the picture. Render thread.
void Draw(const item& what, const std::string& userFolder, drawn& out)
{
    qzrenderer_opengl renderer;
    if (!renderer.Init(false))
    {
        out.error = "no OpenGL context";
        return;
    }
    qzrenderer::SetCurrent(&renderer);
    {
        const bool aircraft = what.kind == "aircraft";
        const auto configure = [&what, aircraft](module_config& config)
        {
            // The default quality's picture; an aircraft is drawn apart from the view, where shadows would not
            // match.
            config.Write([aircraft](qzsettings_sim& settings) { settings.graphics_quality = aircraft ? 0 : 1; });
            qzsettings_simulator& simulator = qzsim::GetSettings();
            if (aircraft)
            {
                simulator.model_settings0.model = Text(what.name);
                simulator.model_settings0.model_geometry = Text(what.name);
                simulator.model_settings0.model_config = qzstring();
                simulator.model_settings0.model_paint = Text(what.scheme);
                simulator.model_settings0.model_display = Text(what.name);
            }
            else
            {
                simulator.scenery = Text(what.name);
            }
        };
        preview_renderhost* renderHost = nullptr;
        qzsim_standalone program(userFolder, kDrawSize, kDrawSize, configure,
                                 [&renderHost](module_config* config)
                                 {
                                     auto host = std::make_unique<preview_renderhost>(config);
                                     renderHost = host.get();
                                     return host;
                                 });

        // A fixed frame time: the pictures do not depend on how fast this machine draws.
        double now = 0.0;
        const auto frame = [&]
        {
            now += 1.0 / 30.0;
            program.Frame(now, 1.0 / 30.0);
        };
        for (int32_t i = 0; i < kWarmUpFrames; ++i)
        {
            frame();
        }
        qzsimplayer* pilot = qzsim::GetPlayer(0);
        qzscene* scene = program.GetHost().GetScene();
        qzscenemodel* model = pilot != nullptr && scene != nullptr ? scene->FindModel(pilot->GetAircraftId()) : nullptr;
        // A start that fails falls back to the default content, which must not pass for the item's picture.
        if (aircraft && (model == nullptr || !(model->name == qzstring_u8::ConstructFromCString(what.name.c_str()))))
        {
            out.error = "the aircraft did not load";
        }
        else if (!aircraft && !(qzsim::GetSettings().scenery == Text(what.name)))
        {
            out.error = "the scenery did not load";
        }
        else if (aircraft)
        {
            if (DrawAircraft(renderer, *scene, *model, out.rgba, out.error))
            {
                out.width = kAircraftDrawSize;
                out.height = kAircraftDrawSize;
                out.framed = true;
            }
        }
        else
        {
            renderHost->Arm();
            frame();
            if (!renderHost->HasPicture())
            {
                out.error = "the view was not drawn";
            }
            else
            {
                out.rgba = renderHost->GetPixels();
                out.width = renderHost->GetWidth();
                out.height = renderHost->GetHeight();
            }
        }
    }
    qzrenderer::SetCurrent(nullptr);
}

// Runs body on a render thread while this thread answers the renderer's requests for a new window, as the
// program's window thread does.
void RunAsRenderThread(const std::function<void()>& body)
{
    qzsyswin_handover::RunAsRenderThread(body,
                                         []
                                         {
                                             qzplatform_window::Destroy();
                                             qzplatform_window::Create("rcsim previews", 0, 0, kDrawSize, kDrawSize,
                                                                       false);
                                         });
}
} // namespace

bool ParseItem(const std::string& text, item& out, std::string& error)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    const bool shaped = (parts.size() == 2 || parts.size() == 3) && (parts[0] == "aircraft" || parts[0] == "scenery") &&
                        (parts[0] == "aircraft" || parts.size() == 2);
    if (!shaped || !std::all_of(parts.begin() + 1, parts.end(), IsPlainName))
    {
        error = "'" + text + "' is neither aircraft/<folder>[/<paint scheme>] nor scenery/<name>";
        return false;
    }
    out.kind = parts[0];
    out.name = parts[1];
    out.scheme = parts.size() == 3 ? parts[2] : std::string();
    return true;
}

std::vector<item> ListItems(const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    std::vector<item> items;
    std::error_code ignored;
    std::vector<std::string> aircraft;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(dataFolder) / "aircraft", ignored))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && fs::exists(entry.path() / (name + ".qzd"), ignored))
        {
            aircraft.push_back(name);
        }
    }
    std::sort(aircraft.begin(), aircraft.end());
    for (const std::string& name : aircraft)
    {
        items.push_back({"aircraft", name, ""});
        std::vector<std::string> schemes;
        const fs::path folder = fs::path(dataFolder) / "aircraft" / name;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        {
            const std::string scheme = entry.path().filename().string();
            if (entry.is_directory() && fs::exists(entry.path() / (scheme + ".tps"), ignored))
            {
                schemes.push_back(scheme);
            }
        }
        std::sort(schemes.begin(), schemes.end());
        for (const std::string& scheme : schemes)
        {
            items.push_back({"aircraft", name, scheme});
        }
    }
    std::vector<std::string> sceneries;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(dataFolder) / "scenery", ignored))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".tsc")
        {
            sceneries.push_back(entry.path().stem().string());
        }
    }
    std::sort(sceneries.begin(), sceneries.end());
    for (const std::string& name : sceneries)
    {
        items.push_back({"scenery", name, ""});
    }
    return items;
}

std::string OutputPath(const std::string& outputFolder, const item& what)
{
    if (what.kind == "scenery")
    {
        return outputFolder + "/scenery/" + what.name + ".bmp";
    }
    return outputFolder + "/aircraft/" + what.name + (what.scheme.empty() ? "" : "/" + what.scheme) + "/preview.bmp";
}

bool OpenWindow()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0)
    {
        return false;
    }
    // A failure box would wait for a click nobody gives.
    setenv("RCSIM_HEADLESS", "1", 1);
    return qzplatform_video::Start() && qzplatform_window::Create("rcsim previews", 0, 0, kDrawSize, kDrawSize, false);
}

void CloseWindow()
{
    qzplatform_window::Destroy();
    qzplatform_video::Stop();
}

bool MakePreview(const item& what, const std::string& outputFolder, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path source = what.kind == "scenery" ? fs::path("scenery") / (what.name + ".tsc")
                            : what.scheme.empty()
                                ? fs::path("aircraft") / what.name / (what.name + ".qzd")
                                : fs::path("aircraft") / what.name / what.scheme / (what.scheme + ".tps");
    if (!fs::is_regular_file(source, ignored))
    {
        error = "no " + source.string();
        return false;
    }
    const fs::path user = fs::temp_directory_path() / ("rcsim_previews_" + std::to_string(getpid()));
    fs::create_directories(user, ignored);
    drawn picture;
    RunAsRenderThread([&] { Draw(what, (user / "rcsim").string(), picture); });
    fs::remove_all(user, ignored);
    if (!picture.error.empty())
    {
        error = picture.error;
        return false;
    }
    // The aircraft is cut out around what it covers; the scenery's view keeps its centred square.
    double x = 0.0;
    double y = 0.0;
    double side = std::min(picture.width, picture.height);
    if (picture.framed)
    {
        FindFrame(picture.rgba, picture.width, picture.height, x, y, side);
    }
    else
    {
        x = 0.5 * (picture.width - side);
        y = 0.5 * (picture.height - side);
    }
    std::vector<uint8_t> square;
    Resample(picture.rgba, picture.width, picture.height, x, y, side, square);
    if (picture.framed)
    {
        OverSky(square, kPreviewSize, kPreviewSize);
    }
    qzimage image;
    image.width = kPreviewSize;
    image.height = kPreviewSize;
    image.components = 3;
    image.bits_per_component = 8;
    image.data.Resize(uint64_t(kPreviewSize) * kPreviewSize * 3);
    for (size_t i = 0; i < size_t(kPreviewSize) * kPreviewSize; ++i)
    {
        std::copy_n(&square[4 * i], 3, &image.data[3 * i]);
    }
    const std::string path = OutputPath(outputFolder, what);
    const std::string temporary = path + ".tmp";
    fs::create_directories(fs::path(path).parent_path(), ignored);
    if (qzimage::SaveBmp(image, Text(temporary)) != 1)
    {
        fs::remove(temporary, ignored);
        error = "cannot write " + temporary;
        return false;
    }
    fs::rename(temporary, path, ignored);
    if (ignored)
    {
        fs::remove(temporary, ignored);
        error = "cannot move " + temporary + " to " + path;
        return false;
    }
    return true;
}
} // namespace qzpreviewmaker
