#include "physics/model/qzuniverse_integrateeuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Records the times each callback saw and serves derivatives from a fixed table (or a function of y).
struct Recorder
{
    std::vector<double> derivativeTimes;
    std::vector<double> acceptedTimes;
    std::vector<double> rates; // constant derivatives, one per state
    double omegaSquared = 0.0; // when set: state 0 is x, state 1 is v, dv = -omegaSquared x
    int stopAfter = -1;        // accepted call after which to return stopValue
    int32_t stopValue = 0;
};

void RecordDerivatives(double t, int32_t n, const double* y, double* dy, void* /*user1*/, void* user2)
{
    Recorder& r = *static_cast<Recorder*>(user2);
    r.derivativeTimes.push_back(t);
    for (int32_t i = 0; i < n; ++i)
    {
        dy[i] = i < static_cast<int32_t>(r.rates.size()) ? r.rates[i] : 0.0;
    }
    if (r.omegaSquared > 0.0)
    {
        dy[0] = 12345.0; // must be ignored: x is linked to v
        dy[1] = -r.omegaSquared * y[0];
    }
}

int32_t Accepted(double t, int32_t /*n*/, double* /*y*/, void* /*user1*/, void* user2)
{
    Recorder& r = *static_cast<Recorder*>(user2);
    r.acceptedTimes.push_back(t);
    return static_cast<int>(r.acceptedTimes.size()) == r.stopAfter ? r.stopValue : 0;
}

int32_t IntegrateRecorded(Recorder& r, double t0, double h, int32_t steps, std::vector<double>& y,
                          const std::vector<int32_t>* kinds, bool withAccepted = true)
{
    std::vector<double> work(y.size(), 0.0);
    return qzuniverse_IntegrateEuler(RecordDerivatives, withAccepted ? Accepted : nullptr, t0, h, steps,
                                     static_cast<int32_t>(y.size()), y.data(), nullptr, nullptr, nullptr, &r,
                                     work.data(), nullptr, kinds != nullptr ? kinds->data() : nullptr, 15);
}
} // namespace

TEST(qzuniverse_IntegrateEuler, NoStepsCallsNothing)
{
    for (int32_t steps : {0, -1})
    {
        Recorder r;
        std::vector<double> y = {1.0, 2.0};
        EXPECT_EQ(IntegrateRecorded(r, 0.0, 0.1, steps, y, nullptr), 0);
        EXPECT_TRUE(r.derivativeTimes.empty());
        EXPECT_TRUE(r.acceptedTimes.empty());
        EXPECT_EQ(y, (std::vector<double>{1.0, 2.0}));
    }
}

TEST(qzuniverse_IntegrateEuler, WithoutKindsEveryStateUsesItsOwnDerivative)
{
    Recorder r;
    // Seven states: the states move in blocks and one by one past them.
    r.rates = {1.0, -2.0, 0.5, 0.25, 3.0, -1.0, 2.0};
    std::vector<double> y = {0.0, 10.0, 3.0, 1.0, 2.0, 3.0, 4.0};
    EXPECT_EQ(IntegrateRecorded(r, 0.0, 0.5, 4, y, nullptr), 0);
    EXPECT_EQ(y, (std::vector<double>{2.0, 6.0, 4.0, 1.5, 8.0, 1.0, 8.0}));
}

TEST(qzuniverse_IntegrateEuler, LinkedStatesFollowTheDriverAfterUnlinkedStep)
{
    // State 0 linked to 1 (link 1), state 1 linked to 2, state 2 own rate 4, state 3 own rate 1 beside a link.
    const std::vector<int32_t> kinds = {(3 << 16) | 1, (3 << 16) | 1, 4 << 16, 2 << 16};
    Recorder r;
    r.rates = {100.0, 100.0, 4.0, 1.0};
    std::vector<double> y = {0.0, 1.0, 2.0, 5.0};
    EXPECT_EQ(IntegrateRecorded(r, 0.0, 0.5, 1, y, &kinds), 0);
    // Pass a: y2 = 2 + 0.5*4 = 4, y3 = 5.5. Pass b in index order: y0 += 0.5*y1 (y1 still 1) = 0.5; y1 += 0.5*y2 = 3.
    EXPECT_EQ(y, (std::vector<double>{0.5, 3.0, 4.0, 5.5}));
}

TEST(qzuniverse_IntegrateEuler, MaskSelectsOnlyTheLinkBits)
{
    // Kind bits above the mask must not be taken for a link.
    const std::vector<int32_t> kinds = {(4 << 16) | 2, 2 << 16, 4 << 16};
    Recorder r;
    r.rates = {0.0, 1.0, 2.0};
    std::vector<double> y = {0.0, 0.0, 0.0};
    EXPECT_EQ(IntegrateRecorded(r, 0.0, 1.0, 1, y, &kinds), 0);
    EXPECT_EQ(y, (std::vector<double>{2.0, 1.0, 2.0}));
}

TEST(qzuniverse_IntegrateEuler, NullAcceptedCallbackRunsEverySubStep)
{
    Recorder r;
    r.rates = {1.0};
    std::vector<double> y = {0.0};
    EXPECT_EQ(IntegrateRecorded(r, 0.0, 0.25, 8, y, nullptr, false), 0);
    EXPECT_EQ(r.derivativeTimes.size(), 8u);
    EXPECT_EQ(y[0], 2.0);
}

TEST(qzuniverse_IntegrateEuler, NegativeAcceptedResultStopsAtOnce)
{
    Recorder r;
    r.rates = {1.0};
    r.stopAfter = 2;
    r.stopValue = -3;
    std::vector<double> y = {0.0};
    EXPECT_EQ(IntegrateRecorded(r, 0.0, 0.5, 5, y, nullptr), -3);
    EXPECT_EQ(r.derivativeTimes.size(), 2u);
    EXPECT_EQ(y[0], 1.0);
}

TEST(qzuniverse_IntegrateEuler, CallbacksSeeStartAndEndTimesOfEachSubStep)
{
    Recorder r;
    std::vector<double> y = {0.0};
    EXPECT_EQ(IntegrateRecorded(r, 1.0, 0.25, 3, y, nullptr), 0);
    EXPECT_EQ(r.derivativeTimes, (std::vector<double>{1.0, 1.25, 1.5}));
    EXPECT_EQ(r.acceptedTimes, (std::vector<double>{1.25, 1.5, 1.75}));
}

TEST(qzuniverse_IntegrateEuler, FreeFallMatchesSemiImplicitClosedForm)
{
    const std::vector<int32_t> kinds = {(3 << 16) | 1, 4 << 16};
    const double h = 0.000175;
    for (int32_t n : {1, 7, 228})
    {
        Recorder r;
        r.rates = {0.0, -9.81};
        std::vector<double> y = {0.0, 0.0};
        EXPECT_EQ(IntegrateRecorded(r, 0.0, h, n, y, &kinds), 0);
        const double v = -9.81 * n * h;
        const double x = -9.81 * h * h * n * (n + 1) / 2.0;
        EXPECT_NEAR(y[1], v, 1e-12 * std::fabs(v));
        EXPECT_NEAR(y[0], x, 1e-12 * std::fabs(x));
    }
}

TEST(qzuniverse_IntegrateEuler, OscillatorKeepsItsEnergy)
{
    // Semi-implicit Euler conserves a modified energy; with omega h = 0.01 the plain energy wobbles by about 1 %
    // at most, where explicit Euler would grow it by a factor (1 + (omega h)^2) every step.
    const std::vector<int32_t> kinds = {(3 << 16) | 1, 4 << 16};
    const double omega = 10.0;
    const double h = 0.01 / omega;
    Recorder r;
    r.omegaSquared = omega * omega;
    std::vector<double> y = {1.0, 0.0};
    const auto energy = [&] { return 0.5 * y[1] * y[1] + 0.5 * omega * omega * y[0] * y[0]; };
    const double initial = energy();
    double worst = 0.0;
    for (int block = 0; block < 100; ++block)
    {
        r.derivativeTimes.clear();
        r.acceptedTimes.clear();
        ASSERT_EQ(IntegrateRecorded(r, 0.0, h, 10000, y, &kinds, false), 0);
        worst = std::max(worst, std::fabs(energy() / initial - 1.0));
    }
    EXPECT_LT(worst, 0.01);
}
