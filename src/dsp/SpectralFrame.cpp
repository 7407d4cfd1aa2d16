#include "dsp/SpectralFrame.h"
#include <algorithm>
#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace tessilo
{
SpectralFrame::SpectralFrame (int fftOrder)
    : order (fftOrder), size (1 << fftOrder), fft (fftOrder), work ((size_t) (2 * size), 0.0f),
      window ((size_t) size)
{
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
}

void SpectralFrame::forward (const float* data, juce::int64 length, juce::int64 start)
{
    auto* w = work.data();
    std::fill (w, w + 2 * size, 0.0f);

    // Copy only the part of the frame that overlaps the data; the rest stays 0.
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* hann = window.data();
    for (auto i = from; i < to; ++i)
        w[i] = data[start + i] * hann[i];

    fft.performRealOnlyForwardTransform (w, true);
}

void SpectralFrame::magnitudes (float* out) const
{
    const int half = size / 2;
    const auto* w = work.data();
    for (int j = 0; j <= half; ++j)
        out[j] = w[2 * j] * w[2 * j] + w[2 * j + 1] * w[2 * j + 1];
    sqrtInPlace (out, half + 1);
}

void SpectralFrame::inverseFromHalfSpectrum()
{
    tessilo::inverseFromHalfSpectrum (fft, work.data(), size);
}

void SpectralFrame::overlapAdd (float* out, juce::int64 length, juce::int64 start, float gain) const
{
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* x = work.data() + from;
    const auto* w = window.data() + from;
    auto* o = out + start + from;
    const auto count = (int) (to - from);
    for (int i = 0; i < count; ++i)
        o[i] += w[i] * x[i] * gain;
}

void inverseFromHalfSpectrum (juce::dsp::FFT& fft, float* work, int size)
{
    const int half = size / 2;
    work[1] = 0.0f;
    work[2 * half + 1] = 0.0f;
    for (int j = half + 1; j < size; ++j)
    {
        work[2 * j] = work[2 * (size - j)];
        work[2 * j + 1] = -work[2 * (size - j) + 1];
    }
    fft.performRealOnlyInverseTransform (work);
}

void sqrtInPlace (float* data, int count)
{
    // std::sqrt's error path for negative input keeps compilers from vectorising it; the SSE
    // square root gives the same correctly rounded result.
    int i = 0;
   #if defined(__SSE__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (data + i, _mm_sqrt_ps (_mm_loadu_ps (data + i)));
   #endif
    for (; i < count; ++i)
        data[i] = std::sqrt (data[i]);
}
} // namespace tessilo
