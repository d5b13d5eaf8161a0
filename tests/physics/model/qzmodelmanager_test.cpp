/*
 * Loads whole models from definition files through the manager and checks names, refusals with
 * their log lines, scaling, surviving geometries, bounds, sounds and memory. Fake services take
 * the place of mesh and sound loading: they hand out fixed geometries and record the calls, and a
 * guard installs them for the length of a test. The definitions come from a temporary folder or
 * from the source tree and may name the test node and part, which are registered types. LoadModel
 * has to succeed before FinishLoading is called; node scale, collision records and the initial
 * state are checked after the second step.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/collision/collisionblade.h"
#include "physics/collision/collisionhull.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglscene_base.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A visual node whose GeometryList the loader fills, as the graphics library's nodes do.
class qzloadtest_node : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzloadtest_node, qzgraphics, "qzloadtest_node");

    qztype& GetObjectType() const override { return qztype::Get<qzloadtest_node>(); }

    // Adds to the caller's list without clearing it. The node's geometries sit in its own m_List
    // and not in a list of the base class, so this override is what makes them known.
    void CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const override
    {
        for (qzxglgeometry_base* geometry : m_List)
        {
            geometries.PushBack(geometry);
        }
    }

    // Multiplies instead of assigning, so a factor applied twice would show: 1.002 must leave
    // exactly 1.002.
    void ApplyScale(double sizeFactor, int32_t /*atLoad*/) override { m_Scale *= sizeFactor; }

    // The node refers to these geometries without deleting them; they are listed in the scene that
    // LoadGeometry fills.
    qzlist<qzxglgeometry_base*> m_List;
    double m_Scale = 1.0;
};

void qzloadtest_node::DeclareMembers(qztype& type)
{
    // The flag marks the member as one filled by geometry name, as in [GeometryList][body].
    type.AddMember(qzmember_Declare("GeometryList", &qzloadtest_node::m_List, qzmemberbase::kFlagGeometryList));
}

QZ_REGISTER_TYPE(qzloadtest_node);

// A component that records the scale it was given.
class qzloadtest_part : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qzloadtest_part, qzuniverse, "qzloadtest_part");

    // Keeps the two factors apart, so a test can tell which of them arrived. Both products start
    // at 1.0 and equal the factor itself after a single call.
    void ApplyScale(double lengthFactor, double massFactor) override
    {
        m_Length *= lengthFactor;
        m_Mass *= massFactor;
    }

    double m_Length = 1.0;
    double m_Mass = 1.0;
};

// The Name that the definitions give to this part comes from the inherited members, so there is
// nothing to add here.
void qzloadtest_part::DeclareMembers(qztype& /*type*/)
{
}

QZ_REGISTER_TYPE(qzloadtest_part);

namespace
{
// Geometry, merge, sharing and sounds as counted stand-ins. Geometries "body" (a 2 × 1 × 0.5 box of collision
// points), "float" and "spare".
struct fake_services : qzmodel_services
{
    // Ignores the path and adds the same three geometries for whatever file is asked for. The
    // return value is the number of objects reported; with empty set it is 0, which the loader
    // treats as a file without objects although the scene has been filled.
    int32_t LoadGeometry(const qzstring& /*path*/, const void* /*context*/, qzxglscene_base& scene) const override
    {
        ++geometryLoads;
        for (const char* name : {"body", "float", "spare"})
        {
            auto* geometry = qzmemory_Create<qzxglgeometry_base>();
            geometry->SetName(qzstring_u8::ConstructFromCString(name));
            // The first two points are opposite corners and fix the bounds; the third lies on
            // those bounds and completes the one triangle.
            geometry->mesh_collision.point_list.PushBack(qzvector3f{-1.0f, 0.0f, 0.0f});
            geometry->mesh_collision.point_list.PushBack(qzvector3f{1.0f, 1.0f, 0.5f});
            geometry->mesh_collision.point_list.PushBack(qzvector3f{0.0f, 0.0f, 0.5f});
            for (uint32_t i : {0u, 1u, 2u})
            {
                geometry->mesh_collision.face_indices_list.PushBack(i);
            }
            scene.geometries.PushBack(geometry);
        }
        return empty ? 0 : 3;
    }

    // Counts one patch for each geometry, so the single geometry of the test node makes one patch
    // and gives no cause for a merge.
    uint64_t CountPatches(const qzlist<qzxglgeometry_base*>& geometries) const override { return geometries.count; }

    // Records the request and declines it, leaving the geometries and the scene as they were.
    bool MergeNodeGeometries(qzlist<qzxglgeometry_base*>& /*geometries*/, qzxglscene_base& /*scene*/) const override
    {
        ++merges;
        return false;
    }

    void ShareMeshData(const qzlist<qzxglgeometry_base*>& geometries) const override
    {
        // Adds up geometries and not calls.
        shared += int(geometries.count);
    }

    // Returns an address inside tokens as the instance; it serves as a mark and is not
    // dereferenced here. The index is taken after the name has been added, so the first sound gets
    // tokens[1] and the second tokens[0].
    qzsoundinstance* LoadSound(const qzstring& name, const qzstring& /*soundFolder*/, const qzstring& /*modelFolder*/,
                               bool /*log*/) const override
    {
        sounds.emplace_back(name.begin(), name.end());
        return reinterpret_cast<qzsoundinstance*>(&tokens[sounds.size() % 2]);
    }

    // Turns the address back into its index, so that deleted records the order of release.
    void DeleteSound(qzsoundinstance* instance) const override
    {
        deleted.push_back(int(reinterpret_cast<char*>(instance) - tokens));
    }

    bool empty = false;
    // The service functions are const, so what they record has to be mutable.
    mutable int geometryLoads = 0;
    mutable int merges = 0;
    mutable int shared = 0;
    mutable std::vector<std::string> sounds;
    mutable std::vector<int> deleted;
    mutable char tokens[2] = {};
};

// Installs the services for one test.
struct services_guard
{
    // The services are handed over by address, so they are declared before the guard and outlive
    // it.
    explicit services_guard(const qzmodel_services* services) { qzmodel_services::Set(services); }

    // Sets null and not the services installed before, so after a nested guard the outer services
    // have to be installed again by hand.
    ~services_guard() { qzmodel_services::Set(nullptr); }
};

qzstring ManagerText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string NarrowManagerText(const qzstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string SourcePath(const std::string& relative)
{
    return std::string(QZ_SOURCE_DIR) + "/" + relative;
}

// The part uses no geometry, the swimmer names float and the node draws body, which leaves spare
// unused. The last two closing lines end the graphics section and the file element;
// RefusesMissingFilesAndSharedGeometries looks for them to insert another node.
const char kManagerDefinition[] = "<[file][][]\n<[section][dynamics][]\n"
                                  "<[qzloadtest_part][][qzloadtest_part]\n<[string8][Name][part]>\n>\n"
                                  "<[swimmer][][swimmer]\n<[string8][Name][floater]>\n<[string8][Geometry][float]>\n>\n"
                                  ">\n<[section][graphics][]\n"
                                  "<[qzloadtest_node][][qzloadtest_node]\n<[string8][Name][n1]>\n"
                                  "<[string8][GeometryList][body]>\n>\n"
                                  ">\n>\n";

// A model folder with the definition, an information file and a geometry file for the fake services.
struct model_files
{
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before a load reads them. Without information text there is no plane.qzc.
    explicit model_files(const std::string& definition = kManagerDefinition, const std::string& information = "")
    {
        std::ofstream(folder.File("plane.qzd")) << definition;
        // The content does not matter to the fake services, but the file has to exist, because the
        // loader refuses a required geometry whose file it cannot find.
        std::ofstream(folder.File("plane.qzb")) << "mesh";
        if (!information.empty())
        {
            std::ofstream(folder.File("plane.qzc")) << "<[file][][]\n<[modelinformation][][]\n"
                                                    << information << ">\n>\n";
        }
    }

    qzstring Geometry() const { return ManagerText(folder.File("plane.qzb")); }

    qzstring Definition() const { return ManagerText(folder.File("plane.qzd")); }

    qztest_tempfolder folder{"qzmodelmanager_test"};
};

// Loads as model 0 with a stall scale of 0.8, which ScalesAboveTheToleranceOnly reads back from
// the air data. With required set to false, a load that gets no geometry still succeeds.
bool LoadFiles(qzmodel& model, const model_files& files, double size = 1.0, double mass = 1.0, bool required = true,
               bool gliderSounds = false)
{
    return qzmodelmanager::LoadModel(model, 0, files.Geometry(), files.Definition(), nullptr, size, mass, 0.8, required,
                                     gliderSounds, ManagerText("sounds/"), true);
}
} // namespace

TEST(qzmodelmanager, NamesFoldersAndTheInformationPath)
{
    fake_services services;
    services_guard guard(&services);

    // The name is what remains between the folder and the last four characters, and the folder
    // keeps its closing slash of either kind. The path a.qz has just four characters, so its name
    // is empty.
    const struct
    {
        std::string geometry;
        std::string name;
        std::string folder;
    } cases[] = {
        {"aircraft/x/p.qzb", "p", "aircraft/x/"},
        {"a.qz", "", ""},
        {"c:\\models\\glider.qzb", "glider", "c:\\models\\"},
        {"plain.qzb", "plain", ""},
    };

    model_files files;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.geometry);
        qzmodel model;
        // Not required and missing: loading goes on without geometry.
        ASSERT_TRUE(qzmodelmanager::LoadModel(model, 3, ManagerText(c.geometry), files.Definition(), nullptr, 1.0, 1.0,
                                              1.0, false, false, ManagerText(""), false));
        EXPECT_EQ(NarrowManagerText(model.GetName()), c.name);
        EXPECT_EQ(NarrowManagerText(model.GetDirectory()), c.folder);
        EXPECT_EQ(model.GetModelID(), 3);
    }
    // None of the geometry paths above exists, and the loader finds that out without asking the
    // service.
    EXPECT_EQ(services.geometryLoads, 0);

    // m.qzd → m.qzc, read when present; a definition path of four characters or fewer → ".qzc".
    model_files withInformation(kManagerDefinition, "<[list_vector4_float64][ContactPoints][(1 2 3 0.5) ]>\n");
    qzmodel model;
    qztest_logcapture log;
    ASSERT_TRUE(LoadFiles(model, withInformation));
    EXPECT_TRUE(log.Contains("    loading configfile '" + withInformation.folder.File("plane.qzc") + "'\n"));
    EXPECT_TRUE(log.Contains("      contact points 1:  (1.000 2.000 3.000 r=0.500)\n")) << log.GetText();
    EXPECT_TRUE(log.Contains("    model: (name='plane') (directory='" + withInformation.folder.File("") + "')\n"));
    qzmodel shortPath;
    // The geometry file is present here, so the refusal is due to the definition path.
    EXPECT_FALSE(qzmodelmanager::LoadModel(shortPath, 0, files.Geometry(), ManagerText("a.qz"), nullptr, 1.0, 1.0, 1.0,
                                           true, false, ManagerText(""), false));
}

TEST(qzmodelmanager, RefusesMissingFilesAndSharedGeometries)
{
    fake_services services;
    services_guard guard(&services);
    model_files files;
    {
        qzmodel model;
        qztest_logcapture log;
        EXPECT_FALSE(qzmodelmanager::LoadModel(model, 0, ManagerText(""), files.Definition(), nullptr, 1, 1, 1, true,
                                               false, ManagerText(""), false));
        EXPECT_EQ(log.GetText(), ""); // an empty geometry path says nothing
    }
    {
        qzmodel model;
        qztest_logcapture log;
        EXPECT_FALSE(qzmodelmanager::LoadModel(model, 0, files.Geometry(), ManagerText(files.folder.File("none.qzd")),
                                               nullptr, 1, 1, 1, true, false, ManagerText(""), false));
        EXPECT_TRUE(
            log.Contains("qzd file '" + files.folder.File("none.qzd") + "' not found. unable to load model.\n"));
    }
    {
        // The file exists but has no content, so this refusal does not come from the check for a
        // file that is not there.
        std::ofstream(files.folder.File("empty.qzd")).flush();
        qzmodel model;
        EXPECT_FALSE(qzmodelmanager::LoadModel(model, 0, files.Geometry(), ManagerText(files.folder.File("empty.qzd")),
                                               nullptr, 1, 1, 1, true, false, ManagerText(""), false));
    }
    {
        qzmodel model;
        qztest_logcapture log;
        const qzstring missing = ManagerText(files.folder.File("none.qzb"));
        EXPECT_FALSE(qzmodelmanager::LoadModel(model, 0, missing, files.Definition(), nullptr, 1, 1, 1, true, false,
                                               ManagerText(""), false));
        EXPECT_TRUE(log.Contains("geometry '" + files.folder.File("none.qzb") +
                                 "' does not exist or does not contain any objects\n"));
    }
    {
        fake_services empty;
        // The geometry file exists this time and the service reports 0 objects, so the message
        // differs from the one for a file that is not there.
        empty.empty = true;
        services_guard emptyGuard(&empty);
        qzmodel model;
        qztest_logcapture log;
        EXPECT_FALSE(LoadFiles(model, files));
        EXPECT_TRUE(log.Contains("geometry '" + files.folder.File("plane.qzb") + "' does not contain any objects\n"));
    }
    {
        // Headless (no services): no geometry, so a required one fails, an optional one does not.
        qzmodel_services::Set(nullptr);
        qzmodel required;
        EXPECT_FALSE(LoadFiles(required, files));
        qzmodel optional;
        EXPECT_TRUE(LoadFiles(optional, files, 1.0, 1.0, false));
        // Installs the outer services again, since the next case needs geometries in order to find
        // one that is used more than once.
        qzmodel_services::Set(&services);
    }
    {
        // Two nodes naming "body", one naming it twice: one error line with the count, and the load fails instead
        // of ending the program.
        std::string definition = kManagerDefinition;
        const std::string node = "<[qzloadtest_node][][qzloadtest_node]\n<[string8][Name][n2]>\n"
                                 "<[string8][GeometryList][body body]>\n>\n";
        // The search from the end finds the closing lines of the graphics section and the file
        // element, so the new node lands inside the section, after n1.
        definition.insert(definition.rfind(">\n>\n"), node);
        model_files shared(definition);
        qzmodel model;
        qztest_logcapture log;
        EXPECT_FALSE(LoadFiles(model, shared));
        // One use by n1 and two by n2 make the 3. All of them have to be gathered in a single
        // line.
        EXPECT_EQ(log.Count("geometry 'body' is used multiple times (3) in qzgraphics objects.\n"), 1) << log.GetText();
    }
}

TEST(qzmodelmanager, ScalesAboveTheToleranceOnly)
{
    fake_services services;
    services_guard guard(&services);
    model_files files(kManagerDefinition, "<[list_vector4_float64][ContactPoints][(1 2 3 0.5) ]>\n");

    // A size of 1.0005 is treated as 1 and a size of 1.002 is applied, so the tolerance lies
    // between a difference of 0.0005 and one of 0.002.
    const struct
    {
        double size;
        double mass;
        double length;  // of the part after loading
        double contact; // x of the contact point
        double node;    // the visual node's scale after FinishLoading
    } cases[] = {
        {1.0005, 1.0, 1.0, 1.0, 1.0},
        {1.002, 1.0, 1.002, 1.002, 1.002},
        {1.0, 2.0, 1.0, 1.0, 1.0}, // the mass scale alone scales components, but the size factor is 1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        qzmodel model;
        ASSERT_TRUE(LoadFiles(model, files, c.size, c.mass));
        // The part stands first in the definition, ahead of the swimmer, which is what makes index
        // 0 and the static cast right. Changing the order there would break both.
        auto* part = static_cast<qzloadtest_part*>(model.GetComponents()[0]);
        EXPECT_DOUBLE_EQ(part->m_Length, c.length);
        EXPECT_DOUBLE_EQ(part->m_Mass, c.mass);
        EXPECT_DOUBLE_EQ(model.GetInformation().m_ContactPoints[0].x, c.contact);
        // The model reports the size that was asked for even when it is too close to 1 to be
        // applied: 1.0005 is kept here while the part's length stays at 1.0.
        EXPECT_EQ(model.GetSizeScale(), c.size);
        EXPECT_EQ(model.GetAirData()->GetStallingFactor(), 0.8);
        // Components and contact points have their scale before this call; the visual node is
        // checked after it.
        model.FinishLoading(false);
        EXPECT_DOUBLE_EQ(static_cast<qzloadtest_node*>(model.GetVisualNodes()[0])->m_Scale, c.node);
    }
}

TEST(qzmodelmanager, UnusedGeometriesGoButTheSwimmersStays)
{
    fake_services services;
    services_guard guard(&services);
    model_files files;
    qzmodel model;
    ASSERT_TRUE(LoadFiles(model, files));
    std::vector<std::string> names;
    for (const qzxglgeometry_base* geometry : model.GetGeometry().geometries)
    {
        names.emplace_back(geometry->GetName().GetData(), geometry->GetName().GetLength());
    }
    // Sorting keeps the check independent of the order in which the loader leaves the geometries.
    std::sort(names.begin(), names.end());
    // The name spare is gone, because neither the node nor the swimmer refers to it.
    EXPECT_EQ(names, (std::vector<std::string>{"body", "float"}));
    // Bounds of the node's geometry: the box (-1, 0, 0)…(1, 1, 0.5).
    EXPECT_EQ(model.GetBoundingCentre().x, 0.0);
    EXPECT_EQ(model.GetBoundingCentre().y, 0.5);
    // Half the diagonal of a box with sides 2, 1 and 0.5, which is the square root of 5.25 divided
    // by 2, about 1.146.
    EXPECT_DOUBLE_EQ(model.GetBoundingRadius(), std::sqrt(4.0 + 1.0 + 0.25) / 2.0);
    // The side of the box along y; the sides along x and z would give 2 and 0.5.
    EXPECT_EQ(model.GetHeight(), 1.0);
    ASSERT_EQ(model.GetCornerCount(), 8u);
    EXPECT_EQ(model.GetCorner(0).x, -1.0);
    EXPECT_EQ(model.GetCorner(7).z, 0.5);
    // No telemetry component: null references everywhere; message ids of model 0.
    EXPECT_EQ(model.GetTelemetry(), nullptr);
    for (qzuniverse* component : model.GetComponents())
    {
        EXPECT_EQ(component->GetTelemetry(), nullptr);
        EXPECT_EQ(component->GetAirData(), model.GetAirData());
    }
    EXPECT_EQ(model.GetMessageID(ManagerText("Anything")), (1 << 16) | 1024);
    model.FinishLoading(true);
    EXPECT_EQ(services.merges, 0); // one geometry of one patch is not merged
    EXPECT_EQ(services.shared, 0); // the node keeps its list in GeometryList, not in the base list
    EXPECT_NE(model.GetInitialState(), nullptr);
}

// A hull or blade shaped by a geometry no node draws keeps it: the loader builds their records from it afterwards.
TEST(qzmodelmanager, GeometriesOfCollisionHullsAndBladesStay)
{
    fake_services services;
    services_guard guard(&services);
    // All three geometries are in use: body by the node, spare by the hull and float by the blade.
    // The Body entries mean the rigidbody component named body and not the geometry of the same
    // name.
    const std::string definition =
        "<[file][][]\n<[section][dynamics][]\n"
        "<[rigidbody][][rigidbody]\n<[string8][Name][body]>\n<[float64][Mass][1]>\n>\n"
        "<[collisionhull][][collisionhull]\n<[string8][Name][hull]>\n<[string8][Body][body]>\n"
        "<[string8][Geometry][spare]>\n>\n"
        "<[collisionblade][][collisionblade]\n<[string8][Name][blade]>\n<[string8][Body][body]>\n"
        "<[string8][Geometry][float]>\n>\n"
        ">\n<[section][graphics][]\n"
        "<[qzloadtest_node][][qzloadtest_node]\n<[string8][Name][n1]>\n<[string8][GeometryList][body]>\n>\n"
        ">\n>\n";
    model_files files(definition);
    qzmodel model;
    ASSERT_TRUE(LoadFiles(model, files));
    std::vector<std::string> names;
    for (const qzxglgeometry_base* geometry : model.GetGeometry().geometries)
    {
        names.emplace_back(geometry->GetName().GetData(), geometry->GetName().GetLength());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"body", "float", "spare"}));
    model.FinishLoading(false);
    auto* hull = qzuniverse_As<collisionhull>(model.FindComponent(ManagerText("hull")));
    auto* blade = qzuniverse_As<collisionblade>(model.FindComponent(ManagerText("blade")));
    // Both pointers are dereferenced below, so a failed lookup has to end the test here.
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(blade, nullptr);
    EXPECT_NE(hull->GetMeshRecord(), nullptr);
    EXPECT_NE(blade->GetMeshRecord(), nullptr);
}

TEST(qzmodelmanager, GliderSoundsOnlyForGlidersAndOnlyWhenAsked)
{
    fake_services services;
    services_guard guard(&services);

    // An information record starts out as an airplane, so the glider rows switch that off as well
    // as setting Glider. The second row has a glider without the request and the third the request
    // without a glider; neither loads a sound.
    const struct
    {
        const char* information;
        bool asked;
        size_t sounds;
    } cases[] = {
        {"<[bool][Glider][true]>\n<[bool][Airplane][false]>\n", true, 2},
        {"<[bool][Glider][true]>\n<[bool][Airplane][false]>\n", false, 0},
        {"<[bool][Airplane][true]>\n", true, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.information);
        // The same services serve all rows, so their records are emptied before each load.
        services.sounds.clear();
        services.deleted.clear();
        model_files files(kManagerDefinition, c.information);
        {
            // The model lives in an inner block, so it is gone and has released its sounds before
            // the check that follows.
            qzmodel model;
            ASSERT_TRUE(LoadFiles(model, files, 1.0, 1.0, true, c.asked));
            ASSERT_EQ(services.sounds.size(), c.sounds);
            if (c.sounds == 2)
            {
                EXPECT_EQ(services.sounds[0], "glider.wav");
                EXPECT_EQ(services.sounds[1], "glider2.wav");
                EXPECT_NE(model.GetGliderSound(0), nullptr);
            }
        }
        // The model's Clear gives them back, the second first.
        EXPECT_EQ(services.deleted, c.sounds == 2 ? (std::vector<int>{0, 1}) : std::vector<int>{});
    }
}

TEST(qzmodelmanager, TestModelLoadsWithItsCountsAndClearsWithoutLeftovers)
{
    fake_services services;
    services_guard guard(&services);
    // Static, so that it outlives the models built with it.
    static const qzmodel_bodycomposites composites;
    qzmodel_composites::Set(&composites);
    int64_t before = 0;
    // The first round fills what lives for the whole program (registries made on first use); the second must give
    // back every block it takes.
    for (int round = 0; round < 2; ++round)
    {
        // Taken anew in each round, after the previous model and log are gone. The final check
        // therefore compares with the state at the start of the second round.
        before = qzmemory_GetLiveBlocks();
        qzmodel model;
        qztest_logcapture log;
        // The definition path also serves as the geometry path: a required geometry needs a file
        // that exists, and the fake services do not look at its content.
        ASSERT_TRUE(qzmodelmanager::LoadModel(model, 0,
                                              ManagerText(SourcePath("tests/data/models/loadtest/loadtest.qzd")),
                                              ManagerText(SourcePath("tests/data/models/loadtest/loadtest.qzd")),
                                              nullptr, 1.0, 1.0, 1.0, true, false, ManagerText(""), true));
        EXPECT_TRUE(log.Contains("(id=0) (4 dynamics) (1 graphics) (0 sound)")) << log.GetText();
        EXPECT_TRUE(log.Contains("      contact points 2:")) << log.GetText();
        model.FinishLoading(true);
        // The rigid joint made one body system of the two bodies.
        EXPECT_EQ(model.GetMergedBodies().count, 2u);
        model.Reset({0.0, 0.0, 1.0}, qzmatrix3d());
        // The destructor still runs on this emptied model at the end of the round, so clearing
        // must leave nothing behind that would be released a second time.
        model.Clear();
        EXPECT_EQ(model.GetComponents().count, 0u);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
    qzmodel_composites::Set(nullptr);
}

TEST(qzmodelmanager, MutatedDefinitionsWarnOrFailButNeverCrashOrLeak)
{
    fake_services services;
    services_guard guard(&services);
    static const qzmodel_bodycomposites composites;
    qzmodel_composites::Set(&composites);
    const std::vector<uint8_t> original =
        qztest_tempfolder::Read(SourcePath("tests/data/models/loadtest/loadtest.qzd"));
    ASSERT_FALSE(original.empty());
    model_files files;
    const std::string path = files.folder.File("mutant.qzd");
    {
        // Once whole first, so that what lives for the whole program exists before counting.
        qztest_tempfolder::Write(path, original);
        qzmodel model;
        ASSERT_TRUE(qzmodelmanager::LoadModel(model, 0, files.Geometry(), ManagerText(path), nullptr, 1.0, 1.0, 1.0,
                                              true, false, ManagerText(""), false));
        model.FinishLoading(false);
    }
    const int64_t before = qzmemory_GetLiveBlocks();
    // The fixed seed makes each run draw the same numbers, so a failing mutant can be produced
    // again.
    std::mt19937 random(59);
    const char alphabet[] = "<>[]\n 0123456789.-abz";
    int loaded = 0;
    for (int round = 0; round < 60; ++round)
    {
        std::vector<uint8_t> bytes = original;
        // The remainder gives each of the three kinds of damage 20 of the 60 rounds.
        switch (round % 3)
        {
        case 0: // a few bytes replaced by structure characters and digits
            for (int k = 0; k < 6; ++k)
            {
                // The size of the array includes the terminating null; subtracting 1 keeps that
                // out of the draw, so the index runs from 0 to 20.
                bytes[random() % bytes.size()] = uint8_t(alphabet[random() % (sizeof(alphabet) - 1)]);
            }
            break;
        case 1: // cut short
            // The new length runs from 0 to one less than the original, so an empty file is among
            // the possible results.
            bytes.resize(random() % bytes.size());
            break;
        default: // a slice repeated somewhere else
        {
            const size_t from = random() % bytes.size();
            // Keeps the slice inside the data: if it starts 10 bytes before the end, at most 10
            // bytes are copied.
            const size_t length = std::min<size_t>(random() % 200, bytes.size() - from);
            // Copied out first, because a vector may not insert a range of its own elements: the
            // insertion can move the storage and leave the source iterators invalid.
            const std::vector<uint8_t> slice(bytes.begin() + long(from), bytes.begin() + long(from + length));
            bytes.insert(bytes.begin() + long(random() % bytes.size()), slice.begin(), slice.end());
        }
        }
        qztest_tempfolder::Write(path, bytes);
        // A new model in each round is destroyed whether or not the load succeeds, so the final
        // block count also covers models that were loaded only in part.
        qzmodel model;
        if (qzmodelmanager::LoadModel(model, 0, files.Geometry(), ManagerText(path), nullptr, 1.0, 1.0, 1.0, true,
                                      false, ManagerText(""), false))
        {
            model.FinishLoading(false);
            ++loaded;
        }
    }
    // If all mutants were refused, FinishLoading would not have run on any of them, and the test
    // would say nothing about that step.
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), before);
    qzmodel_composites::Set(nullptr);
}
