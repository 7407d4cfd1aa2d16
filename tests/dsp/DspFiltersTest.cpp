// Tone control and swept filter, measured on steady sines against the analogue prototype that the
// trapezoidal filter maps onto (frequency axis warped by tan).
#include "dsp/DspToolkit.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

using namespace tessilo;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

/** Gain in dB of a filter on a sine, measured over its second half (after the filter has settled). */
double measuredGainDb (const std::function<void (Buffer&)>& filter, double frequency)
{
    auto b = testing_support::sine (frequency, rate, 48000, 0.5f, 1);
    const auto before = rmsOf (b, 0, 24000, 24000);
    filter (b);
    return 20.0 * std::log10 (rmsOf (b, 0, 24000, 24000) / before);
}

/** Power response of one state-variable stage with damping k at the warped frequency ratio. */
double stagePower (int type, double frequency, double cutoff, double k)
{
    const double x = std::tan (pi * frequency / rate) / std::tan (pi * cutoff / rate);
    const double denominator = (1.0 - x * x) * (1.0 - x * x) + k * k * x * x;
    const double numerator = type == 0 ? 1.0 : type == 1 ? x * x * x * x : x * x;
    return numerator / denominator;
}

double db (double power) { return 10.0 * std::log10 (power); }
} // namespace

TEST (ApplyTone, TinyTonesLeaveTheBufferBitIdentical)
{
    for (float tone : { 0.0f, 0.005f, -0.005f, 0.0099f, -0.0099f })
    {
        const auto original = testing_support::noise (4096);
        auto b = original;
        applyTone (b, tone, rate);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (b.getReadPointer (ch), original.getReadPointer (ch), 4096 * sizeof (float)), 0) << tone;
    }
}

TEST (ApplyTone, MatchesTwoStagesOfTheComputedCutoff)
{
    // tone -1: low-pass at 20000 * 2^-6.5 = 221 Hz; tone +1: high-pass at 20 * 2^7.5 = 3620 Hz;
    // tone -0.5: low-pass at 20000 * 2^-3.25 = 2102 Hz; tone +0.4: high-pass at 20 * 2^3 = 160 Hz.
    struct Case { float tone; int type; double cutoff; };
    const Case cases[] = { { -1.0f, 0, 220.97 }, { 1.0f, 1, 3620.39 }, { -0.5f, 0, 2102.2 }, { 0.4f, 1, 160.0 } };
    const double k = 1.0 / 0.6;

    for (const auto& c : cases)
        for (double ratio : { 0.25, 0.6025, 1.0, 1.66, 4.0 })
        {
            const double f = c.cutoff * ratio;
            const double expected = 2.0 * db (stagePower (c.type, f, c.cutoff, k));
            const double got = measuredGainDb ([&] (Buffer& b) { applyTone (b, c.tone, rate); }, f);
            EXPECT_NEAR (got, expected, 0.1) << "tone " << c.tone << " at " << f << " Hz";
        }

    // The -3 dB point of two Q 0.6 stages sits at 0.6 x cutoff (low-pass) and 1.66 x cutoff
    // (high-pass); at 6 kHz the tan warping moves it by a little.
    EXPECT_NEAR (measuredGainDb ([] (Buffer& b) { applyTone (b, -1.0f, rate); }, 220.97 * 0.6025), -3.0, 0.15);
    EXPECT_NEAR (measuredGainDb ([] (Buffer& b) { applyTone (b, 1.0f, rate); }, 3620.39 * 1.6597), -3.0, 0.3);
    EXPECT_NEAR (measuredGainDb ([] (Buffer& b) { applyTone (b, -1.0f, rate); }, 220.97), 2.0 * db (0.36), 0.1);
}

TEST (ApplyTone, CutoffIsClampedBelowNyquist)
{
    // At 22.05 kHz tone -0.02 asks for 18.2 kHz, above 0.45 x rate: the filter runs at 9922.5 Hz,
    // stays stable and passes 1 kHz.
    const double lowRate = 22050.0;
    auto b = testing_support::sine (1000.0, lowRate, 22050, 0.5f, 1);
    applyTone (b, -0.02f, lowRate);
    EXPECT_NEAR (rmsOf (b, 0, 11025, 11025), 0.5f / std::sqrt (2.0f), 0.01f);
    EXPECT_TRUE (std::isfinite (peakLevel (b)));
}

TEST (ApplySweepFilter, TypesMatchOneStageAtAFixedCutoff)
{
    const double cutoff = 1000.0, q = 0.9;
    for (auto type : { FilterType::lowPass, FilterType::highPass, FilterType::bandPass })
        for (double f : { 250.0, 1000.0, 4000.0 })
        {
            const double expected = db (stagePower ((int) type, f, cutoff, 1.0 / q));
            const double got = measuredGainDb ([&] (Buffer& b) { applySweepFilter (b, type, rate, (float) q, [] (double) { return 1000.0; }); }, f);
            EXPECT_NEAR (got, expected, 0.1) << "type " << (int) type << " at " << f << " Hz";
        }
    // Band-pass peaks at q at the cutoff.
    EXPECT_NEAR (measuredGainDb ([] (Buffer& b) { applySweepFilter (b, FilterType::bandPass, rate, 2.0f, [] (double) { return 1000.0; }); }, 1000.0),
                 20.0 * std::log10 (2.0), 0.05);
}

TEST (ApplySweepFilter, CutoffFollowsProgressThroughTheBuffer)
{
    // A 5 kHz sine through a low-pass that opens half way: muted before, passed after.
    auto b = testing_support::sine (5000.0, rate, 48001, 0.5f, 2);
    std::vector<double> progress;
    applySweepFilter (b, FilterType::lowPass, rate, 0.7f, [&] (double p) { progress.push_back (p); return p < 0.5 ? 100.0 : 20000.0; });

    ASSERT_EQ (progress.size(), (size_t) (48001 + 31) / 32);
    EXPECT_EQ (progress.front(), 0.0);
    EXPECT_DOUBLE_EQ (progress[1], 32.0 / 48000.0);
    EXPECT_DOUBLE_EQ (progress.back(), 48000.0 / 48000.0);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_LT (rmsOf (b, ch, 12000, 10000), 0.001f);
        EXPECT_NEAR (rmsOf (b, ch, 30000, 10000), 0.5f / std::sqrt (2.0f), 0.02f);
    }
}

TEST (ApplySweepFilter, WildCutoffsAndQStayFinite)
{
    auto b = testing_support::noise (9600);
    applySweepFilter (b, FilterType::bandPass, rate, 0.0f, [] (double p) { return p < 0.3 ? std::nan ("") : p < 0.6 ? 1.0e9 : -5.0; });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 9600; ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (ch, i)));
}

TEST (ApplySweepThenTone, GivesTheSweepAndThenTheToneBitForBit)
{
    // Stereo and three channels (a group of two and one alone), longer than a chunk; the one pass
    // must round the sweep's output to float as the sweep's own pass does.
    juce::Random random (5);
    for (int channels : { 2, 3 })
        for (auto type : { FilterType::lowPass, FilterType::highPass, FilterType::bandPass })
            for (float tone : { -0.6f, 0.0f, 0.5f })
            {
                Buffer expected (channels, 3000);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < expected.getNumSamples(); ++i)
                        expected.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
                auto actual = expected;
                auto cutoff = [] (double p) { return 18000.0 * std::exp2 (-6.0 * p); };
                applySweepFilter (expected, type, 48000.0, 0.9f, cutoff);
                applyTone (expected, tone, 48000.0);
                applySweepThenTone (actual, type, 48000.0, 0.9f, cutoff, tone);
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ (std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c), sizeof (float) * 3000), 0)
                        << channels << " channels, type " << (int) type << ", tone " << tone;
            }
}

TEST (ApplyFixedFilter, GivesTheSweepOfAConstantCutoffBitForBit)
{
    // Lengths either side of the coefficients' 32-sample blocks, mono and stereo, and cutoffs the
    // sweep would clamp (below 10 Hz, above 0.45 of the rate, not a number).
    juce::Random random (11);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int length : { 1, 31, 32, 33, 4100 })
        for (int channels : { 1, 2 })
            for (auto type : { FilterType::lowPass, FilterType::highPass, FilterType::bandPass })
                for (double cutoff : { 900.0, 3.0, 30000.0, nan })
                {
                    Buffer expected (channels, length);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < length; ++i)
                            expected.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
                    auto actual = expected;
                    applySweepFilter (expected, type, 44100.0, 0.7f, [cutoff] (double) { return cutoff; });
                    applyFixedFilter (actual, type, 44100.0, 0.7f, cutoff);
                    for (int c = 0; c < channels; ++c)
                        EXPECT_EQ (std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c), sizeof (float) * (size_t) length), 0)
                            << length << " samples, " << channels << " channels, type " << (int) type << ", cutoff " << cutoff;
                }
}

TEST (SweepThenToneInChunks, UnevenChunksGiveTheWholePassBitForBit)
{
    // Chunks from one sample to thousands, shorter and longer than any run-in the stages need, so
    // that the states carry from chunk to chunk whichever loop a chunk takes; with and without the
    // sweep, for both signs of tone.
    juce::Random random (17);
    const std::vector<int> lengths { 1, 3, 11, 12, 13, 31, 64, 1000, 5, 2500 };
    int total = 0;
    for (int n : lengths)
        total += n;
    const std::function<double (double)> sweep = [] (double p) { return 16000.0 * std::exp2 (-5.0 * p); };
    for (const auto& cutoff : { sweep, std::function<double (double)>() })
        for (float tone : { -0.6f, 0.5f })
        {
            Buffer expected (2, total);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < total; ++i)
                    expected.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
            auto actual = expected;
            applySweepThenTone (expected, FilterType::lowPass, 48000.0, 0.9f, cutoff, tone);
            const auto filter = sweepThenToneInChunks (actual, FilterType::lowPass, 48000.0, 0.9f, cutoff, tone, {});
            int from = 0;
            for (int n : lengths)
            {
                filter (from, n);
                from += n;
            }
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c), sizeof (float) * (size_t) total), 0)
                    << (cutoff ? "sweep" : "no sweep") << ", tone " << tone << ", channel " << c;
        }
}

TEST (ApplySweepThenTone, AChannelAloneGetsTheSamplesItGetsInAPair)
{
    // A third channel, a copy of the first, is filtered in a group of its own (another loop from
    // the pair's), and must come out as the first does.
    juce::Random random (23);
    const std::function<double (double)> sweep = [] (double p) { return 300.0 * std::exp2 (5.5 * p); };
    for (const auto& cutoff : { sweep, std::function<double (double)>() })
        for (auto type : { FilterType::lowPass, FilterType::highPass, FilterType::bandPass })
            for (float tone : { -0.8f, 0.0f, 0.7f })
            {
                Buffer b (3, 5000);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        b.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
                b.copyFrom (2, 0, b, 0, 0, b.getNumSamples());
                applySweepThenTone (b, type, 48000.0, 1.1f, cutoff, tone);
                EXPECT_EQ (std::memcmp (b.getReadPointer (0), b.getReadPointer (2), sizeof (float) * 5000), 0)
                    << (cutoff ? "sweep" : "no sweep") << ", type " << (int) type << ", tone " << tone;
            }
}
