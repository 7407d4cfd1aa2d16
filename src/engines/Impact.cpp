#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/ImpactBlocks.h"
#include "engines/Sources.h"
#include "dsp/BlockReverb.h"
#include "dsp/Interpolation.h"
#include <cmath>
#include <vector>

namespace tessilo
{
namespace
{
constexpr float reverseSwellDriveLevel = 0.25f; // the body's peak going into the drive

// Envelopes and pans shape float audio: single-precision exp, pow and trigonometry are precise
// enough for them, and ours are the same on every system and run many frames at a time.
const auto itself = [] (double power, double) { return power; };
const auto falling = [] (double x) { return 1.0 - x; };

bool isFalling (ImpactType type)
{
    return type == ImpactType::downlifter || type == ImpactType::boom || type == ImpactType::whooshDown
           || type == ImpactType::subDrop || type == ImpactType::filterDown;
}

/** Everything a recipe reads, derived once per render. */
struct ImpactSetup
{
    const Buffer& source;
    int n;
    double rate;
    double dur;
    int pos;
    double power;
    double root;
    float pitch, sub, noise, tail, space, resonance;
    ImpactFilter filter;
    juce::Random& random;
    const Parallelism& parallelism;

    /** The noise layer, its frames shared out over the render's threads. */
    Buffer sourceNoise() const { return noiseLayer (source, n, pos, random, parallelism); }

    // A straight curve (power exactly 1) skips pow: the result is the same, and it is the default.
    double c (double x) const
    {
        const double clamped = juce::jlimit (0.0, 1.0, x);
        return power == 1.0 ? clamped : std::pow (clamped, power);
    }

    /** f (curve), curve (x) being c (x). For a straight curve it is juce::jlimit's clamp by mask,
        with no call of pow left in it, so that the loops calling it vectorise. */
    template <typename F>
    void withCurve (F&& f) const
    {
        if (power == 1.0)
            f ([] (double x) { return chooseByMask (x < 0.0, 0.0, chooseByMask (1.0 < x, 1.0, x)); });
        else
            f ([this] (double x) { return c (x); });
    }
};

/** sum plus the squares of count samples, added in order. Kept out of line: inlined into a large
    loop, its running sum went through memory on every sample. */
__attribute__ ((noinline)) double withSquaresOf (const float* x, int count, double sum)
{
    for (int i = 0; i < count; ++i)
        sum += (double) x[i] * (double) x[i];
    return sum;
}

Buffer makeDownlifter (const ImpactSetup& s)
{
    Buffer srcStorage;
    const auto& src = sampleFromToRead (s.source, s.pos, s.n + 16, srcStorage);
    Buffer body (2, s.n);
    const float* inLeft = src.getReadPointer (0);
    const float* inRight = src.getReadPointer (1);
    const int available = src.getNumSamples();
    float* left = body.getWritePointer (0);
    float* right = body.getWritePointer (1);
    // The sub falls with the read speed: root * speed is its frequency, the same double as
    // root * 2^(-c pitch / 12), so each power of two is worked out once for both, and the sub is
    // made alongside the reads.
    const bool withSub = s.sub > 0.01f;
    Buffer sub (1, withSub ? s.n : 0);
    float* subData = sub.getWritePointer (0);
    SweepPhase subPhase;
    // A stretch at a time: the speeds and the positions they add up to first, then the reads.
    constexpr int stretch = 256;
    double positions[stretch], steps[stretch];
    float angles[stretch], sines[stretch];
    double p = 0.0, leftSquares = 0.0;
    for (int start = 0; start < s.n; start += stretch)
    {
        const int count = std::min (stretch, s.n - start);
        // The speed falls along the curve: its exponents, powers of two and steps in loops of their
        // own, so that the divisions of the first and the last vectorise.
        double speeds[stretch];
        const double pitch = -s.pitch;
        if (s.power == 1.0) // frame / n lies in [0, 1): the curve's clamp would leave it as it is
            fillFrames (speeds, count, [&] (int j) { return pitch * ((double) (start + j) / s.n) / 12.0; });
        else
            for (int j = 0; j < count; ++j)
                speeds[j] = pitch * s.c ((double) (start + j) / s.n) / 12.0;
        for (int j = 0; j < count; ++j)
            speeds[j] = std::exp2 (speeds[j]);
        fillFrames (steps, count, [&] (int j) { return s.root * speeds[j] / s.rate; });
        for (int j = 0; j < count; ++j)
        {
            positions[j] = p;
            p += speeds[j];
        }
        if (withSub)
            subPhase.advanceRun (steps, angles, count);
        cubicReadsStereo (inLeft, inRight, available, positions, count, left + start, right + start);
        leftSquares = withSquaresOf (left + start, count, leftSquares);
        if (withSub)
        {
            reproducibleSines (angles, sines, count);
            for (int j = 0; j < count; ++j)
                subData[start + j] = sweepSample (sines[j]);
        }
    }
    if (s.noise > 0.01f)
    {
        const auto layer = s.sourceNoise();
        mixMatchedAt (body, rmsFromSquares (leftSquares, s.n), layer, loudestRms (layer, s.n), s.noise);
    }
    applySweepFilter (body, FilterType::lowPass, s.rate, 0.9f, [&] (double x) { return 18000.0 * std::exp2 (-5.2 * s.c (x)); });
    if (withSub)
    {
        const float* channels[] = { body.getReadPointer (0), sub.getReadPointer (0) };
        float rms[2];
        rmsOfEach (channels, 2, s.n, s.n, rms);
        mixMatchedAt (body, rms[0], sub, rms[1], 0.8f * s.sub);
    }
    const double exponent = (1.0 - s.tail) * 1.6 + 0.35;
    applyPowEnvelope (body, falling, exponent, itself);
    return body;
}

Buffer makeReverseSwell (const ImpactSetup& s)
{
    // The reverb runs on the chunk in place; the dry chunk is kept only where it is not silent.
    const int chunkFrames = std::min (s.n, (int) (0.6 * s.rate));
    auto wet = sampleChunk (s.source, s.pos, s.n, chunkFrames);
    const bool silentChunk = wet.hasBeenCleared();
    Buffer chunk (2, chunkFrames);
    for (int ch = 0; ch < 2; ++ch)
        chunk.copyFrom (ch, 0, wet, ch, 0, chunkFrames);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.72f + 0.27f * s.space;
    parameters.damping = 0.35f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    BlockReverb reverb (parameters, s.rate); // the rate set after the parameters, so none of them ramps
    reverb.processStereo (wet.getWritePointer (0), wet.getWritePointer (1), wet.getNumSamples());

    // Adds the dry chunk as a whole-length buffer of it would: its silence adds 0, which turns a
    // -0 into +0, so it is still added past the chunk's end.
    const float dry = 0.6f * (1.0f - s.tail);
    if (dry != 0.0f && ! silentChunk)
        for (int ch = 0; ch < 2; ++ch)
        {
            float* w = wet.getWritePointer (ch);
            const float* d = chunk.getReadPointer (ch);
            for (int i = 0; i < chunkFrames; ++i)
                w[i] = w[i] + d[i] * dry;
            for (int i = chunkFrames; i < s.n; ++i)
                w[i] = w[i] + 0.0f * dry;
        }
    wet.reverse (0, s.n);
    auto body = std::move (wet);

    if (s.noise > 0.01f)
    {
        auto layer = s.sourceNoise();
        applySweepFilter (layer, FilterType::bandPass, s.rate, 1.2f, [&] (double x) { return 300.0 * std::exp2 (4.8 * s.c (x)); });
        s.withCurve ([&] (auto c) { applyEnvelope (layer, [&] (double x) { return c (x) * c (x); }); });
        mixMatched (body, layer, 0.6f * s.noise);
    }
    s.withCurve ([&] (auto c) { applyEnvelope (body, [&] (double x) { return 0.25 + 0.75 * c (x); }); });
    return body;
}

Buffer makeBoom (const ImpactSetup& s)
{
    const int chunk = (int) (0.4 * s.rate);
    auto body = sampleChunk (s.source, s.pos, s.n, chunk);
    double bodySquares[2];
    applyExpEnvelopeMeasured (body, [&] (double x) { return -x * s.dur / 0.18; }, [] (double e, double) { return e; }, bodySquares, chunk); // silent after the chunk
    float bodyRms = rmsFromSquares (bodySquares[0], s.n);

    if (s.sub > 0.01f)
    {
        // Starts impPitch semitones high and lands on the root at 40 % of the length.
        const double decay = 0.06 + 0.16 * s.tail;
        auto layer = sineSweep (s.n, s.rate, [&] (double x)
        {
            const double landing = std::min (2.5 * x, 1.0);
            const double b = s.power == 1.0 ? landing : std::pow (landing, s.power);
            return b == 1.0 ? s.root : s.root * std::exp2 (s.pitch * (1.0 - b) / 12.0); // landed: 2^0 is 1
        }, 1);
        double squares[2];
        applyExpEnvelopeMeasured (layer, [&] (double x) { return -x / decay; }, [&] (double e, double x)
        {
            const double attack = x * s.dur / 0.004; // a 4 ms rise
            return e * chooseByMask (attack < 1.0, attack, 1.0); // std::min (1.0, attack), by mask, which vectorises
        }, squares);
        mixMatchedAt (body, bodyRms, layer, rmsFromSquares (squares[0], s.n), 1.2f * s.sub);
        bodyRms = rmsOf (body, 0, 0, s.n);
    }
    if (s.noise > 0.01f)
    {
        auto layer = s.sourceNoise();
        applyFixedFilter (layer, FilterType::highPass, s.rate, 0.7f, 900.0);
        const double decay = 0.06 + 0.3 * s.tail;
        double squares[2];
        applyExpEnvelopeMeasured (layer, [&] (double x) { return -x * s.dur / decay; }, [] (double e, double) { return e; }, squares);
        float layerRms = rmsFromSquares (squares[0], s.n);
        if (layer.getNumChannels() > 1)
            layerRms = std::max (layerRms, rmsFromSquares (squares[1], s.n));
        mixMatchedAt (body, bodyRms, layer, layerRms, 0.7f * s.noise);
    }
    return body;
}

Buffer makeWhoosh (const ImpactSetup& s, bool up)
{
    auto body = s.sourceNoise(); // full level whatever impNoise says
    if (s.noise < 0.99f)
    {
        Buffer storage;
        mixMatched (body, sampleFromToRead (s.source, s.pos, s.n, storage), 1.5f * (1.0f - s.noise));
    }

    const auto type = s.filter == ImpactFilter::lowPass    ? FilterType::lowPass
                      : s.filter == ImpactFilter::highPass ? FilterType::highPass
                                                           : FilterType::bandPass;
    const auto q = (float) (0.7 * std::pow (10.0, s.resonance));
    const double octaves = 2.0 + 1.5 * s.pitch / 12.0;
    applySweepFilter (body, type, s.rate, q, [&] (double x)
    {
        const double a = up ? s.c (x) : 1.0 - s.c (x);
        return 120.0 * std::exp2 (a * octaves);
    });

    if (up)
        s.withCurve ([&] (auto c) { applyPowEnvelope (body, c, 1.2, itself); });
    else
    {
        const double exponent = (1.0 - s.tail) * 2.5 + 0.6;
        applyPowEnvelope (body, falling, exponent, itself);
    }

    // Equal-power pan from left to right (up) or right to left (down), a stretch of frames at a time.
    float* left = body.getWritePointer (0);
    float* right = body.getWritePointer (1);
    constexpr int stretch = 256;
    float angles[stretch], cosines[stretch], sines[stretch];
    for (int start = 0; start < s.n; start += stretch)
    {
        const int count = std::min (stretch, s.n - start);
        fillFrames (angles, count, [&] (int j)
        {
            const int m = start + j;
            return (float) (((2.0 * m / s.n - 1.0) * 0.7 * (up ? 1.0 : -1.0) + 1.0) * juce::MathConstants<double>::pi / 4.0);
        });
        reproducibleCosines (angles, cosines, count);
        reproducibleSines (angles, sines, count);
        for (int j = 0; j < count; ++j)
        {
            left[start + j] *= cosines[j] * 1.414f;
            right[start + j] *= sines[j] * 1.414f;
        }
    }
    return body;
}

Buffer makeSubDrop (const ImpactSetup& s)
{
    const double exponent = (1.0 - s.tail) * 2.5 + 0.3;
    const double gain = 0.4 + 0.6 * s.sub; // the sub still sounds at impSub 0
    auto body = sineSweep (s.n, s.rate, [&] (double x) { return s.root * std::exp2 (-s.c (x) * s.pitch / 12.0); });
    double squares[2];
    applyPowEnvelope (body, falling, exponent, [&] (double power, double x)
    {
        const double attack = x * s.dur / 0.003; // a 3 ms rise
        return power * chooseByMask (attack < 1.0, attack, 1.0) * gain; // std::min (1.0, attack), by mask, which vectorises
    }, &squares);
    if (s.noise > 0.01f && s.source.getNumSamples() > 0)
    {
        const int chunk = (int) (0.08 * s.rate);
        const auto layer = sampleChunk (s.source, s.pos, s.n, chunk); // silent after the chunk
        mixMatchedAt (body, rmsFromSquares (squares[0], s.n), layer, loudestRms (layer, chunk), 0.8f * s.noise);
    }
    return body;
}

Buffer makeFilterSweep (const ImpactSetup& s, bool up)
{
    auto body = sampleFrom (s.source, s.pos, s.n);
    if (s.noise > 0.01f)
        mixMatched (body, s.sourceNoise(), 0.8f * s.noise);

    const auto type = s.filter == ImpactFilter::highPass   ? FilterType::highPass
                      : s.filter == ImpactFilter::bandPass ? FilterType::bandPass
                                                           : FilterType::lowPass;
    const auto q = (float) (0.7 * std::pow (12.0, s.resonance));
    const double low = type == FilterType::highPass ? 20.0 : 150.0;
    const double octaves = type == FilterType::highPass ? 7.6 : type == FilterType::bandPass ? 5.7 : 6.9;
    applySweepFilter (body, type, s.rate, q, [&] (double x)
    {
        const double a = up ? s.c (x) : 1.0 - s.c (x);
        return low * std::exp2 (octaves * a);
    });

    if (up)
        s.withCurve ([&] (auto c) { applyPowEnvelope (body, c, 1.5, [] (double power, double) { return 0.12 + 0.88 * power; }); });
    else
    {
        const double exponent = (1.0 - s.tail) * 1.5 + 0.3;
        applyPowEnvelope (body, falling, exponent, itself);
    }
    return body;
}

Buffer makeBody (ImpactType type, const ImpactSetup& s)
{
    switch (type)
    {
        case ImpactType::downlifter:   return makeDownlifter (s);
        case ImpactType::reverseSwell: return makeReverseSwell (s);
        case ImpactType::boom:         return makeBoom (s);
        case ImpactType::whooshUp:     return makeWhoosh (s, true);
        case ImpactType::whooshDown:   return makeWhoosh (s, false);
        case ImpactType::subDrop:      return makeSubDrop (s);
        case ImpactType::filterUp:     return makeFilterSweep (s, true);
        case ImpactType::filterDown:   break;
    }
    return makeFilterSweep (s, false);
}
} // namespace

RenderResult renderImpact (const RenderRequest& request)
{
    RenderResult result;
    const auto type = request.choice<ImpactType> (ids::impType);
    const int slot = request.choice (ids::impSource);
    // The slot's own audio is read where it lies; only a resampled one is made afresh.
    Buffer resampled;
    const Buffer* sourceAudio = request.slotAudioAsLoaded (slot);
    if (sourceAudio == nullptr)
    {
        resampled = slotAudio (request, slot);
        sourceAudio = &resampled;
    }
    const Buffer& source = *sourceAudio;
    const bool hasSource = source.getNumChannels() > 0 && source.getNumSamples() > 0;
    if (! hasSource && type != ImpactType::subDrop)
    {
        result.error = itemText (type) + " needs a sample in slot " + juce::String (slot + 1);
        return result;
    }

    const int n = request.lengthSamples (ids::impLength);
    const double rate = request.sampleRate;
    const float tail = request.param (ids::impTail);
    juce::Random random ((juce::int64) request.seed);
    const ImpactSetup setup { source,
                              n,
                              rate,
                              n / rate,
                              (int) (request.param (ids::impPosition) * std::max (0, source.getNumSamples() - 1)),
                              curvePower (request.param (ids::impCurve)),
                              subRoot (request.keyTonic),
                              request.param (ids::impPitch),
                              request.param (ids::impSub),
                              request.param (ids::impNoise),
                              tail,
                              request.param (ids::impSpace),
                              request.param (ids::impResonance),
                              request.choice<ImpactFilter> (ids::impFilter),
                              random,
                              request.parallelism };

    auto body = makeBody (type, setup);
    if (juce::Thread::currentThreadShouldExit())
    {
        result.error = renderStoppedMessage();
        return result;
    }

    request.reportProgress (0.7f);
    // The swell's body is reverb on the raw source, its level anything from a whisper to well over
    // full scale: brought to one peak first, the drive has the same character whatever the source.
    if (type == ImpactType::reverseSwell)
        normalisePeak (body, reverseSwellDriveLevel);
    const float drive = request.param (ids::impDrive);
    applyDrive (body, type == ImpactType::subDrop ? std::max (drive, 0.12f) : drive, request.parallelism);

    // Falling types fade out before a ringing tail is added, or after the space that stays within n.
    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::impTone);
    finish.space = setup.space;
    finish.room = 0.6f + 0.39f * tail;
    finish.withSpace = type != ImpactType::reverseSwell;
    finish.ringsOut = request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    if (isFalling (type))
    {
        const float tailFraction = 0.2f + 0.15f * tail;
        finish.shapeEnds = [tailFraction] (Buffer& audio) { fadeOutTail (audio, tailFraction); };
    }

    auto label = itemText (type);
    if (type != ImpactType::subDrop && hasSource && request.slots[(size_t) slot] != nullptr)
        label += " - " + request.slots[(size_t) slot]->name;
    return finishTake (std::move (body), finish, rate,
                       label + " - " + itemText (request.choice<Length> (ids::impLength)));
}
} // namespace tessilo
