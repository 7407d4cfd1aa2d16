// Magnitude-only resynthesis: lengths, frame placement, pitch, level, stereo and the random draws.
#include "dsp/DspToolkit.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <thread>

using namespace tessilo;
using testing_support::StoppingThread;

namespace
{
// Shared by the sine sources and powerAt, so a frequency in Hz means the same number of radians
// per sample in both.
constexpr double rate = 48000.0;

// Returns the squared magnitude of one DFT-like sum at the given frequency, without normalising by
// length. The value grows with the sample count, so only compare results taken over buffers of
// equal length, as the pitch test does with ratios.
double powerAt (const Buffer& b, int channel, double frequency)
{
    // Goertzel over the whole channel.
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // A two-pole resonator tuned to w: s1 and s2 hold the previous two states, and the closing
        // formula turns them into power without needing the phase.
        const double s = b.getSample (channel, i) + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2;
}

// Ignores the progress argument, so every output frame analyses the same spot in the source.
std::function<double (double)> constantPosition (double position)
{
    return [position] (double) { return position; };
}

} // namespace

// Order 11 means 2^11 = 2048 samples. The spectrum needs 1025 complex bins, DC to Nyquist
// inclusive, stored as real and imaginary floats: 2 * 1025 = 2050.
TEST (SpectralFrame, HoldsAPeriodicHannWindowAndZeroedBuffers)
{
    SpectralFrame frame (11);
    EXPECT_EQ (frame.size, 2048);
    ASSERT_EQ (frame.time.size(), 2048u);
    ASSERT_EQ (frame.bins.size(), 2050u);
    ASSERT_EQ (frame.window.size(), 2048u);
    EXPECT_EQ (frame.window[0], 0.0f);
    EXPECT_FLOAT_EQ (frame.window[1024], 1.0f);
    EXPECT_FLOAT_EQ (frame.window[512], 0.5f);
    EXPECT_FLOAT_EQ (frame.window[1], frame.window[2047]); // periodic: symmetric about N / 2
    for (size_t i = 0; i < frame.time.size(); ++i)
        ASSERT_EQ (frame.time[i], 0.0f);
    for (size_t i = 0; i < frame.bins.size(); ++i)
        ASSERT_EQ (frame.bins[i], 0.0f);
}

TEST (SpectralFrame, QuarterHopOverlapAddRebuildsTheInputAndReadsASineAtItsBin)
{
    // Frames from three hops before the start cover every sample four times.
    SpectralFrame frame (10);
    const int hop = frame.size / 4, length = 8192;
    const auto input = testing_support::noise (length, 0.5f, 1);
    std::vector<float> out ((size_t) length, 0.0f);
    // Hop is 256, so sample 0 is covered by the frames starting at -768, -512, -256 and 0.
    // Starting any later would leave the first samples with fewer than four overlaps and too low a
    // level. The frames at both ends reach outside the input, which is why the calls take its
    // length as well as the start.
    for (int start = -3 * hop; start < length; start += hop)
    {
        frame.forward (input.getReadPointer (0), length, start);
        frame.inverseFromHalfSpectrum();
        frame.overlapAdd (out.data(), length, start);
    }
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR (out[(size_t) i], input.getSample (0, i), 1.0e-5f) << i;

    // A sine at bin 64 of a 1024-point frame: its magnitude peaks there, at N/4 for a Hann window.
    const auto sine = testing_support::sine (64.0 * rate / 1024.0, rate, 1024, 1.0f, 1);
    // The tone is 64 * 48000 / 1024 = 3000 Hz, a whole number of cycles per frame. A Hann window
    // then spreads it only to the neighbouring bins, so bin 70 holds just rounding error. The peak
    // is amplitude 1 * N/2 * the window's mean of 0.5 = 256.
    frame.forward (sine.getReadPointer (0), 1024, 0);
    std::vector<float> magnitudes ((size_t) 513);
    frame.magnitudes (magnitudes.data());
    EXPECT_NEAR (magnitudes[64], 256.0f, 0.5f);
    EXPECT_EQ (magnitudes[64], frame.magnitude (64));
    EXPECT_LT (magnitudes[70], 1.0e-3f);
}

TEST (RealFft, SharedPlansGiveEveryThreadTheSameBitsAndInvertToNTimesTheInput)
{
    // Sizes met first on the threads themselves, so planning races with the transforms too.
    constexpr int threads = 4, orders[] = { 9, 12 };
    // Runs a forward and an inverse transform on seeded noise and hands back both raw results for
    // bitwise comparison. The inverse leaves a factor of n in place, hence the division in the
    // check. A failed ASSERT leaves only this lambda, not the whole test.
    auto roundTrips = [&] (int order, int seed, std::vector<float>& spectrum, std::vector<float>& back)
    {
        const RealFft fft (order);
        const int n = fft.size();
        FftBuffer time ((size_t) n), bins ((size_t) n + 2);
        const auto input = testing_support::noise (n, 0.5f, 1, seed);
        std::copy (input.getReadPointer (0), input.getReadPointer (0) + n, time.data());
        fft.forward (time.data(), bins.data());
        // Copied before the inverse runs, so the comparison sees the forward result whatever the
        // inverse does with its input.
        spectrum.assign (bins.data(), bins.data() + n + 2);
        fft.inverseUnscaled (bins.data(), time.data());
        back.assign (time.data(), time.data() + n);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i] / (float) n, input.getSample (0, i), 1.0e-6f) << order << " " << i;
    };

    for (int order : orders)
    {
        // Sized before the threads start: each thread writes only its own slot, so no lock is
        // needed, and the results are read only after the joins.
        std::vector<std::vector<float>> spectra (threads), backs (threads);
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back ([&, t] { roundTrips (order, 1 + t % 2, spectra[(size_t) t], backs[(size_t) t]); });
        for (auto& thread : running)
            thread.join();
        // Seeds alternate 1, 2, 1, 2, so thread 2 must match thread 0 and thread 3 must match
        // thread 1.
        for (int t = 2; t < threads; ++t)
        {
            EXPECT_EQ (spectra[(size_t) t], spectra[(size_t) (t % 2)]) << order;
            EXPECT_EQ (backs[(size_t) t], backs[(size_t) (t % 2)]) << order;
        }
        // Once more on the main thread, after the joins, when this size has already been used: the
        // bits must equal those made while the threads were competing.
        std::vector<float> spectrum, back;
        roundTrips (order, 1, spectrum, back);
        EXPECT_EQ (spectrum, spectra[0]) << order;
    }
}

TEST (SpectralResynth, OutputLengthsAndFiniteStereo)
{
    const auto source = mixToMono (testing_support::noise (48000));
    // Covers an empty output, outputs shorter than one hop of 512, exact multiples of it, and
    // 100003, which ends partway through a hop.
    for (int n : { 0, 1, 100, 4096, 48000, 100003 })
    {
        juce::Random random (5);
        const auto out = spectralResynth (source, n, 11, constantPosition (24000), { Voice {} }, 3, random);
        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (SpectralResynth, AnalysisFramesSitAroundTheCentre)
{
    // Three averaged frames of 2048 one hop (512) apart around centre C read C - 1536 to C + 1535;
    // the first sample of each frame has window weight 0, so an impulse is heard only inside
    // C - 1535 .. C + 1535.
    const int centre = 10000;
    struct Case { int impulseAt; bool heard; };
    for (const auto& c : { Case { centre - 1536, false }, Case { centre - 1535, true }, Case { centre, true },
                           Case { centre + 1535, true }, Case { centre + 1536, false } })
    {
        Buffer source (1, 20000);
        source.clear();
        source.setSample (0, c.impulseAt, 1.0f);
        juce::Random random (1);
        // The fraction 0.9 pins truncation of the position: rounding up to 10001 would move the
        // range one sample later and silence the impulse at centre - 1535.
        const auto out = spectralResynth (source, 8192, 11, constantPosition (centre + 0.9), { Voice {} }, 3, random);
        // Compared with exactly zero because the window weight one sample into a frame is only
        // about 2e-6, so the earliest audible impulse is extremely faint.
        EXPECT_EQ (peakLevel (out) > 0.0f, c.heard) << c.impulseAt;
    }
}

// The half comes from powers: the analysis window keeps 3/8 of the noise power, four overlapping
// squared synthesis windows sum to 3/2, and the gain contributes (2/3)^2 = 4/9. The product is
// 1/4, so the RMS ratio is 1/2.
TEST (SpectralResynth, LevelFollowsTheSourceAndVoicesAddAsPowers)
{
    // Random phases spread each frame's energy evenly; with the window applied twice and the
    // 2/3 overlap gain, stationary noise comes back at half its RMS.
    const auto source = mixToMono (testing_support::noise (96000, 0.5f, 1));
    const double sourceRms = rmsOf (source, 0, 0, 96000);
    // Stays between 20000 and 76000, so the 4096-sample frames never run off the 96000-sample
    // source and lose level.
    auto positionOf = [] (double p) { return 20000.0 + p * 56000.0; };

    struct Case { std::vector<Voice> voices; double expectedRatio; };
    // Gain scales the level directly, while two equal voices add as powers, giving sqrt (2) rather
    // than 2. No voices, or voices whose ratio is zero or negative, must give silence.
    const Case cases[] = {
        { { Voice { 1.0, 1.0f } }, 0.5 },
        { { Voice { 1.0, 2.0f } }, 1.0 },
        { { Voice { 1.0, 1.0f }, Voice { 1.0, 1.0f } }, 0.5 * std::sqrt (2.0) },
        { {}, 0.0 },
        { { Voice { 0.0, 1.0f }, Voice { -1.0, 1.0f } }, 0.0 },
    };
    for (const auto& c : cases)
    {
        juce::Random random (77);
        const auto out = spectralResynth (source, 96000, 12, positionOf, c.voices, 1, random);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsOf (out, ch, 8192, 80000) / sourceRms, c.expectedRatio, 0.05 + 0.05 * c.expectedRatio)
                << c.voices.size() << " voices, channel " << ch;
    }
}

TEST (SpectralResynth, ChannelsAreDecorrelatedAndVoicesShiftPitch)
{
    // Broadband noise: independent phases per channel leave the two sides uncorrelated.
    {
        const auto source = mixToMono (testing_support::noise (96000));
        juce::Random random (3);
        const auto out = spectralResynth (source, 96000, 11, [] (double p) { return p * 96000.0; }, { Voice {} }, 3, random);
        // Normalised correlation: 1 for identical sides, near 0 for independent ones.
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (int i = 0; i < 96000; ++i)
        {
            const double l = out.getSample (0, i), r = out.getSample (1, i);
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }
        ASSERT_GT (ll, 0.0);
        EXPECT_LT (std::abs (lr / std::sqrt (ll * rr)), 0.05);
    }

    // A voice of ratio 2 moves a 1 kHz sine up an octave.
    const auto source = testing_support::sine (1000.0, rate, 48000, 0.5f, 1);
    juce::Random random (3);
    const auto out = spectralResynth (source, 48000, 12, constantPosition (24000), { Voice { 2.0, 1.0f } }, 3, random);
    for (int ch = 0; ch < 2; ++ch)
    {
        // A factor of 1000 in power is 30 dB: the original pitch must be gone, and nothing
        // comparable may appear at 3 kHz.
        EXPECT_GT (powerAt (out, ch, 2000.0), 1000.0 * powerAt (out, ch, 1000.0));
        EXPECT_GT (powerAt (out, ch, 2000.0), 1000.0 * powerAt (out, ch, 3000.0));
    }
}

TEST (SpectralResynth, DrawsTwoChannelsOfPhasesPerFrameFromTheCallersGenerator)
{
    const auto source = mixToMono (testing_support::noise (30000));
    const int n = 10000, order = 11, hop = 512, half = 1024;
    juce::Random a (42), b (42);
    const auto first = spectralResynth (source, n, order, constantPosition (15000), { Voice {} }, 2, a);
    const auto second = spectralResynth (source, n, order, constantPosition (15000), { Voice {} }, 2, b);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (first.getReadPointer (ch), second.getReadPointer (ch), sizeof (float) * n), 0);

    // Frames -3 .. n / hop + 1, each with half - 1 draws per channel.
    const int frames = n / hop + 1 + 3 + 1;
    juce::Random replay (42);
    for (int i = 0; i < frames * 2 * (half - 1); ++i)
        replay.nextInt();
    // The next values agree only if both generators have advanced equally far, so this checks the
    // draw count without counting calls.
    EXPECT_EQ (a.nextInt(), replay.nextInt());

    // The position function's own draws come first in each frame and change the phases.
    juce::Random c (42);
    // The callback and the resynthesis share c, so each position draw shifts the phase draws that
    // follow it.
    const auto drawing = spectralResynth (source, n, order, [&] (double) { c.nextInt(); return 15000.0; }, { Voice {} }, 2, c);
    EXPECT_NE (std::memcmp (drawing.getReadPointer (0), first.getReadPointer (0), sizeof (float) * n), 0);
}

TEST (SpectralResynth, ProgressRunsFromZeroToOneAcrossTheOutput)
{
    const auto source = mixToMono (testing_support::noise (20000));
    std::vector<double> progress;
    juce::Random random (1);
    spectralResynth (source, 8192, 11, [&] (double p) { progress.push_back (p); return 10000.0; }, { Voice {} }, 1, random);
    // One call per output frame, in frame order: entry i belongs to frame i - 3, so 8192 samples
    // give frames -3 to 17, 21 in all. Entry 4 is frame 1, at 512 / 8192, and the last frame
    // starts beyond the end and clamps to 1.
    ASSERT_EQ (progress.size(), (size_t) (8192 / 512 + 5));
    EXPECT_EQ (progress[0], 0.0);  // frames before the start clamp to 0
    EXPECT_EQ (progress[3], 0.0);
    EXPECT_DOUBLE_EQ (progress[4], 512.0 / 8192.0);
    EXPECT_EQ (progress.back(), 1.0);
}

TEST (SpectralResynth, AnAbandonedRenderReturnsAtOnce)
{
    const auto source = mixToMono (testing_support::noise (48000));
    Buffer out;
    juce::Random random (9);
    // The render is a minute long with 32768-sample frames. Stopping early must still return a
    // buffer of the requested length, silent throughout, so callers can rely on its size.
    StoppingThread thread ([&] { out = spectralResynth (source, 48000 * 60, 15, constantPosition (24000), { Voice {} }, 3, random); });
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    EXPECT_EQ (out.getNumSamples(), 48000 * 60);
    EXPECT_EQ (peakLevel (out), 0.0f);
    EXPECT_EQ (random.nextInt(), juce::Random (9).nextInt()); // no frame was drawn
}

TEST (DrawUnitFloats, MatchesOneDrawAtATimeAndLeavesTheGeneratorInStep)
{
    // Counts on and beside multiples of four and eight exercise leftovers after whole batches, and
    // zero must draw nothing. The seeds include a negative one and the largest 64-bit value.
    for (int count : { 0, 1, 3, 4, 5, 8, 13, 1023 })
        for (juce::int64 seed : { (juce::int64) 1, (juce::int64) -77, (juce::int64) 0x7fffffffffffffff })
        {
            juce::Random bulk (seed), single (seed);
            // The extra element is a guard: it must still hold -1 afterwards, which shows that
            // nothing was written past count.
            std::vector<float> values ((size_t) count + 1, -1.0f);
            drawUnitFloats (bulk, values.data(), count);
            for (int i = 0; i < count; ++i)
            {
                // Without the cap, draws near 2^32 would round up to 4294967296 when converted to
                // float and give exactly 1, breaking the rule that values stay below 1.
                const float expected = std::min ((float) (juce::uint32) single.nextInt() / 4294967296.0f, 0.9999999f);
                ASSERT_EQ (values[(size_t) i], expected) << count << " draws, draw " << i;
                ASSERT_LT (values[(size_t) i], 1.0f);
            }
            EXPECT_EQ (values[(size_t) count], -1.0f);
            EXPECT_EQ (bulk.nextInt(), single.nextInt()) << count;
        }
}
