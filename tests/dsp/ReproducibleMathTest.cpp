#include "dsp/ReproducibleMath.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** The float's place in the ordered line of floats, so that two floats' distance is counted in ulps. */
std::int64_t orderOf (float f)
{
    std::int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : i;
}

struct Function
{
    const char* name;
    float (*one) (float);
    void (*many) (const float*, float*, int);
    long double (*reference) (long double);
    float low, high;
};
} // namespace

TEST (ReproducibleMath, EachFunctionIsCorrectlyRoundedOverItsRangeAndTheSameManyAtATime)
{
    // A dense sweep of the floats of each range (every 499th, both signs where the range has them),
    // against long double rounded once (every float of the ranges was checked so, once: no misses).
    const Function functions[] = {
        { "sin", tessilo::reproducibleSin, tessilo::reproducibleSines, [] (long double x) { return sinl (x); }, -16.0f, 16.0f },
        { "cos", tessilo::reproducibleCos, tessilo::reproducibleCosines, [] (long double x) { return cosl (x); }, -16.0f, 16.0f },
        { "exp", tessilo::reproducibleExp, tessilo::reproducibleExps, [] (long double x) { return expl (x); }, -104.0f, 88.0f },
    };
    for (const auto& f : functions)
    {
        std::vector<float> inputs;
        for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 499)
        {
            float x;
            std::memcpy (&x, &bits, sizeof x);
            for (float v : { x, -x })
                if (v >= f.low && v <= f.high)
                    inputs.push_back (v);
        }
        std::vector<float> many (inputs.size());
        f.many (inputs.data(), many.data(), (int) inputs.size());

        std::int64_t worst = 0, misses = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const float one = f.one (inputs[i]);
            ASSERT_EQ (orderOf (many[i]), orderOf (one)) << f.name << " at " << inputs[i];
            const auto distance = std::abs (orderOf (one) - orderOf ((float) f.reference (inputs[i])));
            worst = std::max (worst, distance);
            misses += distance > 0 ? 1 : 0;
        }
        EXPECT_EQ (misses, 0) << f.name << " of " << inputs.size() << ", at most " << worst << " ulp off";
    }

    // Powers of every 4999th float from 0 to 1 to the exponents the envelopes use: within an ulp,
    // and the correctly rounded float but for a few in a million.
    for (float exponent : { 0.3f, 0.35f, 0.6f, 1.2f, 1.5f, 1.95f, 3.1f })
    {
        std::vector<float> bases;
        for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 4999)
        {
            float x;
            std::memcpy (&x, &bits, sizeof x);
            bases.push_back (x);
        }
        bases.push_back (1.0f);
        std::vector<float> many (bases.size());
        tessilo::reproduciblePows (bases.data(), exponent, many.data(), (int) bases.size());
        std::int64_t worst = 0, misses = 0;
        for (size_t i = 0; i < bases.size(); ++i)
        {
            const float one = tessilo::reproduciblePow (bases[i], exponent);
            ASSERT_EQ (orderOf (many[i]), orderOf (one)) << "pow at " << bases[i];
            const auto distance = std::abs (orderOf (one) - orderOf ((float) powl (bases[i], exponent)));
            worst = std::max (worst, distance);
            misses += distance > 0 ? 1 : 0;
        }
        EXPECT_LE (worst, 1) << exponent;
        EXPECT_LE (misses, 2) << exponent << " of " << bases.size();
    }
    EXPECT_EQ (tessilo::reproduciblePow (0.0f, 1.5f), 0.0f);
    EXPECT_EQ (tessilo::reproduciblePow (1.0f, 1.5f), 1.0f);

    // Odd and even where they should be, to the bit, and the ends of the ranges.
    EXPECT_EQ (tessilo::reproducibleSin (0.0f), 0.0f);
    EXPECT_EQ (tessilo::reproducibleCos (0.0f), 1.0f);
    EXPECT_EQ (tessilo::reproducibleSin (-2.5f), -tessilo::reproducibleSin (2.5f));
    EXPECT_EQ (tessilo::reproducibleCos (-2.5f), tessilo::reproducibleCos (2.5f));
    EXPECT_EQ (tessilo::reproducibleExp (0.0f), 1.0f);
    EXPECT_GT (tessilo::reproducibleExp (-103.0f), 0.0f); // a subnormal
    EXPECT_EQ (tessilo::reproducibleExp (-104.0f), (float) expl (-104.0L));
}
