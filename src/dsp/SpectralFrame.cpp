#include "dsp/SpectralFrame.h"
#include <algorithm>
#include <map>
#include <mutex>
#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace tessilo
{
const std::vector<float>& periodicHann (int order)
{
    // Kept for the process's life, like the FFT plans: frames on any thread read them.
    static std::mutex lock;
    static auto* made = new std::map<int, std::vector<float>>();
    const std::lock_guard<std::mutex> guard (lock);
    auto& window = (*made)[order];
    if (window.empty())
    {
        const int size = 1 << order;
        window.resize ((size_t) size);
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
    }
    return window;
}

SpectralFrame::SpectralFrame (int fftOrder)
    : order (fftOrder), size (1 << fftOrder), fft (fftOrder), time ((size_t) size), bins ((size_t) size + 2),
      window (periodicHann (fftOrder))
{
}

void SpectralFrame::forward (const float* data, juce::int64 length, juce::int64 start)
{
    auto* w = time.data();

    // Window only the part of the frame that overlaps the data; the rest is 0.
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* hann = window.data();
    std::fill (w, w + from, 0.0f);
    for (auto i = from; i < to; ++i)
        w[i] = data[start + i] * hann[i];
    std::fill (w + juce::jmax (from, to), w + size, 0.0f);

    fft.forward (w, bins.data());
}

void SpectralFrame::magnitudes (float* out) const
{
    const int half = size / 2;
    const auto* w = bins.data();
    for (int j = 0; j <= half; ++j)
        out[j] = w[2 * j] * w[2 * j] + w[2 * j + 1] * w[2 * j + 1];
    sqrtInPlace (out, half + 1);
}

void SpectralFrame::inverseFromHalfSpectrum()
{
    bins[1] = 0.0f;
    bins[(size_t) size + 1] = 0.0f;
    fft.inverseUnscaled (bins.data(), time.data());
}

void SpectralFrame::overlapAdd (float* out, juce::int64 length, juce::int64 start, float gain) const
{
    // Dividing by N, a power of two, is exact, so folding it into the gain changes no sample.
    overlapAddFrame (time.data(), window.data(), size, out, length, start, gain / (float) size);
}

void overlapAddFrame (const float* frame, const float* window, int size, float* out, juce::int64 length,
                      juce::int64 start, float gain)
{
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* x = frame + from;
    const auto* w = window + from;
    auto* o = out + start + from;
    const auto count = (int) (to - from);
    for (int i = 0; i < count; ++i)
        o[i] += w[i] * x[i] * gain;
}

void overlapStartFrame (const float* frame, const float* window, int size, float* out, juce::int64 length,
                        juce::int64 start, float gain)
{
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* x = frame + from;
    const auto* w = window + from;
    auto* o = out + start + from;
    const auto count = (int) (to - from);
    for (int i = 0; i < count; ++i)
        o[i] = 0.0f + w[i] * x[i] * gain;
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
