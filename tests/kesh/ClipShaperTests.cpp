/*
 * Tests kesh::ClipShaper, which holds two Biquad shelves (pre, post), a DC blocker (dc), a mode
 * and a knee softness. Shapers built without prepare keep identity shelves, so their first sample
 * shows the clipping curve alone. Prepared shapers at 384 kHz test the Transformer shelves, the
 * bound on the output and NaN handling. Several tests copy a shaper by value and then compare
 * filter states before and after a call.
 */
#include "kesh/ClipShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace
{
using kesh::ClipShaper;

// Both the prepared shapers and the sine helper use this rate, so the 38400 samples below are 100
// ms.
constexpr double kOversampledRate = 384000.0;

// Sets the character without prepare, leaving the filters at their defaults; WorkedValues relies
// on this.
ClipShaper shaper (int mode, float knee)
{
    ClipShaper s;
    s.mode = mode;
    s.knee = knee;
    return s;
}

ClipShaper preparedShaper (int mode, float knee)
{
    auto s = shaper (mode, knee);
    s.prepare (kOversampledRate);
    return s;
}

double sine (double amplitude, double frequency, int n)
{
    return amplitude * std::sin (2.0 * std::numbers::pi * frequency * n / kOversampledRate);
}

// Largest deviation of the shaped signal from its input over 100 ms.
double largestChange (ClipShaper s, double amplitude, double frequency)
{
    // s is taken by value, so each call starts from the shaper as passed and leaves the caller's
    // copy as it was.
    double change = 0.0;
    for (int n = 0; n < 38400; ++n)
        change = std::max (change, std::abs (s.process (sine (amplitude, frequency, n)) - sine (amplitude, frequency, n)));
    return change;
}

// Covers all filter memory: both biquad states and the DC blocker's last input and output.
void expectSameStates (const ClipShaper& a, const ClipShaper& b)
{
    EXPECT_EQ (a.pre.z1, b.pre.z1);
    EXPECT_EQ (a.pre.z2, b.pre.z2);
    EXPECT_EQ (a.post.z1, b.post.z1);
    EXPECT_EQ (a.post.z2, b.post.z2);
    EXPECT_EQ (a.dc.x1, b.dc.x1);
    EXPECT_EQ (a.dc.y1, b.dc.y1);
}
} // namespace

TEST (ClipShaper, WorkedValues)
{
    // First sample of a new shaper: identity shelves and a DC blocker that passes its first sample.
    struct Case
    {
        const char* what;
        int mode;
        float knee;
        double x, expected;
    };
    // Transformer at 0.9 gives 0.5 + 0.5·0.4/0.9 ≈ 0.7222, its rational knee with threshold 0.5.
    // Diode is asymmetric: +0.7 bends while −0.7 passes unchanged. Knee 0 clips hard at ±1 and
    // leaves smaller inputs alone. Huge and infinite inputs land at exactly ±1.
    const Case cases[] = {
        { "Digital 50 %: below the knee at 0.854", ClipShaper::digital, 0.5f, 0.8, 0.8 },
        { "Digital 50 %: just above the knee", ClipShaper::digital, 0.5f, 0.9, 0.8934518885684748 },
        { "Digital 50 %: 2 lands just below 1", ClipShaper::digital, 0.5f, 2.0, 0.9999429741906728 },
        { "Digital 50 %: symmetric", ClipShaper::digital, 0.5f, -2.0, -0.9999429741906728 },
        { "unknown mode acts as Digital", 7, 0.5f, 2.0, 0.9999429741906728 },
        { "Diode full: positive knee at 0.6", ClipShaper::diode, 1.0f, 0.7, 0.688479686771438 },
        { "Diode full: negative knee at 0.75", ClipShaper::diode, 1.0f, -0.7, -0.7 },
        { "Diode full: beyond the negative knee", ClipShaper::diode, 1.0f, -0.9, -0.8627970909764934 },
        { "Transformer full: rational knee at 0.5", ClipShaper::transformer, 1.0f, 0.9, 0.7222222222222222 },
        { "hard clip: Digital", ClipShaper::digital, 0.0f, 1.5, 1.0 },
        { "hard clip: Digital below 1", ClipShaper::digital, 0.0f, -0.99, -0.99 },
        { "hard clip: Transformer", ClipShaper::transformer, 0.0f, -3.0, -1.0 },
        { "hard clip: Transformer below 1", ClipShaper::transformer, 0.0f, 0.5, 0.5 },
        { "hard clip: Diode", ClipShaper::diode, 0.0f, 1.5, 1.0 },
        { "hard clip: Diode negative", ClipShaper::diode, 0.0f, -1.5, -1.0 },
        { "large: Digital", ClipShaper::digital, 0.5f, 1.0e30, 1.0 },
        { "large: Transformer", ClipShaper::transformer, 0.5f, -1.0e30, -1.0 },
        { "large: Diode", ClipShaper::diode, 1.0f, -1.0e30, -1.0 },
        { "infinite: Digital", ClipShaper::digital, 1.0f, -std::numeric_limits<double>::infinity(), -1.0 },
        { "infinite: Transformer", ClipShaper::transformer, 1.0f, std::numeric_limits<double>::infinity(), 1.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh shaper for each case, so every x is a first sample.
        auto s = shaper (c.mode, c.knee);
        EXPECT_NEAR (s.process (c.x), c.expected, 1.0e-12) << c.what;
    }
}

TEST (ClipShaper, KneeCurves)
{
    struct Case
    {
        bool rational;
        double x, t, expected;
    };
    // The exponential expectations have the form t + (1 − t)(1 − e^(−(|x| − t)/(1 − t))); for x =
    // 0.6 and t = 0.5 the exponent is −0.2. The rational ones match t + (1 − t)·d/(d + 1 − t) with
    // d = |x| − t; x = 3, t = 0.5 gives 0.5 + 0.5·2.5/3 ≈ 0.9167. At t = 1 both give plain
    // clipping at ±1.
    const Case cases[] = {
        { false, 0.5, 0.5, 0.5 },  { false, 0.6, 0.5, 0.5 + 0.5 * (1.0 - std::exp (-0.2)) },
        { false, -5.0, 0.9, -(0.9 + 0.1 * (1.0 - std::exp (-41.0))) },
        { false, 1.0001, 1.0, 1.0 }, { false, -1.0001, 1.0, -1.0 }, { false, 1.0, 1.0, 1.0 },
        { true, 0.5, 0.5, 0.5 },   { true, 3.0, 0.5, 0.9166666666666667 }, { true, -0.75, 0.5, -0.6666666666666666 },
        { true, 7.0, 1.0, 1.0 },   { true, -0.25, 1.0, -0.25 },
    };
    for (const auto& c : cases)
    {
        const double y = c.rational ? ClipShaper::rationalKnee (c.x, c.t) : ClipShaper::exponentialKnee (c.x, c.t);
        EXPECT_NEAR (y, c.expected, 1.0e-15) << (c.rational ? "rational " : "exponential ") << c.x << " at " << c.t;
    }

    // Slope 1 at the threshold: no kink where the knee starts.
    for (double t : { 0.5, 0.7079457843841379, 0.9 })
    {
        // Forward difference; the 1e-5 tolerance covers the curvature term, which is of order h.
        const double h = 1.0e-7;
        EXPECT_NEAR ((ClipShaper::exponentialKnee (t + h, t) - t) / h, 1.0, 1.0e-5) << t;
        EXPECT_NEAR ((ClipShaper::rationalKnee (t + h, t) - t) / h, 1.0, 1.0e-5) << t;
    }
}

TEST (ClipShaper, PrepareDesignsTheFiltersAndKeepsTheCharacter)
{
    ClipShaper fresh;
    EXPECT_EQ (fresh.mode, ClipShaper::digital);
    EXPECT_EQ (fresh.knee, 0.5f);
    EXPECT_EQ (fresh.dc.r, 0.9999);
    EXPECT_EQ (fresh.pre.b0, 1.0);
    EXPECT_EQ (fresh.post.b0, 1.0);

    auto s = shaper (ClipShaper::diode, 0.3f);
    // Every state is dirtied first, so the comparison below shows that prepare clears it.
    s.pre.z1 = s.post.z2 = s.dc.x1 = s.dc.y1 = 0.5;
    s.prepare (kOversampledRate);

    // pre boosts 6 dB below 150 Hz and post cuts the same amount, so together they cancel.
    const auto expectedPre = kesh::Biquad::lowShelf (kOversampledRate, 150.0, 0.6, 6.0);
    const auto expectedPost = kesh::Biquad::lowShelf (kOversampledRate, 150.0, 0.6, -6.0);
    EXPECT_EQ (s.pre.b0, expectedPre.b0);
    EXPECT_EQ (s.pre.a1, expectedPre.a1);
    EXPECT_EQ (s.post.b2, expectedPost.b2);
    EXPECT_EQ (s.post.a2, expectedPost.a2);
    // A 2 Hz corner at the oversampled rate, by the formula the DcBlocker test checks for
    // withCorner.
    EXPECT_DOUBLE_EQ (s.dc.r, std::exp (-2.0 * std::numbers::pi * 2.0 / kOversampledRate));
    expectSameStates (s, ClipShaper {});
    EXPECT_EQ (s.mode, ClipShaper::diode);
    EXPECT_EQ (s.knee, 0.3f);

    // Values of denormal scale are flushed in all three filters; dc.x1 at 0.25 shows that only
    // tiny values go.
    s.pre.z1 = 1.0e-31;
    s.post.z2 = -1.0e-31;
    s.dc.y1 = 1.0e-31;
    s.dc.x1 = 0.25;
    s.snapToZero();
    EXPECT_EQ (s.pre.z1, 0.0);
    EXPECT_EQ (s.post.z2, 0.0);
    EXPECT_EQ (s.dc.y1, 0.0);
    EXPECT_EQ (s.dc.x1, 0.25);
}

TEST (ClipShaper, TransformerClipsLowFrequenciesFirst)
{
    // The shelves cancel, so below the knee the character is transparent.
    EXPECT_LT (largestChange (preparedShaper (ClipShaper::transformer, 0.0f), 0.45, 50.0), 1.0e-9);
    // At 0.7 the +6 dB boost takes 50 Hz past full scale, but not 10 kHz.
    EXPECT_GT (largestChange (preparedShaper (ClipShaper::transformer, 0.0f), 0.7, 50.0), 0.05);
    // 10 kHz lies far above the 150 Hz shelf, so 0.7 gets no boost and never reaches the clip.
    EXPECT_LT (largestChange (preparedShaper (ClipShaper::transformer, 0.0f), 0.7, 10000.0), 1.0e-9);
    // Digital treats both alike.
    EXPECT_LT (largestChange (preparedShaper (ClipShaper::digital, 0.0f), 0.7, 50.0), 1.0e-12);
}

TEST (ClipShaper, OutputStaysWithinFullScaleForAnyInput)
{
    // A fixed seed gives the same inputs on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> exponent (-3.0, 300.0);
    const double extremes[] = { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() };

    for (int mode : { 0, 1, 2 })
        for (float knee : { 0.0f, 0.5f, 1.0f })
        {
            auto s = preparedShaper (mode, knee);
            double worst = 0.0;
            for (int n = 0; n < 20000; ++n)
            {
                // In each block of 97 samples the first six are the extremes. The rest have
                // magnitudes from 10^−3 to 10^300, many far past the range of float, and the sign
                // alternates with n.
                const double magnitude = n % 97 < 6 ? extremes[n % 97] : std::pow (10.0, exponent (random));
                const double x = (n & 1) != 0 ? -magnitude : magnitude;
                const double y = s.process (x);
                // A non-finite output forces worst to infinity, so the bound below fails.
                worst = std::isfinite (y) ? std::max (worst, std::abs (y)) : std::numeric_limits<double>::infinity();
            }
            EXPECT_LE (worst, 1.0) << "mode " << mode << ", knee " << knee;
            // After the barrage the filters must still give a finite output for a plain input.
            EXPECT_TRUE (std::isfinite (s.process (0.1))) << "mode " << mode << ", knee " << knee;
        }
}

TEST (ClipShaper, NanGivesSilenceAndLeavesTheFiltersClean)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << "mode " << mode);
        auto s = preparedShaper (mode, 0.5f);
        // The warm-up makes the states non-zero, so any harm from the NaN would show in them.
        for (int n = 0; n < 100; ++n)
            s.process (sine (0.8, 100.0, n));

        const auto before = s;
        EXPECT_EQ (s.process (nan), 0.0);
        expectSameStates (s, before);

        // Had the NaN touched any state, the next outputs of s and twin would differ.
        auto twin = before;
        EXPECT_EQ (s.process (0.3), twin.process (0.3));

        // A softness that is not a number acts as a hard clip rather than poisoning the output.
        s.knee = static_cast<float> (nan);
        EXPECT_LE (std::abs (s.process (1.5)), 1.0);
        EXPECT_TRUE (std::isfinite (s.process (0.2)));
    }
}
