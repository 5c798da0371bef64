/*
 * Tests kesh::Biquad in two ways: by running samples through process, and by evaluating the
 * transfer function of its five coefficients with gainAt. The second way checks the shelf,
 * high-pass and identity designs at DC, Nyquist and the corner without waiting for the filter to
 * settle. The designs come from the static lowShelf, highShelf and highPass factories, which must
 * leave the states z1 and z2 at zero. The constants below feed one shelf case and the K-weighting
 * test.
 */
#include "kesh/Biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace
{
// Takes the denominator as 1 + a1 z^-1 + a2 z^-2, the sign convention process must also follow. At
// f = 0, z^-1 = 1 and the gain is (b0 + b1 + b2) / (1 + a1 + a2); at f = rate / 2, z^-1 = -1.
double gainAt (const kesh::Biquad& s, double frequency, double rate)
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * frequency / rate); // z^-1
    const auto num = s.b0 + s.b1 * z1 + s.b2 * z1 * z1;
    const auto den = 1.0 + s.a1 * z1 + s.a2 * z1 * z1;
    return std::abs (num / den);
}

// Compares exactly: rejected arguments must give the pass-through coefficients, not values close
// to them.
void expectIdentity (const kesh::Biquad& s)
{
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.b1, 0.0);
    EXPECT_EQ (s.b2, 0.0);
    EXPECT_EQ (s.a1, 0.0);
    EXPECT_EQ (s.a2, 0.0);
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
double gainToDb (double g) { return 20.0 * std::log10 (g); }

constexpr double kShelfF0 = 1681.974450955533;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfDb = 3.999843853973347;
constexpr double kHighPassF0 = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;
} // namespace

TEST (Biquad, StepFollowsTransposedDirectFormTwo)
{
    // y[n] = 0.5x + 0.25x[n-1] + 0.125x[n-2] + 0.5y[n-1] - 0.25y[n-2], worked by hand.
    kesh::Biquad s;
    s.b0 = 0.5;
    s.b1 = 0.25;
    s.b2 = 0.125;
    s.a1 = -0.5;
    s.a2 = 0.25;

    const double impulse[] = { 1.0, 0.0, 0.0, 0.0, 0.0, 2.0 };
    // Traced with feedback +0.5 y[n-1] − 0.25 y[n-2]: y2 = 0.125 + 0.25 − 0.125 = 0.25, y4 =
    // −0.25·0.25 = −0.0625, and the 2.0 at n = 5 gives 1 − 0.03125 = 0.96875, so old state carries
    // into a new input.
    const double expected[] = { 0.5, 0.5, 0.25, 0.0, -0.0625, 0.96875 };
    for (size_t n = 0; n < std::size (impulse); ++n)
        EXPECT_EQ (s.process (impulse[n]), expected[n]) << "sample " << n;

    // reset clears both states, so the first output is again b0·x = 0.5.
    s.reset();
    EXPECT_EQ (s.process (1.0), 0.5);

    kesh::Biquad identity;
    for (double x : { 0.3, -1.7, 1.0e6 })
        EXPECT_EQ (identity.process (x), x);

    // snapToZero flushes 1e-31 but keeps −1e-29, so its threshold lies between those magnitudes.
    s.z1 = 1.0e-31;
    s.z2 = -1.0e-29;
    s.snapToZero();
    EXPECT_EQ (s.z1, 0.0);
    EXPECT_EQ (s.z2, -1.0e-29);
}

TEST (Biquad, ShelvesReachTheirGainAtDcNyquistAndMidpoint)
{
    struct Case
    {
        bool low;
        double rate, f0, q, gainDb;
    };
    const Case cases[] = {
        { true, 384000.0, 150.0, 0.6, 6.0 },
        { true, 384000.0, 150.0, 0.6, -6.0 },
        { true, 44100.0, 150.0, 0.6, 6.0 },
        { false, 48000.0, kShelfF0, kShelfQ, kShelfDb },
        { false, 96000.0, 3000.0, 1.0, -12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << (c.low ? "low" : "high") << " shelf " << c.gainDb << " dB at " << c.rate);
        const auto s = c.low ? kesh::Biquad::lowShelf (c.rate, c.f0, c.q, c.gainDb)
                             : kesh::Biquad::highShelf (c.rate, c.f0, c.q, c.gainDb);
        const double shelf = dbToGain (c.gainDb);
        // A low shelf has its full gain at DC and 1 at Nyquist; a high shelf is the reverse. At f0
        // the gain is the square root: +6 dB gives about 1.995 at DC and 1.413 at f0.
        EXPECT_NEAR (gainAt (s, 0.0, c.rate), c.low ? shelf : 1.0, 1.0e-8);
        EXPECT_NEAR (gainAt (s, 0.5 * c.rate, c.rate), c.low ? 1.0 : shelf, 1.0e-8);
        EXPECT_NEAR (gainAt (s, c.f0, c.rate), std::sqrt (shelf), 1.0e-8); // half the gain in dB at f0
        EXPECT_EQ (s.z1, 0.0);
        EXPECT_EQ (s.z2, 0.0);
    }

    // The shelves of the Transformer character cancel each other exactly.
    const auto boost = kesh::Biquad::lowShelf (384000.0, 150.0, 0.6, 6.0);
    // A product of 1 at every frequency shows the −6 dB design is the exact inverse of the +6 dB
    // one.
    const auto cut = kesh::Biquad::lowShelf (384000.0, 150.0, 0.6, -6.0);
    for (double f : { 20.0, 150.0, 1000.0, 20000.0 })
        EXPECT_NEAR (gainAt (boost, f, 384000.0) * gainAt (cut, f, 384000.0), 1.0, 1.0e-9) << f << " Hz";
}

TEST (Biquad, HighPassIsThreeDbDownAtItsCorner)
{
    struct Case
    {
        double rate, f0;
    };
    for (const auto& c : { Case { 48000.0, 1000.0 }, Case { 44100.0, 38.0 }, Case { 768000.0, 38.0 }, Case { 8000.0, 3900.0 } })
    {
        SCOPED_TRACE (::testing::Message() << c.f0 << " Hz at " << c.rate);
        const auto s = kesh::Biquad::highPass (c.rate, c.f0, std::numbers::sqrt2 / 2.0);
        // With Q = √2/2 the corner lies 20·log10(1/√2) ≈ −3.0103 dB down. The 3900 Hz case at 8
        // kHz puts the corner near Nyquist.
        EXPECT_NEAR (gainToDb (gainAt (s, c.f0, c.rate)), -3.0103, 1.0e-4);
        EXPECT_NEAR (gainAt (s, 0.0, c.rate), 0.0, 1.0e-12);
        EXPECT_NEAR (gainAt (s, 0.5 * c.rate, c.rate), 1.0, 1.0e-12);
    }
}

TEST (Biquad, KWeightingLiftsHighFrequenciesByAboutFourDb)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 384000.0, 768000.0 })
    {
        SCOPED_TRACE (::testing::Message() << "rate " << rate);
        const auto shelf = kesh::Biquad::highShelf (rate, kShelfF0, kShelfQ, kShelfDb);
        // std::min keeps the corner below Nyquist; at every rate listed the constant is the
        // smaller value.
        const auto highPass = kesh::Biquad::highPass (rate, std::min (0.49 * rate, kHighPassF0), kHighPassQ);
        const auto db = [&] (double f) { return gainToDb (gainAt (shelf, f, rate) * gainAt (highPass, f, rate)); };

        EXPECT_NEAR (db (10000.0), 4.0, 0.01);
        EXPECT_NEAR (db (20000.0), 4.0, 0.01);
        EXPECT_GT (db (997.0), 0.3);
        EXPECT_LT (db (997.0), 0.6);
        EXPECT_LT (db (20.0), -13.0);
    }

    // The same lift through the running filters, on a 10 kHz sine at 48 kHz.
    const double rate = 48000.0;
    auto shelf = kesh::Biquad::highShelf (rate, kShelfF0, kShelfQ, kShelfDb);
    auto highPass = kesh::Biquad::highPass (rate, kHighPassF0, kHighPassQ);
    double peak = 0.0;
    // Two seconds of a unit sine. The peak comes only from the second second, after the start-up
    // transient, so its dB value is the steady gain.
    for (int n = 0; n < 2 * 48000; ++n)
    {
        const double y = highPass.process (shelf.process (std::sin (2.0 * std::numbers::pi * 10000.0 * n / rate)));
        if (n >= 48000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (gainToDb (peak), 4.0, 0.05);
}

TEST (Biquad, ArgumentsThatDescribeNoFilterGiveTheIdentity)
{
    const double nan = std::nan ("");
    struct Case
    {
        double rate, f0, q, gainDb;
    };
    // Each case breaks one argument: the rate is zero, negative or NaN, f0 is zero or at Nyquist,
    // Q is zero, or the gain is NaN.
    const Case cases[] = {
        { 0.0, 100.0, 0.7, 3.0 }, { -48000.0, 100.0, 0.7, 3.0 }, { 48000.0, 0.0, 0.7, 3.0 },
        { 48000.0, 24000.0, 0.7, 3.0 }, { 48000.0, 100.0, 0.0, 3.0 }, { 48000.0, 100.0, 0.7, nan },
        { nan, 100.0, 0.7, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz rate, f0 " << c.f0 << ", Q " << c.q << ", " << c.gainDb << " dB");
        expectIdentity (kesh::Biquad::lowShelf (c.rate, c.f0, c.q, c.gainDb));
        expectIdentity (kesh::Biquad::highShelf (c.rate, c.f0, c.q, c.gainDb));
        if (! std::isnan (c.gainDb)) // the high-pass takes no gain
            expectIdentity (kesh::Biquad::highPass (c.rate, c.f0, c.q));
    }
}
