/*
 * Holds a table of the class names a model definition may use and checks the registered types
 * against it in both directions. Some tests write a small definition file, read it through the
 * model and look at the objects made and at the log. Others walk the type tree below the section
 * roots qzuniverse and qzsound, or call the create tables directly. The table is the shared
 * reference, so a class that is added, renamed or moved to another section fails a check until its
 * line is changed.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/aeropropeller.h"
#include "physics/aero/aerowing.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/bladeforce.h"
#include "physics/aero/paddleforce.h"
#include "physics/aero/propeller.h"
#include "physics/aero/qzaerotypes.h"
#include "physics/model/overview.h"
#include "physics/model/overview_helicopter.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/qzpowertraintypes.h"
#include "physics/signal/flight_controller_airliner.h"
#include "physics/signal/plugable.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The vocabulary of model definitions, linked as the program links it: every class name a definition block may
// give, with the section that creates it. A class that lands turns its line from pending to built, which puts it
// under every check below; a pending name that creates something fails them, so the table keeps up with the code.
namespace
{
// Says where a name must be created. The tests turn it into the section to write, the family to
// search or, for none, the demand that both sections refuse the name.
enum class section
{
    dynamics, // created under qzuniverse
    sound,    // created under qzsound
    none,     // a registered root of its own, which no section creates
};

// A pending name has to be refused in both sections and be absent from its family; a built one
// with a section must make one object there.
enum class build_state
{
    built,
    pending,
};

// One line of the table. A name gets a single line even when two registered classes share it, as
// with overview, because FindEntry stops at the first match and the counts are kept per name.
struct entry
{
    std::string_view name;
    section where;
    build_state now;
    std::string_view makes = {}; // the class the name makes under its current name; empty: the name itself
};

constexpr section kDynamics = section::dynamics;
constexpr section kSound = section::sound;
constexpr section kNone = section::none;
constexpr build_state kBuilt = build_state::built;
constexpr build_state kPending = build_state::pending;

// clang-format off
constexpr entry kTable[] = {
    // Signal blocks
    {"constant",                   kDynamics, kBuilt},
    {"sum",                        kDynamics, kBuilt},
    {"product",                    kDynamics, kBuilt},
    {"clamp",                      kDynamics, kBuilt},
    {"output",                     kDynamics, kBuilt},
    {"output_vec3",                kDynamics, kBuilt},
    {"integrator",                 kDynamics, kBuilt},
    {"probe",                      kDynamics, kBuilt},
    {"control_input",              kDynamics, kBuilt},
    // Air-data instruments and sensors
    {"altimeter",                  kDynamics, kBuilt},
    {"vertical_speed_indicator",   kDynamics, kBuilt},
    {"netto_variometer",           kDynamics, kBuilt},
    {"airspeed_indicator",         kDynamics, kBuilt},
    {"pitot_tube",                 kDynamics, kBuilt},
    {"temperature_sensor",         kDynamics, kBuilt},
    // Attitude, inertial and magnetic instruments
    {"heading_indicator",          kDynamics, kBuilt},
    {"attitude_indicator",         kDynamics, kBuilt},
    {"turn_coordinator",           kDynamics, kBuilt},
    {"accelerometer",              kDynamics, kBuilt},
    {"balance_indicator",          kDynamics, kBuilt},
    {"magnetic_compass",           kDynamics, kBuilt},
    // Copilot
    {"copilot",                    kDynamics, kBuilt},
    // Receiver, controllers and framework records
    {"plugable",                   kNone,     kBuilt}, // the channel outputs' value type
    {"receiver",                   kDynamics, kBuilt},
    {"multicopter",                kDynamics, kBuilt},
    {"mixbutterfly",               kDynamics, kBuilt},
    {"mixvtail",                   kDynamics, kBuilt},
    {"receiveroutput",             kDynamics, kBuilt},
    {"gyrolinear",                 kDynamics, kBuilt},
    {"flybarless",                 kDynamics, kBuilt},
    {"enginecontroller",           kDynamics, kBuilt},
    {"mixheli",                    kDynamics, kBuilt},
    {"autopilot",                  kDynamics, kBuilt},
    {"servoclassic",               kDynamics, kBuilt},
    {"servolinear",                kDynamics, kBuilt},
    {"mixlinear",                  kDynamics, kBuilt},
    {"flight_controller",          kDynamics, kBuilt},
    {"flight_controller_a320",     kDynamics, kBuilt},
    {"flight_controller_airliner", kDynamics, kBuilt, "flight_controller_a320"}, // the class's first name
    {"telemetry",                  kDynamics, kBuilt},
    {"camera",                     kDynamics, kBuilt},
    {"camera_head",                kDynamics, kBuilt},
    {"freeconnect",                kDynamics, kBuilt},
    {"overview",                   kDynamics, kBuilt}, // two classes: the airplane record, then the helicopter's
    {"qzuniverse",                 kDynamics, kBuilt},
    // Aerodynamics and power train
    {"airfoil",                    kDynamics, kBuilt},
    {"aerodrag",                   kDynamics, kBuilt},
    {"airbrake",                   kDynamics, kBuilt},
    {"wing",                       kDynamics, kBuilt},
    {"aerowing",                   kDynamics, kBuilt},
    {"aerofuselage",               kDynamics, kBuilt},
    {"aeropropeller",              kDynamics, kBuilt},
    {"propeller",                  kDynamics, kBuilt},
    {"bladeforce",                 kDynamics, kBuilt},
    {"paddleforce",                kDynamics, kBuilt},
    {"sail",                       kDynamics, kBuilt},
    {"bodyaerodynamics",           kDynamics, kBuilt},
    {"yawstring",                  kDynamics, kBuilt},
    {"rotorhead",                  kDynamics, kBuilt},
    {"battery",                    kDynamics, kBuilt},
    {"engineelectric",             kDynamics, kBuilt},
    {"fueltank",                   kDynamics, kBuilt},
    {"enginebasic",                kDynamics, kBuilt},
    {"driveshaft",                 kDynamics, kBuilt},
    {"gear",                       kDynamics, kBuilt},
    {"gear2",                      kDynamics, kBuilt},
    {"turbine",                    kDynamics, kBuilt},
    {"jet_engine",                 kDynamics, kBuilt},
    {"rocketengine",               kDynamics, kBuilt},
    {"engineturbine",              kDynamics, kBuilt},
    {"engine",                     kDynamics, kBuilt},
    {"governor",                   kDynamics, kBuilt},
    {"turbofan",                   kDynamics, kBuilt},
    {"turboshaft",                 kDynamics, kBuilt},
    {"turbojet",                   kDynamics, kBuilt},
    {"smoke",                      kDynamics, kBuilt},
    // Bodies, joints and collision
    {"collisionhull",              kDynamics, kBuilt},
    {"collisionblade",             kDynamics, kBuilt},
    {"collisionsphere",            kDynamics, kBuilt},
    {"collisioncapsule",           kDynamics, kBuilt},
    {"popdetector",                kDynamics, kBuilt},
    {"swimmer",                    kDynamics, kBuilt},
    {"waterrudder",                kDynamics, kBuilt},
    {"jointlinear",                kDynamics, kBuilt},
    {"hydraulic_cylinder",         kDynamics, kBuilt},
    {"oleo_pneumatic_damper",      kDynamics, kBuilt},
    {"jointrope",                  kDynamics, kBuilt},
    {"jointtorque",                kDynamics, kBuilt},
    {"spinningbody",               kDynamics, kBuilt},
    {"jointmulti",                 kDynamics, kBuilt},
    {"rigidbody",                  kDynamics, kBuilt},
    {"pointmass",                  kDynamics, kBuilt},
    {"fixedbody",                  kDynamics, kBuilt},
    {"bodysystem",                 kDynamics, kBuilt},
    {"force",                      kDynamics, kBuilt},
    {"buoyancy",                   kDynamics, kBuilt},
    {"hook",                       kDynamics, kBuilt},
    {"rope",                       kDynamics, kBuilt},
    {"wheelhull",                  kDynamics, kBuilt},
    {"drogue",                     kDynamics, kBuilt},
    {"ribbon",                     kDynamics, kBuilt},
    {"cloth",                      kDynamics, kBuilt},
    {"windmill",                   kDynamics, kBuilt},
    {"windmill_adaptive",          kDynamics, kBuilt},
    {"jointhand",                  kDynamics, kBuilt},
    // Scenery and environment
    {"aircraft",                   kNone,     kBuilt}, // the model's own air-data object, made by the model only
    {"thermal",                    kDynamics, kBuilt},
    // Sound objects
    {"qzsound",                    kSound,    kBuilt},
    {"soundengine",                kSound,    kBuilt},
    {"soundlinear",                kSound,    kBuilt},
    {"soundvario",                 kSound,    kBuilt},
    {"soundonce",                  kSound,    kBuilt},
    {"soundinput",                 kSound,    kBuilt},
    {"soundmapping",               kSound,    kBuilt},
    {"soundmultiply",              kSound,    kBuilt},
    {"soundloop",                  kSound,    kBuilt},
    {"soundsingle",                kSound,    kBuilt},
};

// clang-format on

const entry* FindEntry(std::string_view name)
{
    // The pointer returned stays valid because the table is static. An unknown name gives null,
    // which the callers assert against before reading the entry.
    for (const entry& e : kTable)
    {
        if (e.name == name)
        {
            return &e;
        }
    }
    return nullptr;
}

std::string TypeName(const qztype& type)
{
    return std::string(type.GetName().GetText(), type.GetName().GetLength());
}

std::string ObjectNameUtf8(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}

// The name with its last letter's case turned.
std::string CaseTurned(std::string_view name)
{
    // Goes back from the end to the last letter, past digits: gear becomes geaR, and gear2 becomes
    // geaR2. A name without a letter comes back unchanged.
    std::string turned(name);
    for (size_t i = turned.size(); i-- > 0;)
    {
        // std::isalpha is undefined for a negative char, hence the conversion to unsigned char.
        const unsigned char c = static_cast<unsigned char>(turned[i]);
        if (std::isalpha(c) != 0)
        {
            turned[i] = static_cast<char>(std::islower(c) != 0 ? std::toupper(c) : std::tolower(c));
            break;
        }
    }
    return turned;
}

// Any value but sound gives dynamics, so callers have to replace none by a real section before
// they come here.
const char* SectionWord(section where)
{
    return where == section::sound ? "sound" : "dynamics";
}

// Writes the class name twice, in the block's first and third field, and the object's name as its
// only property. The text ends in a newline, so blocks can be joined with +, and the order of
// joining is the order in which the objects are made.
std::string Block(std::string_view className, std::string_view name)
{
    const std::string cls(className);
    return "        <[" + cls + "][][" + cls + "]\n            <[string8][Name][" + std::string(name) +
           "]>\n        >\n";
}

// Reads one definition of a single section holding the blocks through the model's definition reader.
class definition
{
public:
    definition(section where, const std::string& blocks)
    {
        // The blocks go in unchanged, so a test can also pass a block written by hand, as the
        // airliner test does to add an input.
        const std::string text =
            std::string("<[file][][]\n    <[section][") + SectionWord(where) + "][]\n" + blocks + "    >\n>\n";
        const std::string file = m_Folder.File("model.qzd");
        // The text has to be complete on disk before LoadDynamics opens the path. The outcome is
        // kept in a member for the test to assert, as a constructor cannot return it.
        qztest_tempfolder::Write(file, std::vector<uint8_t>(text.begin(), text.end()));
        m_Read = m_Model.LoadDynamics(qzstring_path::ConstructFromChars(file.size(), file.c_str()));
    }

    bool IsRead() const { return m_Read; }

    qzmodel& GetModel() { return m_Model; }

    // Class and Name of every object the section made, in file order.
    std::vector<std::pair<std::string, std::string>> Made(section where)
    {
        std::vector<std::pair<std::string, std::string>> made;
        // Looks only at the list of the section asked for, so an object that ended up in the other
        // list stays unseen here. The tests ask for the section they wrote.
        if (where == section::sound)
        {
            for (const qzsound* sound : m_Model.GetSounds())
            {
                made.emplace_back(TypeName(sound->GetObjectType()), ObjectNameUtf8(sound->GetName()));
            }
        }
        else
        {
            for (const qzuniverse* component : m_Model.GetComponents())
            {
                made.emplace_back(TypeName(component->GetObjectType()), ObjectNameUtf8(component->GetName()));
            }
        }
        return made;
    }

private:
    // Declared before the model, so it exists when the constructor body writes to it and is
    // destroyed after the model that was read from it.
    qztest_tempfolder m_Folder{"qzmodel_registeredtypes"};
    qzmodel m_Model;
    bool m_Read = false;
};

// Every type of the family below root, root included, depth first as CreateByName searches them.
void CollectFamily(const qztype& root, std::vector<const qztype*>& family)
{
    family.push_back(&root);
    // Parents come before their children, and siblings keep the order of GetDerived. Nothing
    // filters repeats: a type listed under two parents ends up here twice, and the test that
    // counts visits depends on that.
    for (const qztype* derived : root.GetDerived())
    {
        CollectFamily(*derived, family);
    }
}

// Compares addresses, not names, because two registered types may share a name. The result is
// signed so that -1 can mean not found.
int IndexOf(const qzlist<qztype*>& list, const qztype* type)
{
    for (uint64_t i = 0; i < list.GetCount(); ++i)
    {
        if (list[i] == type)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}
} // namespace

// Each name is read into a model of its own, so a count of 1 can only come from that name. The log
// is watched as well, because a class that cannot be created is a warning and not a failed read.
TEST(qzmodel_registeredtypes, EveryBuiltNameMakesExactlyItsClassInItsOwnSection)
{
    for (const entry& e : kTable)
    {
        if (e.now != build_state::built || e.where == section::none)
        {
            continue;
        }
        SCOPED_TRACE(std::string(e.name));
        qztest_logcapture log;
        definition read(e.where, Block(e.name, "made"));
        ASSERT_TRUE(read.IsRead());
        EXPECT_EQ(log.Count("cannot create"), 0) << log.GetText();
        const std::vector<std::pair<std::string, std::string>> made = read.Made(e.where);
        ASSERT_EQ(made.size(), 1u);
        // For an alias the object reports the class's current name: flight_controller_airliner
        // yields flight_controller_a320. The other lines leave makes empty and expect the name
        // itself.
        EXPECT_EQ(made[0].first, e.makes.empty() ? e.name : e.makes);
        EXPECT_EQ(made[0].second, "made");
    }
}

// A block of another section's class, a misspelt one or one still to be built: the warning, the block and its
// properties skipped, the blocks around it read.
TEST(qzmodel_registeredtypes, NamesOfOtherSectionsTurnedCaseOrPendingMakeNothing)
{
    struct refused
    {
        section where;
        std::string name;
    };

    std::vector<refused> cases;
    for (const entry& e : kTable)
    {
        const std::string name(e.name);
        // A name that no section creates is tried in both. A built one is tried in the wrong
        // section and, with one letter's case turned, in its own: wing gives the cases wing under
        // sound and winG under dynamics.
        if (e.now == build_state::pending || e.where == section::none)
        {
            cases.push_back({section::dynamics, name});
            cases.push_back({section::sound, name});
            continue;
        }
        cases.push_back({e.where == section::sound ? section::dynamics : section::sound, name});
        cases.push_back({e.where, CaseTurned(name)});
    }

    for (const refused& c : cases)
    {
        SCOPED_TRACE(std::string(SectionWord(c.where)) + " " + c.name);
        // Both are built names of the section under test, so the neighbours are made whenever the
        // reader gets to them.
        const std::string neighbour = c.where == section::sound ? "qzsound" : "constant";
        qztest_logcapture log;
        definition read(c.where, Block(neighbour, "before") + Block(c.name, "skipped") + Block(neighbour, "after"));
        ASSERT_TRUE(read.IsRead());
        // The newline closes the name: without it a warning about gear2 would count as one about
        // gear. The count after it, which leaves out the name, shows that neither neighbour raised
        // a warning.
        EXPECT_EQ(log.Count("WARNING: cannot create " + c.name + "\n"), 1) << log.GetText();
        EXPECT_EQ(log.Count("cannot create"), 1) << log.GetText();
        const std::vector<std::pair<std::string, std::string>> expected = {{neighbour, "before"}, {neighbour, "after"}};
        // The second neighbour shows that reading goes on at the right place: a skipped block that
        // left its property or closing line behind would disturb it.
        EXPECT_EQ(read.Made(c.where), expected);
    }
}

TEST(qzmodel_registeredtypes, TheFamiliesHoldEveryBuiltClassOnce)
{
    for (const section where : {section::dynamics, section::sound})
    {
        SCOPED_TRACE(SectionWord(where));
        std::vector<const qztype*> family;
        // The root belongs to its own family, which is how the table's lines for qzuniverse and
        // qzsound reach their count of 1.
        CollectFamily(where == section::sound ? qzsound::GetType() : qzuniverse::GetType(), family);
        // The family is counted by type and by name. One type reachable in two ways gives a visit
        // count of 2, while two types with the same name give one visit each and a class count of
        // 2, as overview does.
        std::map<const qztype*, int> visits;
        std::map<std::string, int> classes;
        for (const qztype* type : family)
        {
            ++visits[type];
            ++classes[TypeName(*type)];
        }
        for (const auto& [type, count] : visits)
        {
            EXPECT_EQ(count, 1) << TypeName(*type);
        }
        for (const auto& [name, count] : classes)
        {
            // The test program's own fixtures live in the family too.
            if (name.starts_with("qztest_"))
            {
                continue;
            }
            // From code to table: a class registered without a line, or below the other section's
            // root, fails here, so a class and its line have to be added together.
            const entry* e = FindEntry(name);
            ASSERT_NE(e, nullptr) << name << " is registered but not in the table";
            EXPECT_EQ(e->where, where) << name;
            EXPECT_EQ(e->now, build_state::built) << name << " is registered but still pending in the table";
        }
        for (const entry& e : kTable)
        {
            if (e.where != where)
            {
                continue;
            }
            const int expected = e.now == build_state::pending ? 0 : (e.name == "overview" ? 2 : 1);
            // From table to code: operator[] adds a name it does not find with a count of 0, so a
            // line without a class fails instead of throwing. An alias needs a type of its own in
            // the family too: flight_controller_airliner is expected once, beside
            // flight_controller_a320.
            EXPECT_EQ(classes[std::string(e.name)], expected) << e.name;
        }
    }
}

// The airliner's fly-by-wire block as model definitions write it, and under the class's first name, which saved
// models may still give: both make the controller, its input read, and it answers the name definitions use.
TEST(qzmodel_registeredtypes, AirlinerControllerLoadsUnderTheDefinitionsNameAndItsFirstName)
{
    for (const std::string name : {"flight_controller_a320", "flight_controller_airliner"})
    {
        SCOPED_TRACE(name);
        qztest_logcapture log;
        // InputMode refers to the Output of the constant called mode, which the definition places
        // before the controller.
        const std::string controller = "        <[" + name + "][][" + name +
                                       "]\n            <[string8][Name][fbw]>\n"
                                       "            <[input][InputMode][mode.Output]>\n        >\n";
        definition read(section::dynamics, Block("constant", "mode") + controller);
        ASSERT_TRUE(read.IsRead());
        EXPECT_EQ(log.Count("cannot create"), 0) << log.GetText();
        const std::vector<std::pair<std::string, std::string>> expected = {{"constant", "mode"},
                                                                           {"flight_controller_a320", "fbw"}};
        EXPECT_EQ(read.Made(section::dynamics), expected);
        ASSERT_EQ(read.GetModel().GetComponents().GetCount(), 2u);
        // The reported type name does not give the C++ class, which is flight_controller_airliner
        // under either name. The controller has index 1 because components keep the order of the
        // file.
        EXPECT_NE(dynamic_cast<const flight_controller_airliner*>(read.GetModel().GetComponents()[1]), nullptr);
    }
}

TEST(qzmodel_registeredtypes, OverviewMakesTheAirplaneSummary)
{
    // Two direct children of qzuniverse carry the name overview, and creating by name takes the
    // first one the search meets. Their order in this list decides which, so swapping them would
    // turn the airplane's record into the helicopter's.
    const qzlist<qztype*>& derived = qzuniverse::GetType().GetDerived();
    const int airplane = IndexOf(derived, &overview::GetType());
    const int helicopter = IndexOf(derived, &overview_helicopter::GetType());
    // Asserted because -1 would pass the comparison that follows: an airplane type that was not
    // found would seem to lie before the helicopter's.
    ASSERT_GE(airplane, 0);
    ASSERT_GE(helicopter, 0);
    EXPECT_LT(airplane, helicopter);

    definition read(section::dynamics, Block("overview", "made"));
    ASSERT_EQ(read.GetModel().GetComponents().GetCount(), 1u);
    const qzuniverse* made = read.GetModel().GetComponents()[0];
    // Compared by address, since both classes report the same name.
    EXPECT_EQ(&made->GetObjectType(), &overview::GetType());
    EXPECT_NE(made->GetObjectType().FindProperty(qzstring_u8("Wingspan")), nullptr);
}

TEST(qzmodel_registeredtypes, QzuniverseMakesAPlainComponentWithOnlyAName)
{
    definition read(section::dynamics, Block("qzuniverse", "plain"));
    ASSERT_EQ(read.GetModel().GetComponents().GetCount(), 1u);
    const qzuniverse* made = read.GetModel().GetComponents()[0];
    const qztype& type = made->GetObjectType();
    // The root class can be created like any other, as it heads the family that is searched, and
    // the block must yield that very type and not a derived one.
    EXPECT_EQ(&type, &qzuniverse::GetType());
    EXPECT_TRUE(type.GetBases().IsEmpty());
    ASSERT_EQ(type.GetMembers().GetCount(), 1u);
    // The std::string on the right makes this compare characters; two char pointers would be
    // compared by address.
    EXPECT_EQ(type.GetMembers()[0]->GetName().GetText(), std::string("Name"));
    EXPECT_EQ(made->GetName(), qzstring("plain"));
}

// The model makes its air-data object itself and the receiver's channels are plain values: both are registered as
// roots of their own, out of reach of every section.
TEST(qzmodel_registeredtypes, AirDataAndChannelValuesAreRootsOfTheirOwn)
{
    const qztype* roots[] = {&plugable::GetType(), &aircraft::GetType()}; // in table order
    std::vector<std::string_view> tableRoots;
    for (const entry& e : kTable)
    {
        if (e.where == section::none)
        {
            tableRoots.push_back(e.name);
        }
    }
    // The size is asserted because the loop indexes both lists by position. A third line marked
    // none fails here until its type is added to roots in the same order and the bounds are
    // raised.
    ASSERT_EQ(tableRoots.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(TypeName(*roots[i]), tableRoots[i]);
        // An empty base list makes the type a root. The two checks after it say the same from the
        // side of the sections, whose searches start at qzuniverse and qzsound and so cannot reach
        // it.
        EXPECT_TRUE(roots[i]->GetBases().IsEmpty());
        EXPECT_FALSE(roots[i]->IsDerivedFrom(qzuniverse::GetType()));
        EXPECT_FALSE(roots[i]->IsDerivedFrom(qzsound::GetType()));
    }
}

TEST(qzmodel_registeredtypes, TheCreateTablesNameOnlyListedComponentClasses)
{
    // Called once per name. An ASSERT in here returns from the lambda only, so one bad name does
    // not stop the names after it, and the macro needs the lambda to return void.
    const auto check = [](const qzstring_view& name, qztyped_pointer (*create)(const qzstring_u8&))
    {
        const std::string text(name.GetText(), name.GetLength());
        SCOPED_TRACE(text);
        const entry* e = FindEntry(text);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->where, section::dynamics);
        const qztyped_pointer made = create(qzstring_u8::ConstructFromChars(name.GetLength(), name.GetText()));
        // A create table may list a class that is still to be built, but asking for it must then
        // give null.
        if (e->now == build_state::pending)
        {
            EXPECT_EQ(made.object, nullptr);
            return;
        }
        ASSERT_NE(made.object, nullptr);
        // Compared with the name asked for and not with makes, so an alias in one of these tables
        // would fail. As an EXPECT it still lets the object be destroyed below.
        EXPECT_EQ(TypeName(*made.type), text);
        // No model takes the object here, so the test has to destroy it, as a qzuniverse, the root
        // of the dynamics family.
        qzmemory_Destroy(static_cast<qzuniverse*>(made.object));
    };
    for (const qzstring_view& name : qzaerotypes::kNames)
    {
        check(name, &qzaerotypes::Create);
    }
    for (const qzstring_view& name : qzpowertraintypes::kNames)
    {
        check(name, &qzpowertraintypes::Create);
    }
}

TEST(qzmodel_registeredtypes, FiveDistinctDefaultAirfoils)
{
    const airfoil* defaults[] = {&aerowing::GetDefaultAirfoil(), &aeropropeller::GetDefaultAirfoil(),
                                 &propeller::GetDefaultAirfoil(), &bladeforce::GetDefaultAirfoil(),
                                 &paddleforce::GetDefaultAirfoil()};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // j stays below i, so each pair is compared once, 10 comparisons for five airfoils. All
        // are called Default, so the addresses are what tells separate objects from a shared one.
        for (size_t j = 0; j < i; ++j)
        {
            EXPECT_NE(defaults[i], defaults[j]);
        }
        EXPECT_EQ(&defaults[i]->GetObjectType(), &airfoil::GetType());
        EXPECT_EQ(defaults[i]->GetName(), qzstring("Default"));
    }
}
