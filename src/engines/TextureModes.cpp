#include "engines/Texture.h"
#include <juce_core/juce_core.h>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double belowOne = 0.9999999;

double belowOneDraw (juce::Random& random) { return std::min (random.nextDouble(), belowOne); }

std::vector<float> symmetricHann (int length)
{
    std::vector<float> w ((size_t) length);
    const double span = std::max (length - 1, 1);
    for (int i = 0; i < length; ++i)
        w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / span));
    return w;
}
} // namespace

Buffer renderGrains (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    const double sr = request.sampleRate;
    const int n = job.length;
    Buffer out (2, n);
    out.clear();
    const auto& src = job.source;
    const int sourceLength = src.getNumSamples();
    const auto* srcLeft = src.getReadPointer (0);
    const auto* srcRight = src.getReadPointer (juce::jmin (1, src.getNumChannels() - 1));
    auto* outLeft = out.getWritePointer (0);
    auto* outRight = out.getWritePointer (1);

    const double size = request.param (ids::texSize);
    const double detune = request.param (ids::texDetune);
    const double reverse = request.param (ids::texReverse);
    const double width = request.param (ids::texWidth);

    // 30 ms at size 0 up to 600 ms at size 1.
    const int g = juce::jmax (1, (int) ((std::pow (size, 1.5) * 0.57 + 0.03) * sr));
    const auto window = symmetricHann (g);
    // One grain per grain length at density 0, sixteen overlapping at density 1.
    const double spacing = g / (request.param (ids::texDensity) * 15.0 + 1.0);
    const double sweepPeriod = n < 2 ? 1.0 : (double) n;
    const int voiceCount = (int) job.voices.size();

    double v = -random.nextDouble() * g;
    while (v < n)
    {
        if (juce::Thread::currentThreadShouldExit())
            break;
        request.reportProgress (0.05f + 0.75f * (float) (v / n));

        const auto& voice = job.voices[(size_t) random.nextInt (voiceCount)];
        double rate = voice.ratio * std::pow (2.0, (random.nextDouble() - 0.5) * detune / 1200.0);
        // 70 % random scatter over the region, 30 % a slow sweep across it over the render.
        double start = ((2.0 * random.nextDouble() - 1.0) * 0.7 + 0.3 * std::sin (twoPi * v / sweepPeriod))
                           * job.region.half
                       + job.region.centre;
        if (reverse > belowOneDraw (random))
        {
            start += g * rate;
            rate = -rate;
        }
        const double angle = ((2.0 * belowOneDraw (random) - 1.0) * width + 1.0) * juce::MathConstants<double>::pi / 4.0;
        const double level = (belowOneDraw (random) * 0.3 + 0.7) * voice.gain;
        const auto gainLeft = (float) (std::cos (angle) * 1.41421 * level);
        const auto gainRight = (float) (std::sin (angle) * 1.41421 * level);

        // A grain whose read would leave the source is moved inside it; one longer than the whole
        // source is shortened to fit and shaped by a window of its own length, so it never ends on
        // the source's edge at full level.
        int length = g;
        std::vector<float> ownWindow;
        const double last = sourceLength - 1.0;
        const double low = std::min (start, start + (g - 1) * rate), high = std::max (start, start + (g - 1) * rate);
        if (low < 0.0 || high > last)
        {
            if (high - low <= last)
                start += low < 0.0 ? -low : last - high;
            else
            {
                length = std::max (1, (int) std::floor (last / std::abs (rate)) + 1);
                start = rate > 0.0 ? 0.0 : last;
                ownWindow = symmetricHann (length);
            }
        }
        const auto& shape = ownWindow.empty() ? window : ownWindow;

        const int onset = (int) v;
        for (int i = std::max (0, -onset); i < length && onset + i < n; ++i)
        {
            const double pos = start + i * rate;
            const float w = shape[(size_t) i];
            float left = 0.0f, right = 0.0f;
            bandLimitedPairAt (srcLeft, srcRight, sourceLength, pos, rate, left, right);
            outLeft[onset + i] += left * w * gainLeft;
            outRight[onset + i] += right * w * gainRight;
        }

        v += (random.nextDouble() + 0.5) * spacing;
    }
    return out;
}

Buffer renderFreeze (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    const auto mono = mixToMono (job.source);
    const double phi1 = random.nextDouble() * 6.28;
    const double phi2 = random.nextDouble() * 6.28;
    const double sr = request.sampleRate;
    const int n = job.length;
    // One wander cycle per 4 bars, plus a half.
    const double cycles = n / (16.0 * 60.0 / request.bpm * sr) + 0.5;
    const double depth = request.param (ids::texDensity) * job.region.half;
    const double centre = job.region.centre;
    const double sourceLength = job.source.getNumSamples();

    auto positionAt = [=, &request] (double p)
    {
        request.reportProgress (0.05f + 0.75f * (float) p);
        const double a = textureCycle * cycles * p;
        const double pos = centre + depth * (0.4 * std::sin (2.37 * a + phi2) + 0.6 * std::sin (a + phi1));
        return juce::jlimit (0.0, sourceLength, pos);
    };

    const int order = 11 + (int) std::nearbyint (3.0f * request.param (ids::texSize));
    auto out = spectralResynth (mono, n, order, positionAt, job.voices, 3, random);
    applyWidth (out, request.param (ids::texWidth));
    return out;
}

Buffer renderStretch (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    const auto mono = mixToMono (job.source);
    const double start = std::max (job.region.centre - job.region.half, 0.0);
    const double end = std::min (job.region.centre + job.region.half, (double) job.source.getNumSamples());
    const double span = end - start;
    const bool backwards = request.param (ids::texReverse) > 0.5f;
    const double jitter = request.param (ids::texDensity) * 0.02 * span;

    // Called once per analysis frame; every call draws its own jitter.
    auto positionAt = [&random, &request, start, end, span, backwards, jitter] (double p)
    {
        request.reportProgress (0.05f + 0.75f * (float) p);
        const double base = backwards ? end - span * p : start + span * p;
        return base + (random.nextDouble() - 0.5) * jitter;
    };

    const int order = 12 + (int) std::nearbyint (3.0f * request.param (ids::texSize));
    auto out = spectralResynth (mono, job.length, order, positionAt, job.voices, 1, random);
    applyWidth (out, request.param (ids::texWidth));
    return out;
}
} // namespace tessilo
