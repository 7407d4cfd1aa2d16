#pragma once
// Building blocks of the Impact engine: reading the sample, the noise and sine layers, level-matched
// mixing and the envelopes and curves the recipes are shaped with.
#include "dsp/DspToolkit.h"

namespace tessilo
{
/** A function of progress 0..1. */
using Curve = std::function<double (double)>;

/** The bend of every sweep: 2^(1.6 curve), about 0.33 at -1 to about 3.03 at +1. */
double curvePower (float curve);

/** The key's tonic in octave 2 (C 65.41 Hz .. B 123.47 Hz). */
double subRoot (int keyTonic);

/** Where reading starts: pos held at least 64 frames before the end; 0 for sources under 65 frames. */
int sampleStart (const Buffer& source, int pos);

/** The source from its start point to its end, repeated to length. */
Buffer sampleFrom (const Buffer& source, int pos, int length);

/** length frames, silent but for up to chunk frames of the source from its start point, faded out. */
Buffer sampleChunk (const Buffer& source, int pos, int length, int chunk);

/** Noise with the source's own spectrum, centred on pos, length frames. */
Buffer noiseLayer (const Buffer& source, int length, int pos, juce::Random& random);

/** A slightly saturated sine whose frequency follows frequencyAt(progress); both channels equal. */
Buffer sineSweep (int length, double sampleRate, const Curve& frequencyAt);

/** Adds layer at level relative to dest's RMS (at least 0.1); nothing for a silent layer or level. */
void mixMatched (Buffer& dest, const Buffer& layer, float level);

/** Multiplies frame i of every channel by envelopeAt(i / length). */
void applyEnvelope (Buffer& buffer, const Curve& envelopeAt);

/** A raised-cosine fade over the last fraction of the buffer. */
void fadeOutTail (Buffer& buffer, float fraction);
} // namespace tessilo
