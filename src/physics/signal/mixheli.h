#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Helicopter mixer: the collective stick becomes a throttle and a blade-pitch command through the curves of three
// flight phases (normal, idle-up, autorotation), blended over two seconds when the phase changes; a direct engine
// command can bypass the throttle curves. Outputs are computed on every read. Owned by its model; compute thread.
class mixheli : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(mixheli, qzuniverse, "mixheli");

    static constexpr double kBlendRate = 0.5;  // per second: a full phase change takes two
    static constexpr double kCurveMode = -2.0; // an engine command at or below it selects the throttle curves
    static constexpr double kSwitchOn = 0.5;   // a switch input counts as on above it

    mixheli();
    ~mixheli() override = default;

    static qztype& GetType() { return qztype::Get<mixheli>(); }

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;

    // Piecewise-linear curve through (points[i], values[i]) over the shorter list: the end values outside it (the
    // first for x not a number), 0 for empty lists and between points that do not ascend.
    static double Curve(double x, const qzlist<double>& points, const qzlist<double>& values);

    double GetOutputThrottle() const; // −1..1
    double GetOutputPitch() const;    // not clamped

    double GetAutorotationBlend() const { return m_Autorotation; }

    double GetIdleUpBlend() const { return m_IdleUp; }

private:
    bool IsAutorotationOn() const;
    double GetCyclicShare() const;

    qzgetinput<double> m_InputPitch;
    qzgetinput<double> m_InputAutorotation;
    qzgetinput<double> m_InputFlightPhase;
    qzgetinput<double> m_InputCyclicPitch;
    qzgetinput<double> m_InputCyclicRoll;
    qzgetinput<double> m_InputEngine;
    qzlist<double> m_InputThrottleNormal;
    qzlist<double> m_OutputThrottleNormal;
    qzlist<double> m_InputThrottleIdleUp;
    qzlist<double> m_OutputThrottleIdleUp;
    qzlist<double> m_InputPitchNormal;
    qzlist<double> m_OutputPitchNormal;
    qzlist<double> m_InputPitchIdleUp;
    qzlist<double> m_OutputPitchIdleUp;
    qzlist<double> m_InputPitchAutorotation;
    qzlist<double> m_OutputPitchAutorotation;
    double m_MixCyclicThrottle = 0.0; // throttle per unit of |cyclic pitch| + |cyclic roll|
    // Continuous states. A load starts in autorotation, so throttle and pitch fade in to the selected phase.
    double m_Autorotation = 1.0; // autorotation blend a, 0..1
    double m_IdleUp = 0.0;       // idle-up blend b, 0..1
};
