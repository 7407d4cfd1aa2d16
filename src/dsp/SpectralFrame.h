#pragma once
// One frame of a short-time Fourier transform, for analysis and for overlap-add resynthesis.
#include "dsp/RealFft.h"
#include <juce_core/juce_core.h>
#include <cmath>
#include <vector>

namespace tessilo
{
/** The periodic Hann window of 2^order samples, made once per order and shared by every user. */
const std::vector<float>& periodicHann (int order);

/** An FFT of one order with zeroed buffers for N samples and N/2 + 1 bins and a periodic Hann
    window; it windows and transforms a stretch of samples, reads its bins and overlap-adds it back. */
struct SpectralFrame
{
    explicit SpectralFrame (int order);

    /** Undoes the 1.5 that squared Hann windows sum to at a hop of a quarter frame. */
    static constexpr float quarterHopOverlapGain = 0.6666667f;

    /** Windows the N samples of data from start into time (samples outside 0..length-1 read
        as 0) and transforms them forward into bins. */
    void forward (const float* data, juce::int64 length, juce::int64 start);

    /** forward with the windowed samples put in windowed (N floats aligned as an FftBuffer's) instead
        of time: a caller with a buffer about to be written anyway keeps fewer lines in cache. */
    void forward (const float* data, juce::int64 length, juce::int64 start, float* windowed);

    /** re^2 + im^2 of a bin (0..N/2) of the spectrum in bins. */
    float power (int bin) const
    {
        const float re = bins[(size_t) (2 * bin)], im = bins[(size_t) (2 * bin + 1)];
        return re * re + im * im;
    }

    /** The single-precision magnitude of a bin; audio spectra are far from float overflow. */
    float magnitude (int bin) const { return std::sqrt (power (bin)); }

    /** The magnitudes of bins 0..N/2 into out, which holds N/2 + 1 floats. */
    void magnitudes (float* out) const;

    /** Makes DC and Nyquist real and transforms bins (used up) back into time, N times over:
        overlapAdd divides by N. */
    void inverseFromHalfSpectrum();

    /** Adds window * time * gain / N into out wherever the frame placed at start lies within 0..length-1. */
    void overlapAdd (float* out, juce::int64 length, juce::int64 start, float gain = quarterHopOverlapGain) const;

    int order;
    int size;
    RealFft fft;
    FftBuffer time;
    FftBuffer bins;
    const std::vector<float>& window;
};

/** Adds window * frame * gain (size samples each) into out wherever a frame placed at start lies
    within 0..length-1. */
void overlapAddFrame (const float* frame, const float* window, int size, float* out, juce::int64 length,
                      juce::int64 start, float gain);

/** The first count samples (at most a quarter frame) of the stretch where four frames a quarter apart
    overlap, set in one pass for a left and a right channel, which share the window's reads: 0 plus each
    frame's window * frame * gain, the earliest frame first, as adding them one by one to a cleared out
    gives them. left[j] and right[j] are read from (3 - j) quarters in. */
void overlapFourFramesStereo (const float* const* left, const float* const* right, const float* window, int size,
                              float* outLeft, float* outRight, int count, float gain);

/** Square roots of count values in place, each correctly rounded. */
void sqrtInPlace (float* data, int count);
} // namespace tessilo
