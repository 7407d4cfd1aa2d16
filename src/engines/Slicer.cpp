// The Slicer: sources cut into slices and played back as a rhythmic pattern.
#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/Onsets.h"
#include "engines/PreparedSource.h"
#include "engines/SlicerSteps.h"
#include "engines/Sources.h"
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
namespace
{
constexpr float spaceDamping = 0.45f;
} // namespace

RenderResult renderSlicer (const RenderRequest& request)
{
    RenderResult result;
    const int mask = request.choice (ids::slcSources);
    const auto sources = filledSlots (request, mask);
    if (sources.empty())
    {
        result.error = missingSourcesMessage ("Slicer", mask);
        return result;
    }

    const double rate = request.sampleRate;
    const double beat = 60.0 / request.bpm * rate;
    const int topDog = topDogSlot (request);
    const auto sliceMode = request.choice<SlicerSlice> (ids::slcSlice);

    std::vector<juce::AudioBuffer<float>> audio;
    std::vector<float> sourceWeights;
    SliceSet set;
    for (int s : sources)
    {
        const int p = (int) audio.size();
        audio.push_back (preparedSource (request, s));
        const auto& a = audio.back();
        const auto cuts = sliceMode == SlicerSlice::transients ? detectOnsets (a, rate)
                                                              : gridCuts (a.getNumSamples(), beat, sliceMode);
        const float weight = request.param (ids::slotWeight (s + 1));
        sourceWeights.push_back (weight);
        addSourceSlices (set, a, p, cuts, rate, weight, s == topDog,
                         sliceMode == SlicerSlice::transients ? onsetLeadFrames (rate) : 0);
    }

    if (set.soundingSlices == 0)
    {
        result.error = "The Slicer couldn't find anything to slice: the samples are silent";
        return result;
    }
    buildOrderList (set, sourceWeights);

    StepChances chances;
    chances.stepBeats = stepBeatsOfRate (request.choice<StepRate> (ids::slcRate));
    chances.density = request.param (ids::slcDensity);
    chances.shuffle = request.param (ids::slcShuffle);
    chances.reverse = request.param (ids::slcReverse);
    chances.stutter = request.param (ids::slcStutter);
    chances.pitch = request.param (ids::slcPitch);
    chances.width = request.param (ids::slcWidth);
    chances.minor = request.keyMinor;

    const int total = request.lengthSamples (ids::slcLength);
    const auto timing = slicerTiming (chances.stepBeats, beat, total, request.choice<SlicerRepeat> (ids::slcRepeat));
    const float variation = request.param (ids::slcVariation);
    const float gate = request.param (ids::slcGate);
    const float swing = request.param (ids::slcSwing);

    juce::Random random ((juce::int64) request.seed);
    std::vector<SlicerStep> pattern;
    pattern.reserve ((size_t) timing.cycle);
    for (int i = 0; i < timing.cycle; ++i)
        pattern.push_back (decideStep (i, chances, set, random));

    juce::AudioBuffer<float> out (2, total);
    out.clear();
    for (int g = 0; g < timing.steps; ++g)
    {
        if (juce::Thread::currentThreadShouldExit())
        {
            result.error = renderStoppedMessage();
            return result;
        }
        request.reportProgress (0.7f * (float) g / (float) timing.steps);

        // A repeat redraws a step with the chance of variation; the first cycle never does.
        const bool fresh = g >= timing.cycle && drawUnit (random) < variation;
        const auto step = fresh ? decideStep (g, chances, set, random) : pattern[(size_t) (g % timing.cycle)];
        if (! step.play)
            continue;

        const auto& slice = set.slices[(size_t) step.slice];
        writeSlicerStep (out, step, g, timing, slice, audio[(size_t) slice.source], gate, swing, rate);
    }

    request.reportProgress (0.7f);
    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::slcTone);
    finish.space = request.param (ids::slcSpace);
    finish.damping = spaceDamping;
    finish.ringsOut = request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    const float drive = request.param (ids::slcDrive);
    finish.afterTone = [drive, parallelism = request.parallelism] (Buffer& take) { applyDrive (take, drive, parallelism); };
    return finishTake (std::move (out), finish, rate,
                       "Slicer " + itemText (sliceMode) + " - " + sourceNames (request, mask) + " - "
                           + itemText (request.choice<Length> (ids::slcLength)));
}
} // namespace tessilo
