/*
 * Tests kesh::DcBlocker, whose pole r is set by withCorner as exp(−2π·corner/rate) and which
 * passes its first sample unchanged from a cleared state. An offset riding on audio is removed
 * while the audio keeps its level. A corner or rate that is not positive, or a NaN rate, keeps the
 * default pole.
 */
#include "kesh/DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST (DcBlocker, RemovesDcAndPassesAudio)
{
    const double rate = 48000.0;
    auto blocker = kesh::DcBlocker::withCorner (5.0, rate);
    // 5 Hz at 48 kHz gives r ≈ 0.999346.
    EXPECT_DOUBLE_EQ (blocker.r, std::exp (-2.0 * std::numbers::pi * 5.0 / rate));

    // A 1 kHz sine riding on an offset of 0.5: the offset goes, the sine stays.
    double peak = 0.0, sum = 0.0;
    for (int n = 0; n < 2 * 48000; ++n)
    {
        const double sine = std::sin (2.0 * std::numbers::pi * 1000.0 * n / rate);
        const double y = blocker.process (0.5 + sine);
        if (n == 0)
        {
            EXPECT_EQ (y, 0.5 + sine);
        }
        if (n >= 48000)
        {
            peak = std::max (peak, std::abs (y));
            sum += y;
        }
    }
    // Over the second second the sine completes exactly 1000 cycles and sums to about zero, so the
    // mean measures the offset that is left.
    EXPECT_NEAR (sum / 48000.0, 0.0, 1.0e-6);
    EXPECT_NEAR (peak, 1.0, 1.0e-3);

    blocker.reset();
    // reset clears the state, so the first sample passes unchanged again.
    EXPECT_EQ (blocker.process (0.25), 0.25);

    blocker.y1 = 1.0e-31;
    blocker.snapToZero();
    EXPECT_EQ (blocker.y1, 0.0);
}

TEST (DcBlocker, CornerThatIsNotPositiveKeepsTheDefaultPole)
{
    const double defaultR = kesh::DcBlocker {}.r;
    EXPECT_EQ (kesh::DcBlocker::withCorner (0.0, 48000.0).r, defaultR);
    EXPECT_EQ (kesh::DcBlocker::withCorner (5.0, 0.0).r, defaultR);
    EXPECT_EQ (kesh::DcBlocker::withCorner (-5.0, 48000.0).r, defaultR);
    EXPECT_EQ (kesh::DcBlocker::withCorner (5.0, std::nan ("")).r, defaultR);
}
