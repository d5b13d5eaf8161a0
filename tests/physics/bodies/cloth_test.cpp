/*
 * Checks the cloth component: its registered properties, grid layout, spring constants, held
 * points, pole collision, behaviour in wind, messages and loading from a definition. Most tests
 * build a cloth_rig, which feeds properties to the cloth as text, links a motionless pole body,
 * initialises the cloth and hands it to a body_stepper. A test then writes chosen states,
 * evaluates once or steps for a while, and reads back positions, forces or the pull on the pole.
 * Points are numbered i + j * NumL, and a point's state is three position values followed by three
 * velocities.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/cloth.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A cloth whose listed fixed-point entries are held by one pole body standing still with its centre at the origin
// (not stepped). Properties as definition text.
struct cloth_rig
{
    // Properties and bodies are set before Initialise, which fixes the grid size and the held
    // points, and Prepare comes after the cloth is added. Each number in bodies is an index into
    // the cloth's Body entries, which then point at the one pole. The pole is left out of the
    // stepper, which is why it stays put.
    cloth_rig(std::vector<std::pair<const char*, const char*>> properties, std::vector<int32_t> bodies)
    {
        pole.Initialise();
        flag.SetName(qzstring("Flag"));
        for (const auto& [key, text] : properties)
        {
            flexbody_SetText(flag, key, text);
        }
        for (int32_t k : bodies)
        {
            flag.SetBody(k, &pole);
        }
        flag.Initialise();
        stepper.Add(&flag);
        stepper.Prepare();
    }

    void Run(double seconds)
    {
        // Rounding keeps a quotient that lands just under a whole number from losing a step, as
        // truncation would.
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i)
        {
            stepper.Step(kStep);
        }
    }

    qzvector3d Pull()
    {
        // Compute adds the held points' forces to the pole, so the accumulator is emptied first
        // and the result is one evaluation's pull, not a running total. The call also moves the
        // held points onto the pole, which some tests rely on.
        pole.ClearAccumulators();
        flag.Compute(0.0);
        return pole.GetForce();
    }

    void Put(int32_t p, const qzvector3d& position, const qzvector3d& velocity = {})
    {
        // The full state vector is read, six values at offset 6 * p are replaced, and the whole is
        // written back, so the other points keep their state. Point 4, for example, occupies
        // entries 24 to 29.
        std::vector<double> y(static_cast<size_t>(flag.GetContinuousStateCount()));
        flag.GetStates(y.data());
        const double values[6] = {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z};
        std::memcpy(y.data() + 6 * p, values, sizeof(values));
        flag.SetStates(0.0, y.data());
    }

    static constexpr double kStep = 1.0 / 1000.0; // s

    // Members are destroyed in reverse order, so the pole declared first outlives the cloth that
    // was given a pointer to it.
    rigidbody pole;
    cloth flag;
    body_stepper stepper;
};

// The mean position of column i of a NumL × NumW cloth.
qzvector3d Column(const cloth& flag, int32_t i)
{
    qzvector3d sum;
    for (int32_t j = 0; j < flag.GetNumW(); ++j)
    {
        const qzvector3d& p = flag.GetPositions()[i + j * flag.GetNumL()];
        sum = {sum.x + p.x / flag.GetNumW(), sum.y + p.y / flag.GetNumW(), sum.z + p.z / flag.GetNumW()};
    }
    return sum;
}
} // namespace

TEST(cloth, RegistersItsPropertiesInOrderAndIsCreatedByName)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("cloth", 5);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    const qztype& type = component->GetObjectType();
    EXPECT_EQ(&type, &cloth::GetType());
    EXPECT_EQ(flexbody_Keys(type),
              (std::vector<std::string>{"NumL", "NumW", "TotalLength", "TotalWidth", "TotalMass", "SpecificElongation",
                                        "SelfCollision", "PoleCollisionRadius", "InitialDirectionL",
                                        "InitialDirectionW", "Body", "FixedPoint", "FixedPointNumber"}));
    EXPECT_EQ(flexbody_TypeName(type, "FixedPoint"), "array_vector3_float64");
    EXPECT_EQ(flexbody_TypeName(type, "FixedPointNumber"), "array_int32");
    EXPECT_TRUE(type.FindProperty("Body", 4)->IsArray());
    EXPECT_EQ(type.FindProperty("Body", 4)->GetCount(component.get()), 8u);
    EXPECT_EQ(type.FindProperty("FixedPoint", 10)->GetCount(component.get()), 8u);
    // Points are written one group each, the form in which the definition reader splits them again.
    flexbody_SetText(*component, "FixedPoint", "(1 2 3) (4 5 6)");
    qzstring text;
    type.FindProperty("FixedPoint", 10)->ToText(text, component.get());
    const qzstring_u8 narrow = qzstring_u8::ConstructFromString(text);
    // Each point takes eight characters with its trailing space, so 24 characters cover the two
    // points written and the first of those left at zero.
    EXPECT_EQ(std::string(narrow.GetData(), narrow.GetLength()).substr(0, 24), "(1 2 3) (4 5 6) (0 0 0) ");
}

// The grid has 4 × 4 points and so 16 × 6 = 96 states, with three gaps of 1/3 along each side. The
// diagonal length is 1.1 times √2/3, and the diagonal spring and damping are those along L times
// (C/E)² = 1/2.42, for example 180 / 2.42 = 74.38.
TEST(cloth, DefaultsGiveTheSpacingMassAndConstants)
{
    cloth_rig rig({}, {});
    const cloth& flag = rig.flag;
    ASSERT_EQ(flag.GetNumL(), 4);
    ASSERT_EQ(flag.GetNumW(), 4);
    EXPECT_EQ(flag.GetContinuousStateCount(), 96);
    EXPECT_EQ(flag.GetFixedPointCount(), 0);

    // clang-format off
    const struct { const char* name; double value; double expected; double tolerance; } cases[] = {
        {"C",        flag.GetSpacingL(),             0.33333,  5e-6},
        {"A",        flag.GetSpacingW(),             0.33333,  5e-6},
        {"mass",     flag.GetPointMass(),            0.11111,  5e-6},
        {"E",        flag.GetDiagonalLength(),       0.51854,  5e-6},
        {"kL",       flag.GetAlongL().spring,        -180,     1e-9},
        {"kW",       flag.GetAlongW().spring,        -180,     1e-9},
        {"kD",       flag.GetDiagonal().spring,      -74.380,  5e-4},
        {"cL",       flag.GetAlongL().damping,       -18.974,  5e-4},
        {"cW",       flag.GetAlongW().damping,       -18.974,  5e-4},
        {"cD",       flag.GetDiagonal().damping,     -7.8404,  5e-5},
        {"pressure", flag.GetPressureCoefficient(),  5.94,     1e-9},
        {"friction", flag.GetFriction(),             0.012728, 5e-7},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;
    }
    // One kind per state: in each point's six entries the three positions share one code and the
    // three velocities another.
    std::vector<int32_t> kinds(96);
    rig.flag.DescribeStates(kinds.data());
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        EXPECT_EQ(kinds[k], k % 6 < 3 ? 0x30003 : 0x40000) << k;
    }
}

TEST(cloth, LaysTheGridOutFromTheFirstHeldPointWithABulgeAndTheInitialVelocity)
{
    // FixedPoint 0 at (0, 0, 2) on the pole; L = x, W = −z, so W × L = −y.
    cloth_rig rig({{"FixedPoint", "(0 0 2)"}, {"FixedPointNumber", "0"}, {"InitialDirectionL", "2 0 0"}}, {0});
    const cloth& flag = rig.flag;
    const double a = 1.0 / 3.0;
    for (int32_t j = 0; j < 4; ++j)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            // Each step in i or j also moves the point 0.01 a along W × L, out of the flat grid,
            // so point (3, 3) is expected at (1, -0.02, 1). InitialDirectionL is given with length
            // 2, yet x still advances by a: only its direction counts.
            flexbody_ExpectNear(flag.GetPositions()[i + 4 * j], {i * a, -(i + j) * 0.01 * a, 2 - j * a}, 1e-12);
            flexbody_ExpectNear(flag.GetVelocities()[i + 4 * j], {0.1, 0, 0}, 0.0);
        }
    }
}

// In the first case the -1 at entry 2 ends the list, so entry 3 with point 5 is ignored although
// it has a body. Eight entries need no -1, as the array is full. In the last case entry 1 counts
// towards GetFixedPointCount, but its point 3 stays free because no body is linked to it.
TEST(cloth, HoldsTheListedPointsUpToTheFirstNegativeEntry)
{
    const struct
    {
        const char* name;
        const char* numbers;
        std::vector<int32_t> bodies;
        int32_t count;
        std::vector<int32_t> held; // points the pole holds
    } cases[] = {
        {"first column's ends", "0 12 -1 5", {0, 1, 3}, 2, {0, 12}},
        {"all eight", "0 1 2 3 4 5 6 7", {0, 1, 2, 3, 4, 5, 6, 7}, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"an entry without a body", "0 3 -1", {0}, 2, {0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // FixedPoint k lies k × 0.1 m up the pole.
        cloth_rig rig({{"FixedPointNumber", c.numbers},
                       {"FixedPoint", "(0 0 0) (0 0 0.1) (0 0 0.2) (0 0 0.3) (0 0 0.4) (0 0 0.5) (0 0 0.6) (0 0 0.7)"}},
                      c.bodies);
        EXPECT_EQ(rig.flag.GetFixedPointCount(), c.count);
        // Every point moved away from the pole in the states, then one evaluation.
        for (int32_t p = 0; p < 16; ++p)
        {
            rig.Put(p, {5, 5, 5.0 + p}, {1, 0, 0});
        }
        const qzvector3d pull = rig.Pull();
        for (int32_t p = 0; p < 16; ++p)
        {
            SCOPED_TRACE(p);
            bool held = false;
            for (size_t k = 0; k < c.held.size(); ++k)
            {
                if (c.held[k] == p)
                {
                    held = true;
                    // A held point sits at the height of its list entry: point 12 is entry 1 and
                    // so lands at 0.1 m. In the other cases the held point's number equals its
                    // entry.
                    const double up = 0.1 * (c.name == std::string("first column's ends") ? static_cast<double>(k)
                                                                                          : static_cast<double>(p));
                    flexbody_ExpectNear(rig.flag.GetPositions()[p], {0, 0, up}, 1e-15);
                    flexbody_ExpectNear(rig.flag.GetVelocities()[p], {0, 0, 0}, 0.0);
                }
            }
            if (!held)
            {
                flexbody_ExpectNear(rig.flag.GetPositions()[p], {5, 5, 5.0 + p}, 0.0);
            }
        }
        // The held points pass their forces to the pole, and only those.
        qzvector3d sum;
        for (int32_t p : c.held)
        {
            sum = {sum.x + rig.flag.GetForces()[p].x, sum.y + rig.flag.GetForces()[p].y,
                   sum.z + rig.flag.GetForces()[p].z};
        }
        flexbody_ExpectNear(pull, sum, 1e-9);
    }
}

// Valid numbers for the 4 × 4 grid are 0 to 15. In "0 16 3" the 16 stops the list, so the valid 3
// behind it is not held either and the count is 1.
TEST(cloth, AFixedPointNumberOutsideTheGridEndsTheListWithAWarning)
{
    const struct
    {
        const char* numbers;
        int32_t count;
        const char* line;
    } cases[] = {
        {"0 16 3", 1, "FixedPointNumber 16 at entry 1, outside its 16 points"},
        {"99", 0, "FixedPointNumber 99 at entry 0, outside its 16 points"},
        {"15 0 -1", 2, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numbers);
        // Capturing must begin before the rig is built, because its constructor runs Initialise,
        // where the list is read.
        qztest_logcapture log;
        cloth_rig rig({{"FixedPointNumber", c.numbers}}, {0, 1, 2, 3});
        EXPECT_EQ(rig.flag.GetFixedPointCount(), c.count);
        if (c.line != nullptr)
        {
            EXPECT_TRUE(log.Contains(std::string("WARNING: cloth 'Flag' has ") + c.line)) << log.GetText();
        }
        else
        {
            EXPECT_FALSE(log.Contains("WARNING")) << log.GetText();
        }
        rig.Run(0.01);
        qzmessagepump pump;
        rig.flag.WriteMessages(pump);
        EXPECT_EQ(flexbody_Records(pump).size(), 1u);
    }
}

// A side of one point would have no gap to take a spacing from. Only the bad side is replaced by
// 2, so NumL 1 gives 2 × 4 points and 48 states.
TEST(cloth, GridSidesBelowTwoAreRefusedWithTwoUsed)
{
    const struct
    {
        const char* key;
        const char* value;
        int32_t numL;
        int32_t numW;
    } cases[] = {{"NumL", "1", 2, 4}, {"NumW", "0", 4, 2}, {"NumL", "-3", 2, 4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        qztest_logcapture log;
        cloth_rig rig({{c.key, c.value}}, {});
        EXPECT_EQ(rig.flag.GetNumL(), c.numL);
        EXPECT_EQ(rig.flag.GetNumW(), c.numW);
        EXPECT_EQ(rig.flag.GetContinuousStateCount(), 6 * c.numL * c.numW);
        EXPECT_TRUE(log.Contains(std::string("WARNING: cloth 'Flag' has ") + c.key + " " + c.value)) << log.GetText();
        rig.Run(0.05);
        EXPECT_TRUE(std::isfinite(rig.flag.GetPositions()[0].z));
    }
}

// A point at distance r from the axis, inside radius R, is pushed outwards by its offset times (R²
// - r²) / R² times area times 500. At r = 0.03 that is 0.03 × 0.64 × 500 / 9, about 1.07 N, and on
// the radius it falls to zero.
TEST(cloth, ThePoleKeepsAllButTheFirstColumnOutOfItsCylinder)
{
    const double a = 1.0 / 3.0;
    const double area = a * a;

    const struct
    {
        const char* name;
        int32_t point;
        qzvector3d at;
        qzvector3d push; // N
    } cases[] = {
        {"inside, column 1", 1 + 4 * 2, {0.03, 0, 0.5}, {0.03 * (0.0025 - 0.0009) / 0.0025 * area * 500, 0, 0}},
        {"inside and turned, column 3",
         3 + 4 * 1,
         {0, -0.02, -1},
         {0, -0.02 * (0.0025 - 0.0004) / 0.0025 * area * 500, 0}},
        {"inside, first column", 0 + 4 * 2, {0.03, 0, 0.5}, {0, 0, 0}},
        {"outside", 2 + 4 * 2, {0.06, 0, 0.5}, {0, 0, 0}},
        {"on the radius", 2 + 4 * 2, {0, 0.05, 0.5}, {0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The two rigs differ only in the pole radius, so subtracting their forces cancels
        // everything else and leaves the push. The forces are copied because each rig ends with
        // its iteration.
        std::vector<qzvector3d> forces[2];
        const char* radii[2] = {"0", "0.05"};
        for (int k = 0; k < 2; ++k)
        {
            // The default list holds no point, so the first-column point is free as well: its zero
            // push comes from the column being exempt, not from being held.
            cloth_rig rig({{"PoleCollisionRadius", radii[k]}}, {0});
            rig.Put(c.point, c.at);
            rig.Pull();
            forces[k].assign(rig.flag.GetForces().begin(), rig.flag.GetForces().end());
        }
        for (int32_t p = 0; p < 16; ++p)
        {
            const qzvector3d expected = p == c.point ? c.push : qzvector3d{};
            flexbody_ExpectNear(flexbody_Subtract(forces[1][p], forces[0][p]), expected, 1e-12);
        }
    }
}

TEST(cloth, StreamsWithItsFreeEdgeDownwind)
{
    const qzvector3d winds[] = {{0, 10, 0}, {10, 0, 0}, {-6, -8, 0}};
    for (const qzvector3d& w : winds)
    {
        SCOPED_TRACE(std::to_string(w.x) + " " + std::to_string(w.y));
        // A 200 g flag held at both ends of its first column, 1 m apart on the pole, laid out along x.
        cloth_rig rig({{"FixedPointNumber", "0 12"}, {"FixedPoint", "(0 0 2) (0 0 1)"}, {"TotalMass", "0.2"}}, {0, 1});
        flexbody_wind wind(w);
        rig.Run(5.0);
        // It flaps: over the next 5 s the free edge stays downwind of the held one, most of the flag's length.
        double sum = 0.0;
        double least = 1.0;
        const int samples = 100;
        for (int k = 0; k < samples; ++k)
        {
            rig.Run(0.05);
            rig.Pull(); // the held points onto the pole
            const qzvector3d streamed = flexbody_Subtract(Column(rig.flag, 3), Column(rig.flag, 0));
            // Each wind has a speed of 10, so dividing by 10 turns the dot product into metres
            // along the wind.
            const double downwind = (streamed.x * w.x + streamed.y * w.y) / 10.0;
            sum += downwind;
            least = std::min(least, downwind);
        }
        EXPECT_GT(sum / samples, 0.5);
        EXPECT_GT(least, 0.2);
        EXPECT_EQ(wind.m_Flags, 6u);
        EXPECT_EQ(wind.m_ObjectID, rig.flag.GetObjectID());
        EXPECT_EQ(wind.m_TimeTolerance, 0.01);
        flexbody_ExpectNear(wind.m_Position, {0, 0, 2}, 0.0);
    }
}

TEST(cloth, SendsEveryPointWithTheHeldOnesOnTheirBodies)
{
    cloth_rig rig({{"NumL", "3"}, {"NumW", "2"}, {"FixedPointNumber", "4"}, {"FixedPoint", "(0 0 1)"}}, {0});
    body_messagenames names;
    rig.flag.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 1u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Flag.Positions"));
    // Point 4 is moved away with no evaluation afterwards, so WriteMessages itself has to bring it
    // back to the pole before sending.
    rig.Put(4, {7, 7, 7});
    qzmessagepump pump;
    rig.flag.WriteMessages(pump);
    const std::vector<flexbody_record> records = flexbody_Records(pump);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, static_cast<uint32_t>(rig.flag.GetPositionsMessageID()) & 0xFFFFFFu);
    EXPECT_EQ(records[0].type, 9u);
    ASSERT_EQ(records[0].payload.size(), 6u * 24u);
    std::vector<qzvector3d> points(6);
    std::memcpy(points.data(), records[0].payload.data(), records[0].payload.size());
    flexbody_ExpectNear(points[4], {0, 0, 1}, 0.0);
    for (int32_t p = 0; p < 6; ++p)
    {
        flexbody_ExpectNear(points[p], rig.flag.GetPositions()[p], 0.0);
    }
}

TEST(cloth, InitialiseRunsOnceStepsAllocateNothingAndPlaceOnlyTranslates)
{
    cloth_rig rig({}, {});
    const qzvector3d* positions = rig.flag.GetPositions().data;
    // The count is taken after the rig is built, so allocations made by Initialise and Prepare are
    // left out and one made by a step fails the test.
    const int64_t allocations = qzmemory_GetAllocationCount();
    rig.Run(0.05);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    const qzvector3d moved = rig.flag.GetPositions()[15];
    // Changing the property after the first Initialise must have no effect: the second call leaves
    // the grid, its memory and the moved point as they were.
    flexbody_SetText(rig.flag, "NumL", "9");
    rig.flag.Initialise();
    EXPECT_EQ(rig.flag.GetNumL(), 4);
    EXPECT_EQ(rig.flag.GetPositions().data, positions);
    flexbody_ExpectNear(rig.flag.GetPositions()[15], moved, 0.0);
    // The matrix is a quarter turn about z. Applying it would exchange the point's x and y, but
    // only the offset is expected.
    rig.flag.Place({1, 2, 3}, qzmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1}});
    flexbody_ExpectNear(rig.flag.GetPositions()[15], {moved.x + 1, moved.y + 2, moved.z + 3}, 1e-15);
}

TEST(cloth, LoadsFromADefinitionWithItsBodiesLinkedByName)
{
    qztest_logcapture log;
    // Both Body entries name the same Pole, one for point 0 and one for point 12. FixedPoint is in
    // model coordinates, so point 0 starts 1 m above the pole's centre at (0, 0, 1).
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Pole]>\n<[float64][Mass][5]>\n"
                        "<[qzvector3d][R0][0 0 1]>\n>\n"
                        "<[cloth][][cloth]\n<[string8][Name][Flag]>\n<[array_string8][Body][Pole Pole]>\n"
                        "<[array_int32][FixedPointNumber][0 12 -1]>\n"
                        "<[array_vector3_float64][FixedPoint][(0 0 2) (0 0 1)]>\n>\n"
                        ">\n>\n",
                        true);
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    rigidbody* pole = run.Find<rigidbody>("Pole");
    const cloth* flag = run.Find<cloth>("Flag");
    ASSERT_NE(pole, nullptr);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetBody(0), pole);
    EXPECT_EQ(flag->GetBody(1), pole);
    EXPECT_EQ(flag->GetBody(2), nullptr);
    EXPECT_EQ(flag->GetFixedPointCount(), 2);
    EXPECT_NE(flag->GetPositionsMessageID(), 0);
    flexbody_ExpectNear(flag->GetPositions()[0], {0, 0, 2}, 1e-15);
    // 200 steps of 0.001 s are 0.2 s, in which free fall covers about 0.196 m. That would take the
    // pole from 1 to about 0.8, so the bound of 0.9 leaves room for the cloth slowing it.
    run.Step(0.001, 200);
    EXPECT_LT(pole->GetPosition().z, 0.9);
    EXPECT_TRUE(std::isfinite(flag->GetPositions()[15].z));
}
