#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"

#include <cstdint>
#include <memory>

class qzscene;
class qzsim_followedmodel;
class qzvisual_flightpath_object;

// A pilot's flight-path trail: samples the model's wing tips into the render object's rings every
// kSampleInterval and moves the newest pair with the model in between, coloured by the smoothed acceleration.
// Made and deleted by the pilot's visual aids; render thread.
class qzvisual_flightpath
{
public:
    static constexpr double kSampleInterval = 0.025; // s between sample pairs

    // The render object with its rings reserved; not in a scene until Create.
    qzvisual_flightpath();
    // Removes the render object from the scene it was added to, if that scene is still the current one.
    ~qzvisual_flightpath();
    qzvisual_flightpath(const qzvisual_flightpath&) = delete;
    qzvisual_flightpath& operator=(const qzvisual_flightpath&) = delete;

    // Loads the strip shader and adds the render object to the scene; false when the scene refuses it.
    bool Create(qzscene& scene);
    // frameTime in s; reset starts a new trail that does not join the old one visibly (alpha 0 pair).
    void Update(const qzsim_followedmodel& model, double frameTime, bool reset);
    // The first ring's box, its centre and half its diagonal; false (nothing written) while it is empty.
    bool GetBounds(qzvector3d& centre, double& radius) const;
    void Clear();
    // Places the render object at the model and culls it by the trail's bounds; hidden while not active.
    void RefreshObject(const qzvector3d& modelPosition);

    void SetActive(bool active) { m_Active = active ? 1 : 0; }

    bool IsActive() const { return m_Active != 0; }

    // The colour a sample pair takes at this smoothed acceleration (m/s^2), model bounding radius b (m) and
    // reference speed (m/s): white steady, green speeding up, red slowing down.
    static qzvector4f TrailColour(double acceleration, double radius, double referenceSpeed);

    qzvisual_flightpath_object& GetObject() { return *m_Object; }

    double GetAcceleration() const { return m_Acceleration; } // m/s^2, smoothed

private:
    qzscene* m_Scene = nullptr; // where the object was added; not owned
    uint8_t m_Active = 1;
    std::unique_ptr<qzvisual_flightpath_object> m_Object;
    qzlist<int32_t> m_SceneIds;
    double m_SinceSample = 0.0;   // s
    double m_Acceleration = 0.0;  // m/s^2
    double m_PreviousSpeed = 0.0; // m/s
};
