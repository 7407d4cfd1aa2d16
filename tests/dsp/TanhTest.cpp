#include "dsp/Tanh.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
/** The float's place in the ordered line of floats, so that two floats' distance is counted in ulps. */
std::int64_t orderOf (float f)
{
    std::int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : i;
}
} // namespace

TEST (ReproducibleTanh, StaysWithinTwoUlpsOfTheLibraryOverEveryRange)
{
    // A dense sweep of the float line from the smallest subnormal through the largest finite float,
    // each value and its negative; the library's tanhf is itself up to an ulp or two off.
    std::int64_t worst = 0;
    float worstAt = 0.0f;
    for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 251)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        for (float v : { x, -x })
        {
            const auto distance = std::abs (orderOf (tessilo::reproducibleTanh (v)) - orderOf (std::tanh (v)));
            if (distance > worst)
            {
                worst = distance;
                worstAt = v;
            }
        }
    }
    EXPECT_LE (worst, 2) << "at " << worstAt;

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (tessilo::reproducibleTanh (inf), 1.0f);
    EXPECT_EQ (tessilo::reproducibleTanh (-inf), -1.0f);
    EXPECT_EQ (tessilo::reproducibleTanh (9.1f), 1.0f);
    EXPECT_TRUE (std::signbit (tessilo::reproducibleTanh (-0.0f)));
    EXPECT_TRUE (std::isnan (tessilo::reproducibleTanh (std::numeric_limits<float>::quiet_NaN())));
}

#if TESSILO_AVX2_KERNELS
__attribute__ ((target ("avx2"))) static void tanhOfEight (const float* in, float* out)
{
    _mm256_storeu_ps (out, tessilo::reproducibleTanh8 (_mm256_loadu_ps (in)));
}

TEST (ReproducibleTanh, EightLanesAtATimeGiveTheSameBitsAsOne)
{
    if (! tessilo::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    // Runs of eight neighbouring floats across the whole line (each run of one kind, near zero or
    // not), and the same runs with one lane of the other kind, so each way through is taken.
    float in[8], out[8];
    for (std::uint64_t start = 0; start < (1ull << 32); start += 8 * 4099)
        for (int mixed = 0; mixed < 2; ++mixed)
        {
            for (int lane = 0; lane < 8; ++lane)
            {
                const auto bits = (std::uint32_t) (start + (std::uint64_t) lane);
                std::memcpy (&in[lane], &bits, sizeof bits);
            }
            if (mixed == 1)
                in[(start / 8) % 8] = std::abs (in[(start / 8 + 1) % 8]) < 0.0625f ? 3.0f : 0.01f;
            tanhOfEight (in, out);
            for (int lane = 0; lane < 8; ++lane)
            {
                const float one = tessilo::reproducibleTanh (in[lane]);
                ASSERT_EQ (std::memcmp (&one, &out[lane], sizeof one), 0) << "at " << in[lane];
            }
        }
}
#endif
