#include "engines/Texture.h"
#include <juce_core/juce_core.h>
#include "dsp/Avx2.h"
#include "dsp/HugePages.h"
#include "dsp/ParallelFor.h"
#include "dsp/SpectralResynthesis.h"
#include <algorithm>
#include <cmath>
#include <map>

namespace tessilo
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double belowOne = 0.9999999;

double belowOneDraw (juce::Random& random) { return std::min (random.nextDouble(), belowOne); }

/** One grain as drawn: where it lands, where and how fast it reads, its pan gains and window. */
struct Grain
{
    int onset = 0;
    int length = 0;
    double start = 0.0, rate = 1.0;
    float gainLeft = 0.0f, gainRight = 0.0f;
    const float* window = nullptr;
};

// The output is added up in regions of this many samples, each on its own.
constexpr int grainRegion = 1 << 15;

// Grains are read into scratch space this many samples at a time.
constexpr int readBlock = 256;

/** Adds count samples of a grain's reads, windowed and panned, to the two output channels. */
__attribute__ ((always_inline)) inline void addWindowed (const float* __restrict left, const float* __restrict right,
                                                         const float* __restrict window, float gainLeft, float gainRight,
                                                         float* __restrict outLeft, float* __restrict outRight, int count)
{
    for (int i = 0; i < count; ++i)
    {
        outLeft[i] += left[i] * window[i] * gainLeft;
        outRight[i] += right[i] * window[i] * gainRight;
    }
}

void addWindowedPortably (const float* left, const float* right, const float* window, float gainLeft, float gainRight,
                          float* outLeft, float* outRight, int count)
{
    addWindowed (left, right, window, gainLeft, gainRight, outLeft, outRight, count);
}

#if TESSILO_AVX2_KERNELS
// The same products and sums eight samples a register.
__attribute__ ((target ("avx2"))) void addWindowedAvx2 (const float* left, const float* right, const float* window,
                                                        float gainLeft, float gainRight, float* outLeft, float* outRight,
                                                        int count)
{
    addWindowed (left, right, window, gainLeft, gainRight, outLeft, outRight, count);
}
#endif

/** Adds the part of a grain that falls on output samples [from, to). */
void addGrain (const Grain& grain, const Buffer& src, float* const* out, int from, int to, StepReader& reader)
{
    const int sourceLength = src.getNumSamples();
    const auto* srcLeft = src.getReadPointer (0);
    const auto* srcRight = src.getReadPointer (juce::jmin (1, src.getNumChannels() - 1));
    const int first = std::max ({ 0, -grain.onset, from - grain.onset });
    const int end = std::min (grain.length, to - grain.onset);
    reader.setStep (grain.rate);
    float left[readBlock], right[readBlock];
    for (int block = first; block < end; block += readBlock)
    {
        const int count = std::min (readBlock, end - block);
        reader.readPair (srcLeft, srcRight, sourceLength, grain.start, block, block + count, left, right);
        const float* window = grain.window + block;
        float* outLeft = out[0] + grain.onset + block;
        float* outRight = out[1] + grain.onset + block;
       #if TESSILO_AVX2_KERNELS
        if (processorHasAvx2())
        {
            addWindowedAvx2 (left, right, window, grain.gainLeft, grain.gainRight, outLeft, outRight, count);
            continue;
        }
       #endif
        addWindowedPortably (left, right, window, grain.gainLeft, grain.gainRight, outLeft, outRight, count);
    }
}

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
    Buffer out (2, n); // each region clears its own part, on its thread
    preferHugePages (out);
    const auto& src = job.source;
    const int sourceLength = src.getNumSamples();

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

    // Every draw first, in order; the grains are then added region by region.
    std::vector<Grain> grains;
    std::map<int, std::vector<float>> ownWindows;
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

        Grain grain;
        grain.onset = (int) v;
        grain.rate = rate;
        grain.gainLeft = (float) (std::cos (angle) * 1.41421 * level);
        grain.gainRight = (float) (std::sin (angle) * 1.41421 * level);
        grain.length = g;
        grain.window = window.data();

        // A grain whose read would leave the source is moved inside it; one longer than the whole
        // source is shortened to fit and shaped by a window of its own length, so it never ends on
        // the source's edge at full level.
        const double last = sourceLength - 1.0;
        const double low = std::min (start, start + (g - 1) * rate), high = std::max (start, start + (g - 1) * rate);
        if (low < 0.0 || high > last)
        {
            if (high - low <= last)
                start += low < 0.0 ? -low : last - high;
            else
            {
                grain.length = std::max (1, (int) std::floor (last / std::abs (rate)) + 1);
                start = rate > 0.0 ? 0.0 : last;
                auto& own = ownWindows[grain.length];
                if (own.empty())
                    own = symmetricHann (grain.length);
                grain.window = own.data();
            }
        }
        grain.start = start;
        grains.push_back (grain);

        v += (random.nextDouble() + 0.5) * spacing;
    }

    // Regions of a fixed size, whatever the thread count; each adds its grains in the order drawn.
    const int regions = (n + grainRegion - 1) / grainRegion;
    float* const channels[] = { out.getWritePointer (0), out.getWritePointer (1) };
    parallelFor (regions, request.parallelism, [&] (int r)
    {
        const int from = r * grainRegion, to = std::min (n, from + grainRegion);
        for (auto* channel : channels)
            std::fill (channel + from, channel + to, 0.0f);
        // Onsets never decrease and no grain is longer than g, so the first that reaches here is found by halving.
        auto grain = std::partition_point (grains.begin(), grains.end(), [from, g] (const Grain& x) { return x.onset + g <= from; });
        StepReader reader;
        for (; grain != grains.end() && grain->onset < to; ++grain)
            addGrain (*grain, src, channels, from, to, reader);
    });
    return out;
}

namespace
{
/** The mono mix a spectral mode reads: made into made, unless the job's source is it already. */
const Buffer& monoMixOf (const TextureJob& job, Buffer& made)
{
    if (job.sourceIsMonoMix)
        return job.source;
    made = mixToMono (job.source);
    return made;
}

/** The resynthesis with the mono mix it made, if it made one, kept until it is done. */
std::unique_ptr<SpectralResynthesis> keepingMade (std::unique_ptr<SpectralResynthesis> resynthesis, Buffer&& made)
{
    if (made.getNumChannels() > 0)
        resynthesis->keepUntilDone (std::move (made));
    return resynthesis;
}
} // namespace

std::unique_ptr<SpectralResynthesis> freezeResynthesis (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    Buffer made;
    const auto& mono = monoMixOf (job, made);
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
    return keepingMade (std::make_unique<SpectralResynthesis> (mono, n, order, positionAt, job.voices, 3, random,
                                                               request.parallelism.threads),
                        std::move (made));
}

std::unique_ptr<SpectralResynthesis> stretchResynthesis (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    Buffer made;
    const auto& mono = monoMixOf (job, made);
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
    return keepingMade (std::make_unique<SpectralResynthesis> (mono, job.length, order, positionAt, job.voices, 1, random,
                                                               request.parallelism.threads),
                        std::move (made));
}

namespace
{
/** A spectral mode's resynthesis run to its end on the render's threads, then its width. */
Buffer renderSpectral (const RenderRequest& request, SpectralResynthesis& resynthesis)
{
    auto out = resynthesis.runToEnd (request.parallelism);
    applyWidth (out, request.param (ids::texWidth), request.parallelism);
    return out;
}
} // namespace

Buffer renderFreeze (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    return renderSpectral (request, *freezeResynthesis (request, job, random));
}

Buffer renderStretch (const RenderRequest& request, const TextureJob& job, juce::Random& random)
{
    return renderSpectral (request, *stretchResynthesis (request, job, random));
}
} // namespace tessilo
