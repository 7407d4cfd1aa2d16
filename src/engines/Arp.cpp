// The Arp: pitched notes cut from the sources, played as an arpeggio over a chord progression.
#include "engines/ArpNotes.h"
#include "engines/EngineFinish.h"
#include "engines/Engines.h"
#include "engines/PingPongEcho.h"
#include "engines/PreparedSource.h"
#include "engines/Sources.h"
#include "dsp/DspToolkit.h"
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int echoRepeatsKept = 6; // silence added for the echo to ring out
// Counted in steps: at swing 1 an odd step starts 1.33 steps into its pair, close to the
// two-thirds point of a triplet.
constexpr float swingShift = 0.33f;
constexpr float spaceDamping = 0.45f;

/** One source slot as the Arp plays it. */
struct ArpSource
{
    juce::AudioBuffer<float> audio;
    int start = 0;
    int tune = 0;
};

// The tolerance is needed because a step such as a third of a beat has no exact double. With
// quarter-beat steps, i = 4 gives 1.0 and is on the beat, while i = 5 gives 1.25 and is not.
bool isOnBeat (int i, double stepBeats)
{
    const double beats = i * stepBeats;
    return std::abs (beats - std::round (beats)) < 1.0e-6;
}
} // namespace

// Walks the take step by step, either skipping a step or choosing its pitch, source, gain, pan and
// time for addNote, then runs the echo over the whole buffer and hands it to finishTake. The early
// exits return an error and no audio.
RenderResult renderArp (const RenderRequest& request)
{
    RenderResult result;
    const int mask = request.choice (ids::arpSources);
    const auto slots = filledSlots (request, mask);
    if (slots.empty())
    {
        result.error = missingSourcesMessage ("Arp", mask);
        return result;
    }

    const double rate = request.sampleRate;
    const double beat = 60.0 / request.bpm * rate;
    const float position = request.param (ids::arpPosition);

    // Both lists are filled in the same order, so an index drawn from weights also picks the
    // source. topDogSource is such an index too, not a slot number, and stays -1 when the chosen
    // slot is not among the filled ones.
    std::vector<ArpSource> sources;
    std::vector<float> weights;
    int topDogSource = -1;
    for (int s : slots)
    {
        if (request.choice (ids::topDog) == s + 1)
            topDogSource = (int) sources.size();
        ArpSource source;
        source.audio = preparedSource (request, s);
        // At position 1 a note starts 95% of the way in, so a twentieth of the audio is still left
        // to play.
        source.start = (int) (0.95 * position * source.audio.getNumSamples());
        source.tune = tuneOffset (request.keyTonic, request.slots[(size_t) s]->note);
        sources.push_back (std::move (source));
        weights.push_back (request.param (ids::slotWeight (s + 1)));
    }

    const double stepBeats = rateBeats (request.choice<StepRate> (ids::arpRate));
    const double step = stepBeats * beat;
    const int total = request.lengthSamples (ids::arpLength);
    // The small subtraction keeps a rounding error from adding a step: 16.0000001 still gives 16.
    const int steps = std::max (1, (int) std::ceil (total / step - 1.0e-6));
    // A bar is four beats, so quarter-beat steps give 16. The lower limit of 1 keeps the divisions
    // by perBar valid for very long steps.
    const int perBar = std::max (1, (int) std::lround (4.0 / stepBeats));

    const auto pattern = request.choice<ArpPattern> (ids::arpPattern);
    const auto shape = noteShape (request.choice<ArpNotes> (ids::arpNotes), request.keyMinor);
    const int octaves = juce::jlimit (1, 3, (int) std::lroundf (request.param (ids::arpOctaves)));
    const auto notes = arpNotes (shape, octaves);
    const auto order = orderNotes (pattern, notes);
    const auto progression = request.choice<ArpChords> (ids::arpChords);
    const auto chords = chordDegrees (progression);

    const float gate = request.param (ids::arpGate);
    const float decay = request.param (ids::arpDecay);
    // Squaring gives finer control over short decays: 0 gives 0.04 s, 0.5 gives 0.54 s and 1 gives
    // 2.04 s.
    const double decaySeconds = 2.0 * decay * decay + 0.04;
    const float accent = request.param (ids::arpAccent);
    const float offBeatBase = 1.0f - 0.45f * accent;
    const float wobble = 0.15f * accent;
    const float density = request.param (ids::arpDensity);
    const float swing = request.param (ids::arpSwing);
    const float width = request.param (ids::arpWidth);
    const float pitch = request.param (ids::arpPitch);

    // One generator serves every choice below, so adding, dropping or moving a draw changes all
    // the later notes of a given seed.
    juce::Random random ((juce::int64) request.seed);
    juce::AudioBuffer<float> out (2, total);
    out.clear();
    for (int i = 0; i < steps; ++i)
    {
        if (juce::Thread::currentThreadShouldExit())
        {
            result.error = renderStoppedMessage();
            return result;
        }
        request.reportProgress (0.7f * (float) i / (float) steps);

        const int bar = i / perBar;
        const int within = i % perBar;
        // The first step of a bar sounds at any density, and the short circuit spends no draw on
        // it.
        if (within != 0 && drawUnit (random) >= density)
            continue;

        // The pattern restarts at every bar line, even when it is longer than a bar.
        const int n = pattern == ArpPattern::random ? notes[(size_t) random.nextInt ((int) notes.size())]
                                               : order[(size_t) (within % (int) order.size())];
        const int chord = chords[(size_t) (bar % (int) chords.size())];
        const bool onBeat = isOnBeat (i, stepBeats);
        // With a top dog, its source takes the notes on the beat without a draw; the others are
        // shared out by weight.
        const int k = onBeat && topDogSource >= 0 ? topDogSource : weightedPick (weights, random);

        // A semitone shape keeps its exact intervals on top of the chord's root. A degree shape
        // adds the chord first and converts the sum, so its intervals follow the key: n = 4 over
        // chord -2 looks up degree 2.
        const int semitones = shape.semitones ? n + degreeToSemitone (chord, request.keyMinor)
                                              : degreeToSemitone (n + chord, request.keyMinor);
        const double ratio = std::pow (2.0, (sources[(size_t) k].tune + pitch + semitones) / 12.0);
        // At accent 1 an off-beat note starts from 0.55, and the draw can take up to 15% off any
        // note, on the beat or not.
        const float gain = (onBeat ? 1.0f : offBeatBase) * (1.0f - wobble * drawUnit (random));
        const bool odd = i % 2 == 1;
        // Odd and even steps sit on opposite sides at 0.6 of the width, and the draw moves each by
        // at most 0.15 of it.
        const float pan = (drawUnit (random) - 0.5f) * width * 0.3f + (odd ? 1.0f : -1.0f) * width * 0.6f;

        // Worked out from i rather than added up step by step, so rounding to whole samples never
        // builds up into drift.
        const int at = (int) std::lround (i * step + (odd ? swing * step * swingShift : 0.0));
        const int length = (int) std::lround (gate * step);
        const auto& source = sources[(size_t) k];
        addNote (out, source.audio, source.start, source.audio.getNumSamples() - source.start, false, ratio, at,
                 length, gain, pan, rate, decaySeconds);
    }

    request.reportProgress (0.7f);
    const int delay = (int) std::lround (0.75 * beat); // a dotted eighth
    const float echo = request.param (ids::arpEcho);
    const bool ringsOut = request.choice<SpaceTail> (ids::spaceTail) == SpaceTail::ringsOut;
    // The room must be there before the echo runs. The two flags keep the notes and clear the
    // added samples; at 120 bpm and 48 kHz the delay is 18000 samples, so six repeats add 108000.
    if (ringsOut && echo > 0.005f)
        out.setSize (2, total + echoRepeatsKept * delay, true, true);
    pingPongEcho (out, delay, 0.3f + 0.35f * echo, 0.6f * echo);

    EngineFinish finish;
    finish.parallelism = request.parallelism;
    finish.tone = request.param (ids::arpTone);
    finish.space = request.param (ids::arpSpace);
    finish.damping = spaceDamping;
    finish.ringsOut = ringsOut;
    // A take that rings out keeps its tail; one cut at its length gets a short fade-out instead.
    if (! ringsOut)
        finish.shapeEnds = [rate] (Buffer& audio) { applyFades (audio, 0, (int) (0.03 * rate)); };
    return finishTake (std::move (out), finish, rate,
                       "Arp " + itemText (pattern) + " - " + sourceNames (request, mask) + " - " + itemText (progression)
                           + " - " + itemText (request.choice<Length> (ids::arpLength)));
}
} // namespace tessilo
