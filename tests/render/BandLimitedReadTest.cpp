// Material read faster than its rate must not fold back: a 1 kHz + 14 kHz pair shifted up, and a
// 96 kHz file's ultrasonic tone converted to 48 kHz, leave every alias 40 dB under the wanted tone.
#include "dsp/DspToolkit.h"
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;
using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr int order = 15; // 32768 samples: 1.5 Hz bins

/** Every alias of the 1 kHz + 14 kHz pair read at ratio, relative to the shifted 1 kHz tone. */
double aliasOfPairDb (const juce::AudioBuffer<float>& out, double ratio, int start)
{
    std::vector<double> expected { 1000.0 * ratio };
    if (14000.0 * ratio < 0.5 * rate)
        expected.push_back (14000.0 * ratio);
    return strongestOtherDb (amplitudeSpectrum (out, 0, start, order), rate, expected, 1000.0 * ratio, 100.0, 23900.0);
}

double ratioOf (double semitones) { return std::pow (2.0, semitones / 12.0); }
} // namespace

TEST (BandLimitedReads, AliasesOfFastReadsStayFortyDecibelsDown)
{
    const auto pair = tonesFixture (rate, 6.0, { 1000.0, 14000.0 }, 0.4f);
    for (const double semitones : { 12.0, 19.0, 24.0 })
    {
        const double ratio = ratioOf (semitones);
        const auto label = "+" + std::to_string ((int) semitones) + " st";

        // Grains, with nothing after them that would filter what they fold.
        auto request = defaultRequest (rate, 138.0);
        request.engine = 0;
        putInSlot (request, 0, makeSample (pair, rate, "Pair"));
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "texPitch", (float) semitones }, { "texDetune", 0.0f }, { "texTone", 0.0f }, { "texMovement", 0.0f },
                 { "texSpace", 0.0f }, { "texReverse", 0.0f }, { "texPosition", 0.5f }, { "texLength", 3.0f } })
            request.params[id] = value;
        const auto grains = renderFinished (request);
        ASSERT_TRUE (grains.error.isEmpty());
        const double grainsAlias = aliasOfPairDb (grains.audio, ratio, grains.audio.getNumSamples() / 2 - (1 << (order - 1)));
        reportFigure ("aliasing", "grains " + label, grainsAlias, "dB re tone", "<= -40 dB");
        EXPECT_LE (grainsAlias, -40.0) << label;

        // One note as the Arp and the Slicer write them.
        tessilo::Buffer note (2, 1 << (order + 1));
        note.clear();
        tessilo::addNote (note, pair, 0, pair.getNumSamples(), false, ratio, 0, note.getNumSamples(), 0.5f, 0.0f, rate, 0.0);
        const double noteAlias = aliasOfPairDb (note, ratio, 4096);
        reportFigure ("aliasing", "note " + label, noteAlias, "dB re tone", "<= -40 dB");
        EXPECT_LE (noteAlias, -40.0) << label;

        // A slot's pitch, and Morph's Pitch A, resample the whole source.
        auto slotRequest = defaultRequest (rate);
        putInSlot (slotRequest, 0, makeSample (pair, rate, "Pair"));
        slotRequest.params[ids::slotPitch (1)] = (float) semitones;
        const auto shifted = slotRequest.slotAudio (0);
        const double slotAlias = aliasOfPairDb (shifted, ratio, 2048);
        reportFigure ("aliasing", "slot pitch " + label, slotAlias, "dB re tone", "<= -40 dB");
        EXPECT_LE (slotAlias, -40.0) << label;
    }
}

TEST (BandLimitedReads, MorphPitchAFoldsNothingBack)
{
    const auto pair = tonesFixture (rate, 6.0, { 1000.0, 14000.0 }, 0.4f);
    auto request = defaultRequest (rate, 138.0);
    request.engine = 1;
    putInSlot (request, 0, makeSample (pair, rate, "Pair"));
    putInSlot (request, 1, makeSample (pair, rate, "Pair"));
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "morMode", 1.0f }, { "morAmount", 0.0f }, { "morPitchA", 12.0f }, { "morSpace", 0.0f },
             { "morTone", 0.0f }, { "morLength", 3.0f } })
        request.params[id] = value;
    const auto take = renderFinished (request);
    ASSERT_TRUE (take.error.isEmpty());
    const double alias = aliasOfPairDb (take.audio, 2.0, take.audio.getNumSamples() / 2 - (1 << (order - 1)));
    reportFigure ("aliasing", "morph pitch A +12 st", alias, "dB re tone", "<= -40 dB");
    EXPECT_LE (alias, -40.0);
}

TEST (BandLimitedReads, ConvertingAHighRateFileDropsItsUltrasonicContent)
{
    for (const double fileRate : { 96000.0, 192000.0 })
    {
        const auto file = tonesFixture (fileRate, 2.0, { 1000.0, 30000.0 }, 0.4f);
        auto request = defaultRequest (rate);
        putInSlot (request, 0, makeSample (file, fileRate, "High"));
        const auto converted = request.slotAudio (0);
        const double alias = aliasOfPairDb (converted, 1.0, 4096);
        reportFigure ("aliasing", std::to_string ((int) fileRate) + " Hz file, 30 kHz tone", alias, "dB re 1 kHz", "<= -40 dB");
        EXPECT_LE (alias, -40.0) << fileRate;
    }
}

// At a step of 1 or below the reads stay the 4-point cubic ones, sample for sample.
TEST (BandLimitedReads, SlowReadsAreTheCubicReads)
{
    const auto source = noise (4000, 0.5f, 2, 5);
    for (const double step : { 1.0, 0.75, 0.5 })
    {
        const auto out = tessilo::resample (source, step);
        for (int j = 0; j < out.getNumSamples(); ++j)
            ASSERT_EQ (out.getSample (0, j), tessilo::cubicAt (source.getReadPointer (0), source.getNumSamples(), j * step)) << step;
    }
}

// A constant reads as itself at any fast step and phase, so grains and notes add no ripple of their own.
TEST (BandLimitedReads, AConstantReadsAsItselfAtFastSteps)
{
    constexpr int length = 4000;
    std::vector<float> left ((size_t) length, 0.25f), right ((size_t) length, -0.5f);
    for (const double step : { 1.0001, 1.0031, 1.5, 2.0, 4.2, -1.37 })
    {
        tessilo::StepReader reader;
        reader.setStep (step);
        const double start = step > 0.0 ? 60.3 : length - 61.7;
        const int count = (int) ((length - 130) / std::abs (step)) - 1;
        std::vector<float> outLeft ((size_t) count), outRight ((size_t) count);
        reader.readPair (left.data(), right.data(), length, start, 0, count, outLeft.data(), outRight.data());
        for (int i = 0; i < count; ++i)
        {
            ASSERT_NEAR (outLeft[(size_t) i], 0.25f, 1e-6f) << step << " at " << i;
            ASSERT_NEAR (outRight[(size_t) i], -0.5f, 2e-6f) << step << " at " << i;
        }
    }
}

// Around the data's edges the taps beyond it read 0: the same samples as reading the data with
// zeros laid around it, for reads that start before it and end after it.
TEST (BandLimitedReads, EdgesReadAsZerosBeyondTheData)
{
    constexpr int length = 300, pad = 100;
    const auto source = noise (length, 0.5f, 2, 9);
    tessilo::Buffer padded (2, length + 2 * pad);
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, pad, source, c, 0, length);
    // Steps and starts exact in binary, so the padded read's positions have the same fractions.
    for (const auto& [step, start] : std::vector<std::pair<double, double>> { { 1.0078125, -30.25 }, { 1.5, -25.5 }, { 2.25, -60.125 }, { -1.25, 330.75 } })
    {
        tessilo::StepReader reader;
        reader.setStep (step);
        const int count = (int) (360 / std::abs (step));
        std::vector<float> bare ((size_t) count * 2), laid ((size_t) count * 2);
        reader.readPair (source.getReadPointer (0), source.getReadPointer (1), length, start, 0, count, bare.data(), bare.data() + count);
        reader.readPair (padded.getReadPointer (0), padded.getReadPointer (1), length + 2 * pad, start + pad, 0, count,
                         laid.data(), laid.data() + count);
        for (size_t i = 0; i < bare.size(); ++i)
            ASSERT_EQ (bare[i], laid[i]) << step << " at " << i;
    }
}
