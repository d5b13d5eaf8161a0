#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <array>
#include <cstdint>

class rigidbody;

// The aerodynamic forces of a fuselage, float or pod from a chain of up to 16 cross-section stations: drag
// along its three axes and lift from the flow across it, sampled twice per segment, with a moment arm that
// Cm can reduce. The loader also builds an automatic swimmer hull from the stations unless HasSwimmer is
// set. Owned by its model; Compute runs on the compute thread inside the physics step.
class aerofuselage : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(aerofuselage, qzuniverse, "aerofuselage");

    static constexpr int32_t kMaxStations = 16;

    ~aerofuselage() override = default;

    void Compute(double t) override;
    // Offset, R0 and the first n entries of the five station lists × s.
    void ApplyScale(double lengthFactor, double massFactor) override;
    // Extends StationShape to n entries and fixes the body coordinates of the axes, R0 and segment midpoints.
    void Initialise() override;

    // n = min(16, lengths of StationX, StationY, StationZ, StationWidth, StationHeight).
    int32_t GetStationCount() const;

    int32_t GetSegmentCount() const { return m_SegmentCount; } // n − 1 after Initialise, 0 below two stations

    bool HasSwimmer() const { return m_HasSwimmer; }

    rigidbody* GetBody() const { return m_Body; }

    // Property access for the loader's hull builder, the editor and the tests.
    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0);
    void SetCoefficients(double cdx, double cdy, double cdz, double cly, double clz);

    void SetCm(double cm) { m_Cm = cm; }

    void SetOffset(double offset) { m_Offset = offset; }

    double GetOffset() const { return m_Offset; }

    const qzvector3d& GetR0() const { return m_R0; }

    qzlist<double>& GetStationX() { return m_StationX; }

    qzlist<double>& GetStationY() { return m_StationY; }

    qzlist<double>& GetStationZ() { return m_StationZ; }

    qzlist<double>& GetStationWidth() { return m_StationWidth; }

    qzlist<double>& GetStationHeight() { return m_StationHeight; }

    qzlist<uint32_t>& GetStationShape() { return m_StationShape; }

    // Segment i's midpoint in body coordinates, from Initialise.
    const qzvector3d& GetMidpoint(int32_t i) const { return m_Midpoints[static_cast<size_t>(i)]; }

private:
    qzvector3d m_R0;                   // m, reference point where the wind is sampled, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // length axis, model coordinates
    qzvector3d m_Y0 = {0.0, 1.0, 0.0}; // lateral axis
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // vertical axis
    rigidbody* m_Body = nullptr;       // not owned; no force without one
    qzlist<double> m_StationX;         // m, along x before Offset, model coordinates
    qzlist<double> m_StationY;         // m, station centre y
    qzlist<double> m_StationZ;         // m, station centre z
    qzlist<double> m_StationWidth;     // m
    qzlist<double> m_StationHeight;    // m
    qzlist<uint32_t> m_StationShape;   // cross-section codes, kept and saved; the forces do not read them
    double m_Cdx = 0.0;                // frontal drag coefficient
    double m_Cdy = 0.0;                // drag across the lateral axis
    double m_Cdz = 0.0;                // drag across the vertical axis
    double m_Cly = 0.0;                // lift from lateral flow
    double m_Clz = 0.0;                // lift from vertical flow
    double m_Cm = 0.0;                 // torques × (1 − Cm)
    double m_Offset = 0.0;             // m, added to every StationX
    bool m_HasSwimmer = false;         // the model brings its own swimmer hull

    qzvector3d m_BodyR0;                                       // m, R0 in body coordinates
    qzvector3d m_BodyX = {1.0, 0.0, 0.0};                      // X0 in body coordinates
    qzvector3d m_BodyY = {0.0, 1.0, 0.0};                      // Y0 in body coordinates
    qzvector3d m_BodyZ = {0.0, 0.0, 1.0};                      // Z0 in body coordinates
    int32_t m_SegmentCount = 0;                                // k
    std::array<qzvector3d, kMaxStations - 1> m_Midpoints = {}; // m, body coordinates

    // Per segment i, from Initialise: its two samples (lane 0 and 1, a quarter length either side of the midpoint) in
    // body coordinates (m) and the side, top and front areas each stands for (half the segment's, m²), side by side
    // so that Compute reads a segment's pair in one operation and the segments in one run of memory.
    struct sample_pair
    {
        double x[2];
        double y[2];
        double z[2];
        double side[2];
        double top[2];
        double front[2];
    };

    sample_pair m_SamplePairs[kMaxStations - 1] = {};
};
