#pragma once
#include "core/memory/qzlist.h"
#include "sim/editor/qzmodeleditor_partframe.h"

#include <cstdint>
#include <vector>

class qzguibutton;
class qzguipivotplot;
class qzguitext;
class qzguiwhitebox;
class qzmodeleditor_propertyframe;
class qzmodeleditor_propertyframe_double;

// The top a value rounds up to (1, 1.5, 2, 4, 5 or 10 times its power of ten), then the tick values below it as
// multiples of the top. An empty list for a value that is not above 0 or not finite.
std::vector<float> qzmodeleditor_NiceScale(float value);

// Registers the four curve editors with the part tree's frame choice by component type name.
void qzmodeleditor_RegisterCurveEditors();

// A cubic servo ("servoclassic"): output over input through Min, Max, Expo and Offset, which the hidden P0 to P3
// frames turn into the component's coefficients. The plot's three pivots move Min, Offset and Max.
class qzmodeleditor_partframe_servoclassic : public qzmodeleditor_partframe
{
public:
    qzmodeleditor_partframe_servoclassic(const qzstring& name, const qzstring& typeText);

    float EvaluateCurve(float x) override;

    void OnChange(qzguiobject* sender) override;
    void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry) override;
    void ReadValues() override;
    void WriteValues() override;

    bool HasOwnEditor() const override { return true; }

    // Shape values into coefficients and back; both update the frames and the pivots.
    void DeriveCoefficients();
    void DeriveShape();

    float GetCoefficient(int index) const { return m_P[index]; }

    float GetMin() const { return m_Min; }

    float GetMax() const { return m_Max; }

    float GetExpo() const { return m_Expo; }

    float GetOffset() const { return m_Offset; }

    // Min, Max, Expo, Offset, as the shape texts are ordered.
    qzmodeleditor_propertyframe_double* GetShapeFrame(int index) const { return m_ShapeFrames[index]; }

    qzguipivotplot* GetPlot() const { return m_Plot; }

    qzguibutton* GetResetButton() const { return m_Reset; }

private:
    void PlacePivots();
    void ShowShape();

    qzguibutton* m_Reset = nullptr;
    qzguiwhitebox* m_Box = nullptr;
    qzguipivotplot* m_Plot = nullptr;
    qzmodeleditor_propertyframe_double* m_ShapeFrames[4] = {};
    float m_P[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float m_Min = -1.0f;
    float m_Max = 1.0f;
    float m_Expo = 0.0f;
    float m_Offset = 0.0f;
    bool m_Setting = false; // the editor itself sets frames
    bool m_Touched = false; // the user changed the curve since the last read
};

// A piecewise-linear servo ("servolinear") of up to 16 points.
class qzmodeleditor_partframe_servolinear : public qzmodeleditor_partframe
{
public:
    static constexpr int32_t kMaxPoints = 16;

    qzmodeleditor_partframe_servolinear(const qzstring& name, const qzstring& typeText);

    void OnChange(qzguiobject* sender) override;
    void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry) override;
    void ReadValues() override;
    void WriteValues() override;

    bool HasOwnEditor() const override { return true; }

    qzguipivotplot* GetPlot() const { return m_Plot; }

    qzguibutton* GetResetButton() const { return m_Reset; }

    // More points than the plot holds: shown, never written.
    bool IsReadOnly() const { return m_ReadOnly; }

private:
    void LoadPoints();

    qzguibutton* m_Reset = nullptr;
    qzguiwhitebox* m_Box = nullptr;
    qzguipivotplot* m_Plot = nullptr;
    bool m_Touched = false;
    bool m_ReadOnly = false;
};

// The helicopter mixer ("mixheli"): five throttle and pitch curves of up to 8 points in a two-column table.
class qzmodeleditor_partframe_mixheli : public qzmodeleditor_partframe
{
public:
    static constexpr int32_t kCurveCount = 5;
    static constexpr int32_t kMaxPoints = 8;

    qzmodeleditor_partframe_mixheli(const qzstring& name, const qzstring& typeText);

    void OnChange(qzguiobject* sender) override;
    void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry) override;
    void ReadValues() override;
    void WriteValues() override;

    bool HasOwnEditor() const override { return true; }

    qzguipivotplot* GetPlot(int curve) const { return m_Plots[curve]; }

    qzguibutton* GetResetButton(int curve) const { return m_Resets[curve]; }

private:
    void LoadCurves();

    qzguipivotplot* m_Plots[kCurveCount] = {};
    qzguibutton* m_Resets[kCurveCount] = {};
    bool m_Touched[kCurveCount] = {};
    bool m_ReadOnly[kCurveCount] = {};
};

// The engine's power over rotation speed ("enginebasic"), up to 16 points, its largest power coupled to the
// PowerMax frame. Both plot axes run from 0 to the axis tops.
class qzmodeleditor_partframe_enginebasic : public qzmodeleditor_partframe
{
public:
    static constexpr int32_t kMaxPoints = 16;
    static constexpr double kSpeedLimit = 50000.0; // rad/s: faster points do not widen the axes

    qzmodeleditor_partframe_enginebasic(const qzstring& name, const qzstring& typeText);

    void OnChange(qzguiobject* sender) override;
    void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry) override;
    void ReadValues() override;
    void WriteValues() override;

    bool HasOwnEditor() const override { return true; }

    qzguipivotplot* GetPlot() const { return m_Plot; }

    float GetSpeedTop() const { return m_SpeedTop; }

    float GetPowerTop() const { return m_PowerTop; }

    float GetLastPowerMax() const { return m_LastPowerMax; }

    qzguitext* GetSpeedLabel() const { return m_SpeedLabel; }

    qzguitext* GetPowerLabel() const { return m_PowerLabel; }

    qzmodeleditor_propertyframe_double* GetPowerMaxFrame() const { return m_PowerMaxFrame; }

private:
    void LoadCurve();
    void PowerMaxChanged();

    qzguiwhitebox* m_Box = nullptr;
    qzguipivotplot* m_Plot = nullptr;
    qzguitext* m_SpeedLabel = nullptr;
    qzguitext* m_PowerLabel = nullptr;
    qzmodeleditor_propertyframe_double* m_PowerMaxFrame = nullptr;
    float m_SpeedTop = 0.0f;
    float m_PowerTop = 0.0f;
    float m_LastPowerMax = 0.0f;
    bool m_Touched = false;
    bool m_ReadOnly = false;
    bool m_Setting = false;
    // Points beyond the speed top, which the plot would clamp on the first drag: written back as they were.
    qzlist<double> m_FarSpeeds;
    qzlist<double> m_FarPowers;
};
