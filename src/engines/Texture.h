#pragma once
// Texture's building parts, shared by the engine, its modes and their tests.
#include "dsp/DspToolkit.h"
#include "dsp/SpectralResynthesis.h"
#include "engines/RenderRequest.h"
#include "model/ParameterKinds.h"
#include <memory>
#include <vector>

namespace tessilo
{
/** 2 pi to four places: the cycle of the Texture's movement filter and Freeze's wander. Their sound
    was made with this rounding, so it stays apart from the exact twoPi. */
constexpr double textureCycle = 6.2832;

/** Semitone offsets of a harmony choice; the in-key chords follow the minor flag. */
std::vector<int> harmonyOffsets (TextureHarmony harmony, bool minor);

/** The stacked voices of a harmony choice, transposed by pitch and spread by detune cents. */
std::vector<Voice> harmonyVoices (TextureHarmony harmony, bool minor, float pitch, float detuneCents);

/** The region of the source a texture is made from: centre +- half, in source samples. */
struct TextureRegion
{
    double centre = 0.0;
    double half = 0.0;
};

/** Everything a mode needs besides the request: the combined source, region, voices and length. */
struct TextureJob
{
    const Buffer& source;
    TextureRegion region;
    std::vector<Voice> voices;
    int length = 0;
    bool sourceIsMonoMix = false; // source is already the mono mix a spectral mode reads: it is read as it is
};

/** Windowed grains sprayed from around the region (cut short if the render thread is stopping). */
Buffer renderGrains (const RenderRequest& request, const TextureJob& job, juce::Random& random);

/** Freeze's resynthesis, set up and not run (it keeps the mono mix it makes; a source that is the mono
    mix already must outlive it): its output is the mode's before the width. */
std::unique_ptr<SpectralResynthesis> freezeResynthesis (const RenderRequest& request, const TextureJob& job, juce::Random& random);

/** Stretch's resynthesis, set up and not run (it keeps the mono mix it makes; a source that is the mono
    mix already must outlive it): its output is the mode's before the width. */
std::unique_ptr<SpectralResynthesis> stretchResynthesis (const RenderRequest& request, const TextureJob& job, juce::Random& random);

/** A wandering spectral drone held at the region's centre. */
Buffer renderFreeze (const RenderRequest& request, const TextureJob& job, juce::Random& random);

/** The region spread over the whole length as a smeared spectrum. */
Buffer renderStretch (const RenderRequest& request, const TextureJob& job, juce::Random& random);
} // namespace tessilo
