#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "shell/qzshell_painter.h"
#include "sim/gui/qzguiviewwindow_dial.h"
#include "sim/qzsim_runways.h"

#include <vector>

class qzpaint;
class start_position;

// The radar: a round map seen from above, the reference direction at the top, with the runways, the camera's view
// cone, the wind, a compass rose, the direction of travel and every aircraft of the session as a blip (an arrow
// on the rim for those beyond it). Its scale follows the aircraft's distance, speed and height so that the
// aircraft stays inside the circle. Radar units: the circle has radius 1, y up. One per pilot; render thread only.
class qzguiviewwindow_radar : public qzguiviewwindow_dial
{
public:
    // The radar circle's radius in dial units: leaves room for the rose's marks and the wind arrow.
    static constexpr float kFrameScale = 0.4f;
    // The wind arrow's largest side (radar units), so that it stays inside the content.
    static constexpr float kWindArrowLimit = 0.25f;
    static constexpr double kRunwaySearch = 200.0;    // m, horizontal, in the pilot view
    static constexpr double kApproachLength = 1000.0; // m
    static constexpr double kVelocityLineTime = 5.0;  // s of flight

    // Another aircraft of the session as the radar shows it.
    struct traffic
    {
        qzvector3d position; // m
        qzvector3d velocity; // m/s
        qzquaterniond orientation;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };

    // The other players' aircraft come from the session code, which the simulator core cannot reach: the program
    // installs a source that lists the players to be shown; without one the radar shows the pilots' aircraft only.
    using traffic_source = void (*)(std::vector<traffic>& aircraft);
    static void SetTrafficSource(traffic_source source);

    qzguiviewwindow_radar(qzsimplayer* player, qzshell_painter* painter);
    ~qzguiviewwindow_radar() override;

    // The view-set factory, registered by Install for the radar's slot.
    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);
    static void Install();

    // Loads the airplane, rim-arrow and wind-arrow pictures after the base's open, inside the renderer's staging.
    void Open() override;
    // The toolkit's close, then the pictures go.
    void Close() override;
    void DrawContents() override;
    // One aircraft at offset (m) from the radar's centre, scale in radar units per metre; dz is not used. Beyond
    // the circle an arrow on the rim points towards it; a non-finite offset draws nothing. Inside the radar frame
    // turned to the world's axes.
    void DrawBlip(double scale, const qzvector3d& offset, const qzquaterniond& orientation, const qzvector3d& velocity,
                  const float (&colour)[4]);

    // Radar units per metre: the aircraft at distance (m) from the centre never beyond 0.9 of the radius, speed
    // (m/s) and height (m) above the reference shrinking the map; below 5 m/s and 20 m the floors count.
    static double Scale(double speed, double distance, double height);
    // The pilot view's reference direction (unit, horizontal): the start position's direction, else the nearest
    // runway within 200 m of centre turned away from it, else the camera's horizontal direction (north when that is
    // vertical); candidates shorter than sqrt(0.1) are passed over. start may be null.
    static qzvector3d PilotReference(const qzvector3d& centre, const start_position* start,
                                     const std::vector<qzsim_runway>& runways, const qzvector3d& cameraDirection);
    // The camera's direction in the horizontal plane, made unit; north (+y) when it looks straight up or down.
    static qzvector3d HorizontalDirection(const qzvector3d& direction);

    const qzshell_paintstyle& GetViewConeStyle() const { return m_ViewCone; }

    const qzshell_paintstyle& GetAirplaneStyle() const { return m_Airplane; }

    const qzshell_paintstyle& GetRimArrowStyle() const { return m_RimArrow; }

    const qzshell_paintstyle& GetWindArrowStyle() const { return m_WindArrow; }

    // The wind arrow of the last frame: offset x, y and side, radar units (before the turn to the wind).
    const float (&GetWindRect() const)[3] { return m_WindRect; }

private:
    void ReleaseTextures();
    void DrawRunways(const std::vector<qzsim_runway>& runways, double scale, const qzvector3d& centre, float shadowX,
                     float shadowY);
    void DrawRose(float turn, float shadow);
    void LogOwnBlip(double x, double y);

    qzshell_paintstyle m_ViewCone;
    qzshell_paintstyle m_Airplane;
    qzshell_paintstyle m_RimArrow;
    qzshell_paintstyle m_WindArrow;
    float m_WindRect[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_LoggedBlip[2] = {-1, -1};
    bool m_RunwaysLogged = false;
};
