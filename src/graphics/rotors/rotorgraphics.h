#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/threads/qzmessagepumpid.h"
#include "graphics/bodies/graphics_body.h"

class qzxglshader;

// A helicopter's or autogyro's rotor head with its blades turned about the mast by the rotor's angle, drawn with
// blurred blades and a translucent disc whose shader tilts with the rotor's flapping; their fades follow the rotor
// speed. The sharp parts draw unlit and cast shadows, the blurred blades and the disc do not. Owned by its model;
// the scene's per-frame thread.
class rotorgraphics : public graphics_body
{
public:
    QZ_DECLARE_TYPE(rotorgraphics, graphics_body, "rotorgraphics");

    static constexpr uint32_t kFlappingBytes = 24; // three float64

    ~rotorgraphics() override;

    qztype& GetObjectType() const override;
    // Angle, speed, then flapping (the first equal id wins); a payload shorter than its record is taken by id but
    // not read. Other ids go to the body pose.
    bool HandleMessage(const qzgraphics_message& message) override;
    // GeometryList, then the blurred blades, then the disc.
    void CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const override;
    // Unlit standard surfaces on GeometryList, the blade shader on the blurred blades, the rotor shader on the disc.
    void SetUp(const qzstring& modelFolder) override;
    void AfterLoading() override;
    // The disc sorts as if 2.1 radii nearer, so it draws after the blurred blades under it.
    double GetDepthOffset(const qzxglgeometry_base* geometry) override;
    void UpdateTransform() override;
    void RegisterGeometryUsers(qzmodel& model) override;
    // atLoad: the extra lists' meshes are scaled as the loader scales GeometryList.
    void ApplyScale(double sizeFactor, int32_t atLoad) override;

    // The per-draw callbacks of the disc and of the blurred blades.
    static bool WriteDiskUniforms(const rotorgraphics* node, qzxglshader& shader);
    static bool WriteBladeUniforms(const rotorgraphics* node, qzxglshader& shader);

    qzlist<qzxglgeometry_base*>& GetBlurredGeometries() { return m_GeometryBlurred; }

    qzlist<qzxglgeometry_base*>& GetDiskGeometries() { return m_GeometryDisk; }

    qzmessagepumpid m_AngleID;
    qzmessagepumpid m_RotationSpeedID;
    qzmessagepumpid m_FlappingID;
    qzvector3d m_Axis{0.0, 0.0, 1.0}; // mast, unit after SetUp
    qzvector3d m_Pivot;               // m, hub centre in mesh coordinates
    uint32_t m_BladeNumber = 1;       // kept for the definition; the meshes show the blades
    double m_Radius = 1.0;            // m
    double m_BladePitch = 0.1;        // handed to the disc shader

    // Run-time state: the last messages and what UpdateTransform made of them.
    double m_Angle = 0.0;         // rad
    double m_RotationSpeed = 0.0; // rad/s, never negative after UpdateTransform
    qzvector3d m_Flapping;        // rad, in the mast frame
    double m_BladeFade = 1.0;     // opacity of the blurred blades
    double m_DiskFade = 0.0;      // opacity of the disc
    qzvector3d m_WorldCentre;     // Pivot under the world matrix
    qzvector3d m_Centre;
    qzvector3d m_WorldAxis; // Axis under the world matrix's rotation part, as it comes
    qzvector3d m_AxisValue;
    qzvector3d m_X{1.0, 0.0, 0.0};
    qzvector3d m_Y{0.0, 1.0, 0.0};
    qzvector3d m_TurnedFlapping; // in the turning blades' frame
    double m_BladePitchValue = 0.1;

private:
    qzlist<qzxglgeometry_base*> m_GeometryBlurred; // not owned
    qzlist<qzxglgeometry_base*> m_GeometryDisk;    // not owned
};
