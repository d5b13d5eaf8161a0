#pragma once
#include "physics/aero/airfoil.h"
#include "sim/editor/qzmodeleditor_partframe.h"

#include <cstdint>

class airfoil_library;
class qzguilistbox;
class qzguiplot;
class qzguiwhitebox;

// Registers the airfoil editor with the part tree's frame choice for the type name "airfoil".
void qzmodeleditor_RegisterAirfoilEditor();

// The editor of an airfoil section: a chooser of the library's presets, the 18 coefficients and three live curves
// of lift, drag and moment over ±25° angle of attack. Frames and curves work on a private airfoil; the component
// changes only in WriteValues, and only its coefficients (never its name). GetComponent is the model's airfoil, so
// that the part tree files and groups it as any other part. Render thread only.
class qzmodeleditor_partframe_airfoil : public qzmodeleditor_partframe
{
public:
    enum Curve : int32_t
    {
        kLift,
        kDrag,
        kMoment,
        kCurveCount
    };

    // The speed weight the curves are sampled with: attached flow wherever the angle allows it.
    static constexpr double kCurveSpeedWeight = 10.0;
    // Coefficients of a preset and of the edited section that differ by less count as equal.
    static constexpr double kPresetTolerance = 0.0001;

    qzmodeleditor_partframe_airfoil(const qzstring& name, const qzstring& typeText);
    ~qzmodeleditor_partframe_airfoil() override;

    // Event 36 from the revert button, the chooser, a property frame or a plot; null for a full refresh.
    void OnChange(qzguiobject* sender) override;
    void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry) override;
    void ReadValues() override;
    void WriteValues() override;

    bool HasOwnEditor() const override { return true; }

    // The presets offered; the process library unless a test sets another before SetPart. Not owned.
    void SetLibrary(const airfoil_library* library) { m_Library = library; }

    const airfoil_library* GetLibrary() const { return m_Library; }

    // The first preset whose 18 coefficients all lie within kPresetTolerance of the edited section's; −1 if none.
    int32_t FindMatchingPreset() const;

    // Lift, drag or moment coefficient of the edited section at the angle of attack (rad), as the curves draw it.
    float EvaluateCoefficient(Curve curve, float angle) const;

    const airfoil& GetEditedAirfoil() const { return m_Edited; }

    // The model's airfoil, or null when the component is none.
    airfoil* GetAirfoil() const { return m_Airfoil; }

    qzguilistbox* GetChooser() const { return m_Chooser; }

    qzguiplot* GetPlot(Curve curve) const { return m_Plots[curve]; }

    qzguiwhitebox* GetPlotBox() const { return m_Box; }

    // How often the change handler ran its body (events it ignored while busy are not counted).
    uint64_t GetChangeCount() const { return m_ChangeCount; }

private:
    // Frames into the edited section, clamped, frames again, then the chooser follows.
    void RefreshAll();
    // The chooser selects the matching preset or reads "custom".
    void ShowMatchingPreset();
    void FillChooser();
    bool AnyFrameEdited() const;

    airfoil m_Edited;             // the unsaved edits; frames and curves work on it
    airfoil* m_Airfoil = nullptr; // not owned: the model's
    const airfoil_library* m_Library = nullptr;
    qzguilistbox* m_Chooser = nullptr; // child of the chooser's property frame
    qzguiwhitebox* m_Box = nullptr;
    qzguiplot* m_Plots[kCurveCount] = {};
    uint64_t m_ChangeCount = 0;
    bool m_Busy = false;    // the handler runs: the events its own updates raise are ignored
    bool m_Touched = false; // the user changed the section since it was last read
};
