#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_callbacks.h"
#include "physics/model/qzuniverse_integrateeuler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A point mass on a line: states x and v; x follows v through its link when linked, else its derivative.
class qztest_mass : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_mass, qzuniverse, "qztest_mass");

    qztest_mass(double x0, double v0, bool linked)
        : x(x0)
        , v(v0)
        , m_Linked(linked)
    {
        SetContinuousStateCount(2);
    }

    void DescribeStates(int32_t* kinds) override
    {
        kinds[0] = m_Linked ? 1 : 0; // x is driven by the state one further on: v
        kinds[1] = 0;
    }

    void GetStates(double* y) override
    {
        y[0] = x;
        y[1] = v;
    }

    void SetStates(double, const double* y) override
    {
        x = y[0];
        v = y[1];
    }

    void GetDerivatives(double, const double*, double* dy) override
    {
        dy[0] = v; // ignored by the integrator while x is linked
        dy[1] = force / mass + gravity;
        force = 0.0;
    }

    double x = 0.0;       // m
    double v = 0.0;       // m/s
    double mass = 1.0;    // kg
    double gravity = 0.0; // m/s²
    double force = 0.0;   // N, summed by other components in Compute

private:
    bool m_Linked = false;
};

void qztest_mass::DeclareMembers(qztype&)
{
}

// A spring without states: reads its mass's position, which SetStates must already have set.
class qztest_spring : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_spring, qzuniverse, "qztest_spring");

    qztest_spring(qztest_mass* target, double stiffness)
        : m_Target(target)
        , m_Stiffness(stiffness)
    {
    }

    void Compute(double) override { m_Target->force += -m_Stiffness * m_Target->x; }

private:
    qztest_mass* m_Target = nullptr;
    double m_Stiffness = 0.0; // N/m
};

void qztest_spring::DeclareMembers(qztype&)
{
}

// Writes every operation it receives into a shared journal.
class qztest_journal : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_journal, qzuniverse, "qztest_journal");

    qztest_journal(std::vector<std::string>* journal, char tag, int32_t states)
        : m_Journal(journal)
        , m_Tag(tag)
    {
        SetContinuousStateCount(states);
    }

    void SetStates(double, const double* y) override { Note("S", y); }

    void Compute(double) override { Note("C", nullptr); }

    void GetDerivatives(double, const double* y, double*) override { Note("D", y); }

    void StepAccepted(double* y) override { Note("A", y); }

    const double* base = nullptr; // the state vector, to report the offset each call received

private:
    void Note(const char* what, const double* y)
    {
        std::string entry = std::string(what) + m_Tag;
        if (y != nullptr)
        {
            entry += std::to_string(y - base);
        }
        m_Journal->push_back(entry);
    }

    std::vector<std::string>* m_Journal = nullptr;
    char m_Tag = '?';
};

void qztest_journal::DeclareMembers(qztype&)
{
}

// Runs the integrator over the list the way the physics step does: offsets, link words, states, run.
void Integrate(qzlist<qzuniverse*>& list, double h, int32_t steps)
{
    const int32_t n = qzuniverse_AssignStateOffsets(list);
    std::vector<int32_t> kinds(static_cast<size_t>(n), 0);
    std::vector<double> y(static_cast<size_t>(n), 0.0);
    std::vector<double> work(static_cast<size_t>(n), 0.0);
    qzuniverse_DescribeStates(list, kinds.data());
    qzuniverse_GetStates(list, y.data());
    qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, 0.0, h, steps, n, y.data(),
                              nullptr, nullptr, &list, nullptr, work.data(), nullptr, kinds.data(), 15);
}

double Energy(const qztest_mass& m, double stiffness)
{
    return 0.5 * m.mass * m.v * m.v + 0.5 * stiffness * m.x * m.x;
}
} // namespace

TEST(qzuniverse_callbacks, FreeFallWithLinkedPositionUsesTheNewVelocity)
{
    // Dyadic values keep every sum exact, so the closed form must match bit for bit.
    const double x0 = 100.0;
    const double v0 = 2.0;
    const double g = -8.0;
    const double h = 0.125;
    qztest_mass mass(x0, v0, true);
    mass.gravity = g;
    qzlist<qzuniverse*> list;
    list.PushBack(&mass);
    for (int32_t n : {1, 2, 16})
    {
        SCOPED_TRACE(n);
        mass.x = x0;
        mass.v = v0;
        Integrate(list, h, n);
        EXPECT_EQ(mass.v, v0 + g * h * n);
        EXPECT_EQ(mass.x, x0 + v0 * h * n + g * h * h * n * (n + 1) / 2.0);
    }
}

TEST(qzuniverse_callbacks, LinkedOscillatorKeepsItsEnergyWhileUnlinkedDrifts)
{
    const double stiffness = 1.0;
    const double h = 0.001;
    const int32_t steps = 1000000;
    double band[2] = {};
    for (bool linked : {true, false})
    {
        qztest_mass mass(1.0, 0.0, linked);
        qztest_spring spring(&mass, stiffness); // after the mass: it must still see this instant's x
        qzlist<qzuniverse*> list;
        list.PushBack(&mass);
        list.PushBack(&spring);
        const double e0 = Energy(mass, stiffness);
        double worst = 0.0;
        const int32_t chunk = 1000;
        for (int32_t done = 0; done < steps; done += chunk)
        {
            Integrate(list, h, chunk);
            worst = std::max(worst, std::abs(Energy(mass, stiffness) / e0 - 1.0));
        }
        band[linked ? 0 : 1] = worst;
    }
    EXPECT_LT(band[0], 2e-3); // semi-implicit: bounded by about h·ω
    EXPECT_GT(band[1], 1.0);  // explicit: grows by (1 + h²ω²) a step, e - 1 over the run
}

TEST(qzuniverse_callbacks, EvaluationSetsAllStatesBeforeAnyComputeAndComputesBeforeDerivatives)
{
    std::vector<std::string> journal;
    qztest_journal a(&journal, 'a', 2);
    qztest_journal b(&journal, 'b', 0);
    qztest_journal c(&journal, 'c', 3);
    qzlist<qzuniverse*> list;
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(qzuniverse_AssignStateOffsets(list), 5);
    double y[5] = {};
    double dy[5] = {};
    for (qztest_journal* j : {&a, &b, &c})
    {
        j->base = y;
    }

    qzuniverse_ComputeDerivatives(0.5, 5, y, dy, &list, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"Sa0", "Sb2", "Sc2", "Ca", "Cb", "Cc", "Da0", "Db2", "Dc2"}));

    journal.clear();
    EXPECT_EQ(qzuniverse_StepAccepted(0.75, 5, y, &list, nullptr), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"Sa0", "Sb2", "Sc2", "Aa0", "Ab2", "Ac2"}));
}

TEST(qzuniverse_callbacks, IntegratorDrivesTheCallbacksOncePerSubStep)
{
    std::vector<std::string> journal;
    qztest_journal a(&journal, 'a', 1);
    qzlist<qzuniverse*> list;
    list.PushBack(&a);
    double y[1] = {};
    a.base = y;
    double work[1] = {};
    const auto run = [&](double t0, int32_t steps)
    {
        qzuniverse_IntegrateEuler(qzuniverse_ComputeDerivatives, qzuniverse_StepAccepted, t0, 0.25, steps, 1, y,
                                  nullptr, nullptr, &list, nullptr, work, nullptr, nullptr, 15);
    };
    qzuniverse_GetStates(list, y);
    run(0.0, 2);
    // The second sub-step starts from the states the first one's acceptance set.
    EXPECT_EQ(journal, (std::vector<std::string>{"Sa0", "Ca", "Da0", "Sa0", "Aa0", "Ca", "Da0", "Sa0", "Aa0"}));

    journal.clear();
    run(0.5, 1); // the same vector and time: the run goes on from the held states
    EXPECT_EQ(journal, (std::vector<std::string>{"Ca", "Da0", "Sa0", "Aa0"}));

    journal.clear();
    qzuniverse_GetStates(list, y); // the components may have changed between steps
    run(0.75, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Sa0", "Ca", "Da0", "Sa0", "Aa0"}));
}

TEST(qzuniverse_callbacks, CallbacksLeftToTheBaseAreMarkedAndTheOverriddenOnesAreNot)
{
    qztest_mass mass(1.0, 0.0, true);
    qztest_spring spring(&mass, 1.0);
    qzlist<qzuniverse*> list;
    list.PushBack(&mass);
    list.PushBack(&spring);
    EXPECT_FALSE(spring.HasNoSetStates());
    Integrate(list, 0.001, 3);
    // The spring keeps Compute and leaves the rest to the base; the mass overrides all but Compute and StepAccepted.
    EXPECT_TRUE(spring.HasNoSetStates());
    EXPECT_FALSE(spring.HasNoCompute());
    EXPECT_TRUE(spring.HasNoGetDerivatives());
    EXPECT_TRUE(spring.HasNoStepAccepted());
    EXPECT_FALSE(mass.HasNoSetStates());
    EXPECT_TRUE(mass.HasNoCompute());
    EXPECT_FALSE(mass.HasNoGetDerivatives());
    EXPECT_TRUE(mass.HasNoStepAccepted());
    // Skipping them changes nothing: the spring still pulls the mass back.
    const double x = mass.x;
    Integrate(list, 0.001, 3);
    EXPECT_LT(mass.x, x);
}
