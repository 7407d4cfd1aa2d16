#pragma once
// The four ways source B shapes source A in the Morph engine. Each mode writes a work buffer of
// w samples from A and B, both already tiled to w; the strength of B follows morphStrength.
#include "dsp/DspToolkit.h"

namespace tessilo
{
/** B's strength at progress p (0..1): amount held, grown (sweep > 0) or faded (sweep < 0). */
float morphStrength (float amount, float sweep, double p);

/** How strongly B acts across the work buffer, and each mode's fine control. */
struct MorphShape
{
    float amount = 0.8f;
    float sweep = 0.0f;
    float detail = 0.5f;

    float at (double p) const { return morphStrength (amount, sweep, p); }
};

/** Number of spectral frames for a work length: w / 512 + 5, the first starting 3 hops early. */
int morphFrameCount (int workLength);

/** Band 0..bands-1 of each FFT bin 0..1024: logarithmic from 40 Hz to half the rate. */
std::vector<int> imprintBandOfBin (int bands, double sampleRate);

/** B's band energies, frame by frame, become gains on A's bands; mirroredEnd when the take plays the
    buffer back from its end (Ping-pong). */
Buffer morphImprint (const Buffer& a, const Buffer& b, const MorphShape& shape, double sampleRate,
                     bool mirroredEnd = false);

/** Crossfaded spectra, each bin keeping the phase of the louder side. */
Buffer morphBlend (const Buffer& a, const Buffer& b, const MorphShape& shape);

/** A let through as far as B's normalised envelope allows; both stereo, worked on in place. */
Buffer morphGate (Buffer a, Buffer b, const MorphShape& shape, double sampleRate);

/** A convolved with the decaying start of B, level-matched and mixed in by strength. */
Buffer morphSmear (const Buffer& a, const Buffer& b, const MorphShape& shape, double sampleRate);

/** Linear convolution of signal with impulse, cut to outLength, by FFT overlap-add
    (FFT size the smallest power of two at least twice the impulse). */
std::vector<float> convolveOverlapAdd (const float* signal, int signalLength, const float* impulse,
                                       int impulseLength, int outLength);

/** Adds that convolution into out (outLength samples). */
void addConvolution (const float* signal, int signalLength, const float* impulse, int impulseLength, float* out,
                     int outLength);
} // namespace tessilo
