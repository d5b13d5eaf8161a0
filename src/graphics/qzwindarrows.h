#pragma once
#include "core/strings/qzstring_path.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/helpers/qzxglshader_wind_arrow.h"
#include "xgl/shaders/helpers/qzxglshader_wind_thermal.h"

#include <cstdint>
#include <memory>

class qzcamera;
class qzrenderer_state;
class qzxglgeometry;
class qzxglshader;

// What the wind display needs of the renderer: its meshes made once, the draw state set per operation and the
// geometries drawn with a flat colour. The program's painter talks to the current renderer; tests record.
class qzwindarrows_painter
{
public:
    virtual ~qzwindarrows_painter() = default;
    // After loading: creates the pending textures, loads both shader programs and makes every geometry's meshes.
    virtual void Prepare(qzxglscene& arrows, qzxglscene& thermals, qzxglshader& arrowShader,
                         qzxglshader& thermalShader) = 0;
    // Blending by source alpha, back faces culled, depth tested but not written; the camera's projection.
    virtual void Begin(qzrenderer_state* ctx, const qzcamera& camera) = 0;
    // Writes colour (r, g, b, a) as the shader's first uniform and draws every patch of the geometry; textured
    // binds the diffuse texture of the geometry's first patch as texture 0 first.
    virtual void Draw(qzrenderer_state* ctx, qzxglshader& shader, qzxglgeometry& geometry, const float colour[4],
                      bool textured) = 0;
};

// The wind display around the camera: a grid of arrows along the local wind, coloured by its vertical part and
// faded towards the grid's edge and the camera, and a translucent column for each active thermal. One per
// loaded scenery; both operations run on the render thread and read the wind, the ground height and the
// thermals without a lock.
class qzwindarrows
{
public:
    static constexpr double kReferenceSpeed = 5.0; // m/s at which an arrow has its model length
    static constexpr double kSpacing = 50.0;       // m between grid points
    static constexpr double kArrowLength = 2.0;    // m, model length; where the near fade starts
    static constexpr double kFadeLength = 6.0;     // m, length of the near fade; margin of the view test
    static constexpr double kMinimumHeight = 0.7;  // m above the ground
    static constexpr int32_t kRings = 10;          // horizontal half-extent in cells
    static constexpr int32_t kLevels = 3;          // levels −2 to 3

    // Loads the marker files (relative to the working folder) and prepares them through the painter; null
    // painter: the current renderer's. A missing file leaves its scene empty; an arrow file of fewer than two
    // geometries logs one error and no arrow is drawn.
    explicit qzwindarrows(std::unique_ptr<qzwindarrows_painter> painter = nullptr,
                          const qzstring_path& arrowPath = "objects/helpers/windarrow.qzb",
                          const qzstring_path& thermalPath = "objects/helpers/thermal.qzb");
    qzwindarrows(const qzwindarrows&) = delete;
    qzwindarrows& operator=(const qzwindarrows&) = delete;
    virtual ~qzwindarrows();

    virtual void DrawArrows(qzrenderer_state* ctx, qzcamera& camera, double time);
    virtual void DrawThermals(qzrenderer_state* ctx, qzcamera& camera, double time); // time unused

    bool HasArrow() const { return m_ArrowHead != nullptr && m_ArrowShaft != nullptr; }

    const qzxglscene& GetArrowScene() const { return m_ArrowScene; }

    const qzxglscene& GetThermalScene() const { return m_ThermalScene; }

private:
    void DrawPoint(qzrenderer_state* ctx, const qzcamera& camera, double time, double x, double y, double z);

    std::unique_ptr<qzwindarrows_painter> m_Painter;
    qzxglscene m_ArrowScene;
    qzxglscene m_ThermalScene;
    qzxglshader_wind_arrow m_ArrowShader;
    qzxglshader_wind_thermal m_ThermalShader;
    qzxglgeometry* m_ArrowHead = nullptr;  // not owned; drawn at constant length
    qzxglgeometry* m_ArrowShaft = nullptr; // not owned; stretched with the wind speed
};

// The grid origin of a camera position: each coordinate floored to the spacing.
void qzwindarrows_GridOrigin(const double position[3], double origin[3]);
// The arrow colour (r, g, b) for a vertical wind (m/s): white in level air, green rising, red sinking.
void qzwindarrows_Colour(double verticalWind, float rgb[3]);
// The distance from the point to the segment a–b.
double qzwindarrows_SegmentDistance(const double point[3], const double a[3], const double b[3]);
