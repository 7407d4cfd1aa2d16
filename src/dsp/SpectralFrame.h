#pragma once
// One frame of a short-time Fourier transform, for analysis and for overlap-add resynthesis.
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <vector>

namespace tessilo
{
/** An FFT of one order with a zeroed work buffer of 2N floats and a periodic Hann window; it
    windows and transforms a stretch of samples, reads its bins and overlap-adds it back. */
struct SpectralFrame
{
    explicit SpectralFrame (int order);

    /** Undoes the 1.5 that squared Hann windows sum to at a hop of a quarter frame. */
    static constexpr float quarterHopOverlapGain = 0.6666667f;

    /** Clears work, windows the N samples of data from start into it (samples outside
        0..length-1 read as 0) and transforms them forward. */
    void forward (const float* data, juce::int64 length, juce::int64 start);

    /** re^2 + im^2 of a bin (0..N/2) of the spectrum in work. */
    float power (int bin) const
    {
        const float re = work[(size_t) (2 * bin)], im = work[(size_t) (2 * bin + 1)];
        return re * re + im * im;
    }

    /** The single-precision magnitude of a bin; audio spectra are far from float overflow. */
    float magnitude (int bin) const { return std::sqrt (power (bin)); }

    /** The magnitudes of bins 0..N/2 into out, which holds N/2 + 1 floats. */
    void magnitudes (float* out) const;

    /** Completes the half spectrum in work (real DC and Nyquist, conjugate mirror) and transforms it back. */
    void inverseFromHalfSpectrum();

    /** Adds window * work * gain into out wherever the frame placed at start lies within 0..length-1. */
    void overlapAdd (float* out, juce::int64 length, juce::int64 start, float gain = quarterHopOverlapGain) const;

    int order;
    int size;
    juce::dsp::FFT fft;
    std::vector<float> work;
    std::vector<float> window;
};

/** Completes the half spectrum of an N-point real transform in work (2N floats) and inverse-transforms it in place. */
void inverseFromHalfSpectrum (juce::dsp::FFT& fft, float* work, int size);

/** Square roots of count values in place, each correctly rounded. */
void sqrtInPlace (float* data, int count);
} // namespace tessilo
