/*
 * Drives a mass edit through the model editor's windows, then checks it twice: in the text of the
 * written definitions and in how the aircraft glides. One harness supplies the model being edited;
 * a small save target hands the editor that model's own writers, and its hooks replace the lookup
 * of the aircraft and the message display. Two more harnesses fly the saved and the unedited
 * aircraft for comparison. Settings, hooks and the editor's window pointers are shared by the
 * whole program, so the test puts them back before it loads the saved result.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "flight/qzflight_harness.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_save.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_gui.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string kModifiedTrainerFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40";

// Each character from 128 up becomes a single '?', so the length is kept but two different names
// can come out equal; the names compared here are plain ASCII.
std::string ModifiedNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += text.GetData()[i] < 128 ? static_cast<char>(text.GetData()[i]) : '?';
    }
    return result;
}

qzstring ModifiedWide(const std::string& text)
{
    qzstring result;
    for (char c : text)
    {
        result.AppendChar8(c);
    }
    return result;
}

std::vector<std::string> ModifiedLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// "<[type][Member][value]>" → "Member".
std::string ModifiedMemberOf(const std::string& line)
{
    // In "<[string8][Name][Wing]>" the first "][" is at 9 and the second at 15, so four characters
    // from 11 on give "Name". A line with fewer than two separators gives an empty member.
    const size_t first = line.find("][");
    const size_t second = first == std::string::npos ? first : line.find("][", first + 2);
    return second == std::string::npos ? std::string() : line.substr(first + 2, second - first - 2);
}

// The members where two written definitions differ, each as "component name/member": the definitions are read
// in step, and a line "<[string8][Name][X]>" names the component the following lines belong to.
std::set<std::string> ModifiedDifferences(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::set<std::string> differences;
    std::string component;
    // Stops at the end of the shorter list, so lines missing from one side go unreported; the
    // caller compares the sizes first.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const std::string member = ModifiedMemberOf(a[i]);
        // Only a name line equal on both sides moves on to a new component. A changed name is
        // reported as "/Name" under the component before it.
        if (member == "Name" && a[i] == b[i])
        {
            const size_t open = a[i].rfind('[');
            component = a[i].substr(open + 1, a[i].rfind(']') - open - 1);
        }
        if (a[i] != b[i])
        {
            differences.insert(component + "/" + member);
        }
    }
    return differences;
}

// Pilot 0's aircraft for the save: the flown model's own writers; nothing to reset without the simulator.
class modifiedtrainertarget : public qzsim_modifiedmodeltarget
{
public:
    explicit modifiedtrainertarget(qzmodel& model)
        : m_Model(model)
    {
    }

    bool SaveDefinition(const qzstring& path) override
    {
        return m_Model.SaveDefinition(qzstring_path::ConstructFromString(path));
    }

    bool SaveInformation(const qzstring& path) override
    {
        return m_Model.SaveInformation(qzstring_path::ConstructFromString(path));
    }

    void SetModelConfig(const qzstring& name) override { qzsim::GetSettings().model_settings0.model_config = name; }

    qzstring GetModelName() override { return qzsim::GetSettings().model_settings0.model; }

    qzsim_scaling GetScaling() override { return {}; }

    void ResetModel() override {}

private:
    // Borrowed, so the model has to outlive this target.
    qzmodel& m_Model;
};

double ModifiedSpeed(const rigidbody& body)
{
    const qzvector3d& v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The mean airspeed over a glide at the definition's elevator trim, engine off, started at speed.
double ModifiedGlideSpeed(qzflight_harness& flight, double speed)
{
    flight.Place({0.0, 0.0, 80.0}, -0.05, speed, -0.12);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(4.0);
    const qzvector3d p0 = flight.Body().GetPosition();
    const double v0 = ModifiedSpeed(flight.Body());
    const double window = 8.0; // s, about one period of the slow pitch oscillation
    flight.Fly(window);
    const qzvector3d p1 = flight.Body().GetPosition();
    const double v1 = ModifiedSpeed(flight.Body());
    // An aircraft that reached the ground inside the window would spoil the mean. This is an
    // EXPECT because gtest's ASSERT needs a function returning void.
    EXPECT_GT(p1.z, 2.0);
    const double horizontal = std::hypot(p1.x - p0.x, p1.y - p0.y) / window;
    // The sink of the total energy: the slow pitch oscillation trades height for speed and back.
    const double sink = ((p0.z - p1.z) + (v0 * v0 - v1 * v1) / (2.0 * rigidbody::kGravity)) / window;
    return std::hypot(horizontal, sink);
}
} // namespace

// The editor opened on the flown trainer as the program opens it, the Summary's mass raised by half, Save As
// under a new name, and the saved configuration loaded over the model's geometry as the aircraft picker does.
TEST(qzmodeleditor_save, AHeavierSavedTrainerGlidesFasterByTheRootOfItsMass)
{
    qztest_logsandbox log;
    qztest_tempfolder folder("trainer40_modified");
    qztest_gui gui;
    // Puts the user folders inside the temporary folder, which is where the saved configuration is
    // looked for further down.
    qzsim::CreateUserFolders(ModifiedWide(folder.File("user")));
    // A copy, not a reference: the lines below and the save itself change the shared settings, and
    // this brings them back.
    const qzsettings_model settings = qzsim::GetSettings().model_settings0;
    qzsim::GetSettings().model_settings0.model = qzstring("trainer40");
    qzsim::GetSettings().model_settings0.model_config = qzstring("trainer40");

    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kModifiedTrainerFolder, "trainer40"));
    const double fuselageMass = flight.Body().GetMass();
    const std::string originalDefinition = folder.File("original.qzd");
    // Written before the edit and by the same writer as the reloaded definition, so the two files
    // can be compared line by line without differences of formatting.
    ASSERT_TRUE(flight.model.SaveDefinition(qzstring_path::ConstructFromChars(~0ull, originalDefinition.c_str())));

    modifiedtrainertarget aircraft(flight.model);
    std::vector<std::string> messages;
    qzmodeleditor_savehooks& hooks = qzmodeleditor_GetSaveHooks();
    // Both hooks capture locals by reference and must be cleared before those locals go.
    hooks.find_aircraft = [&aircraft]() -> qzsim_modifiedmodeltarget* { return &aircraft; };
    hooks.show_message = [&messages](const qzstring&, const qzstring& text)
    { messages.push_back(ModifiedNarrow(text)); };

    qzmodeleditor_CreateWindow(nullptr);
    flight.model.CaptureInitialStates();
    flight.model.BeginEdit();
    qzmodeleditor_OpenForModel(&flight.model);
    gui.Advance(0.1);
    ASSERT_TRUE(qzmodeleditor_Window->IsShown());
    qzmodeleditor_propertyframe_double* massFrame = nullptr;
    for (qzmodeleditor_partframe* part : qzmodeleditor_Window->GetPartFrames())
    {
        if (ModifiedNarrow(part->GetDisplayName()) != "Summary")
        {
            continue;
        }
        for (qzmodeleditor_propertyframe* property : part->GetPropertyFrames())
        {
            auto* value = dynamic_cast<qzmodeleditor_propertyframe_double*>(property);
            // The cast leaves out properties that are not doubles. There is no break, so if
            // several names contain "Mass" the last one wins.
            if (value != nullptr && ModifiedNarrow(value->GetDisplayName()).find("Mass") != std::string::npos)
            {
                massFrame = value;
            }
        }
    }
    ASSERT_NE(massFrame, nullptr);
    const double mass = massFrame->GetBox()->GetEditor()->GetValue();
    ASSERT_GT(mass, 0.0);
    // For a total of 2.5 this enters 3.75, and the fuselage alone has to gain the 1.25.
    massFrame->GetBox()->GetEditor()->SetValue(1.5 * mass);
    // Without the fonts the headless GUI lays buttons out a pixel high: the click event itself.
    qzmodeleditor_Window->GetSaveAsButton()->SendEvent(5, nullptr);
    gui.Advance(0.1);
    ASSERT_TRUE(qzmodeleditor_SaveDialog->IsShown());
    const std::string name = ModifiedNarrow(qzmodeleditor_SaveDialog->GetNameField()->GetText());
    EXPECT_EQ(name, "trainer40__000");
    qzguieditbox* configuration = qzmodeleditor_SaveDialog->GetConfigurationField();
    configuration->SetText(qzstring("Heavy trainer"));
    configuration->SendEvent(36, nullptr);
    qzmodeleditor_SaveDialog->SendEvent(46, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(qzmodeleditor_Window->IsShown());
    // The setting takes the dialog's name field, not the "Heavy trainer" text. This has to be
    // checked before the settings are restored below.
    EXPECT_EQ(ModifiedNarrow(qzsim::GetSettings().model_settings0.model_config), name);
    // From here on nothing shared may point at this test's aircraft, messages, model or windows,
    // which end with the test.
    hooks = {};
    qzmodeleditor_Model = nullptr;
    qzmodeleditor_Window = nullptr;
    qzmodeleditor_SaveDialog = nullptr;
    qzmodeleditor_ReplaceQuestion = nullptr;
    qzsim::GetSettings().model_settings0 = settings;

    qzflight_harness modified;
    const std::string saved = folder.File("user/aircraft_mod/trainer40/" + name + ".qzd");
    ASSERT_TRUE(modified.LoadFiles(kModifiedTrainerFolder + "/trainer40.qzb", saved));
    const std::string reloadedDefinition = folder.File("reloaded.qzd");
    // Writing the loaded model out again shows what the reader made of the saved file, so the
    // comparison covers saving and loading together.
    ASSERT_TRUE(modified.model.SaveDefinition(qzstring_path::ConstructFromChars(~0ull, reloadedDefinition.c_str())));
    // The fuselage takes the added half of the total mass.
    EXPECT_NEAR(modified.Body().GetMass(), fuselageMass + 0.5 * mass, 1e-9);
    const std::vector<std::string> before = ModifiedLines(originalDefinition);
    const std::vector<std::string> after = ModifiedLines(reloadedDefinition);
    ASSERT_EQ(before.size(), after.size());
    const std::set<std::string> differences = ModifiedDifferences(before, after);
    // The mass must differ, while R0 may differ but need not; a change in any other member or
    // component fails.
    EXPECT_TRUE(differences.count("Fuselage/Mass") == 1);
    for (const std::string& difference : differences)
    {
        EXPECT_TRUE(difference == "Fuselage/Mass" || difference == "Fuselage/R0") << difference;
    }

    // Equal lift coefficient carries 1.5 times the weight at √1.5 times the speed.
    qzflight_harness original;
    ASSERT_TRUE(original.Load(kModifiedTrainerFolder, "trainer40"));
    const double v = ModifiedGlideSpeed(original, 14.0);
    // Each glide starts at a speed scaled to its weight, 14 and about 17.15 m/s, so that both
    // begin equally close to trim and the pitch oscillation disturbs them alike.
    const double heavy = ModifiedGlideSpeed(modified, 14.0 * std::sqrt(1.5));
    std::printf("glide: %.3f m/s, 1.5 times the mass %.3f m/s\n", v, heavy);
    // √1.5 is about 1.225, so ratios from about 1.163 to 1.286 pass; an edit without effect on the
    // flight would give about 1 and fail.
    EXPECT_NEAR(heavy / v, std::sqrt(1.5), 0.05 * std::sqrt(1.5));
}
