/*
 * Windows stretches of samples for a real FFT, reads magnitudes from its bins, and adds
 * inverse-transformed frames back into an output under the same Hann window. Data runs from
 * forward into bins, through inverseFromHalfSpectrum into time, and through overlapAdd to the
 * caller's output; the inverse uses up bins and overwrites time, so the order matters. The inner
 * loops have portable and AVX2 forms that do the same operations in the same order, and
 * processorHasAvx2 picks between them at each call. Frames of one order share a single window,
 * built under a lock and only read afterwards.
 */
#include "dsp/SpectralFrame.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <map>
#include <mutex>
#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace tessilo
{
namespace
{
/** out[i] = data[i] * window[i] for count samples. */
__attribute__ ((always_inline)) inline void windowInto (const float* __restrict data, const float* __restrict window,
                                                        float* __restrict out, juce::int64 count)
{
    // __restrict promises that out overlaps neither input, which lets the loop vectorise without
    // overlap checks; a call that breaks the promise is undefined.
    for (juce::int64 i = 0; i < count; ++i)
        out[i] = data[i] * window[i];
}

/** out[i] += window[i] * frame[i] * gain for count samples. */
__attribute__ ((always_inline)) inline void overlapInto (const float* __restrict frame, const float* __restrict window,
                                                         float* __restrict out, int count, float gain)
{
    for (int i = 0; i < count; ++i)
        out[i] += window[i] * frame[i] * gain;
}

void windowPortably (const float* data, const float* window, float* out, juce::int64 count) { windowInto (data, window, out, count); }

void overlapPortably (const float* frame, const float* window, float* out, int count, float gain)
{
    overlapInto (frame, window, out, count, gain);
}

#if TESSILO_AVX2_KERNELS
// The same loops eight samples a register: each sample's products and sum in the same order.
__attribute__ ((target ("avx2"))) void windowAvx2 (const float* data, const float* window, float* out, juce::int64 count)
{
    // Being always inlined, the loop is compiled here under this function's AVX2 target; as an
    // ordinary call it would keep the baseline instructions.
    windowInto (data, window, out, count);
}

// Adding fma to this target would let a compiler fuse product and sum into one rounding, and the
// result could then differ from overlapPortably's.
__attribute__ ((target ("avx2"))) void overlapAvx2 (const float* frame, const float* window, float* out, int count, float gain)
{
    overlapInto (frame, window, out, count, gain);
}
#endif

/** out[i] = 0 + the four frames' window * frame * gain in order, frame j read quarter * (3 - j) on. */
__attribute__ ((always_inline)) inline void fourInto (const float* __restrict a, const float* __restrict b,
                                                      const float* __restrict c, const float* __restrict d,
                                                      const float* __restrict window, int quarter,
                                                      float* __restrict out, int count, float gain)
{
    // With size 8 and quarter 2, output sample 0 takes window[6] for the earliest frame, then
    // window[4], window[2] and window[0]. count must not pass quarter, or the earliest frame's
    // reads run off the window's end.
    const float* wa = window + 3 * quarter;
    const float* wb = window + 2 * quarter;
    const float* wc = window + quarter;
    for (int i = 0; i < count; ++i)
        out[i] = (((0.0f + wa[i] * a[i] * gain) + wb[i] * b[i] * gain) + wc[i] * c[i] * gain) + window[i] * d[i] * gain;
}

void fourPortably (const float* const* frames, const float* window, int quarter, float* out, int count, float gain)
{
    fourInto (frames[0] + 3 * quarter, frames[1] + 2 * quarter, frames[2] + quarter, frames[3], window, quarter, out, count, gain);
}

#if TESSILO_AVX2_KERNELS
/** fourInto for two channels at once, eight samples a register, each window value loaded once for both. */
__attribute__ ((target ("avx2"))) void fourStereoAvx2 (const float* const* left, const float* const* right, const float* window,
                                                       int quarter, float* outLeft, float* outRight, int count, float gain)
{
    const float* wa = window + 3 * quarter;
    const float* wb = window + 2 * quarter;
    const float* wc = window + quarter;
    const float* l[4] = { left[0] + 3 * quarter, left[1] + 2 * quarter, left[2] + quarter, left[3] };
    const float* r[4] = { right[0] + 3 * quarter, right[1] + 2 * quarter, right[2] + quarter, right[3] };
    const __m256 g = _mm256_set1_ps (gain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 w[4] = { _mm256_loadu_ps (wa + i), _mm256_loadu_ps (wb + i), _mm256_loadu_ps (wc + i), _mm256_loadu_ps (window + i) };
        // Starting from +0 rather than from the first product matters for the sign of zero: +0
        // plus -0 gives +0, as adding to a cleared output does.
        __m256 sumLeft = _mm256_setzero_ps(), sumRight = _mm256_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            sumLeft = _mm256_add_ps (sumLeft, _mm256_mul_ps (_mm256_mul_ps (w[k], _mm256_loadu_ps (l[k] + i)), g));
            sumRight = _mm256_add_ps (sumRight, _mm256_mul_ps (_mm256_mul_ps (w[k], _mm256_loadu_ps (r[k] + i)), g));
        }
        _mm256_storeu_ps (outLeft + i, sumLeft);
        _mm256_storeu_ps (outRight + i, sumRight);
    }
    // The last count % 8 samples. fourInto adds the quarter offsets to the window itself, so it
    // gets window + i, while l and r already hold theirs and move on by i alone.
    fourInto (l[0] + i, l[1] + i, l[2] + i, l[3] + i, window + i, quarter, outLeft + i, count - i, gain);
    fourInto (r[0] + i, r[1] + i, r[2] + i, r[3] + i, window + i, quarter, outRight + i, count - i, gain);
}
#endif

void overlap (const float* frame, const float* window, int size, float* out, juce::int64 length, juce::int64 start, float gain)
{
    // The part of the frame, in its own samples, that lands inside the output. With size 8 and
    // length 100, start -3 gives 3..8 and start 96 gives 0..4; a frame wholly outside gives from
    // equal to to, so count is 0 and nothing is written.
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto count = (int) (to - from);
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return overlapAvx2 (frame + from, window + from, out + start + from, count, gain);
   #endif
    overlapPortably (frame + from, window + from, out + start + from, count, gain);
}
} // namespace

const std::vector<float>& periodicHann (int order)
{
    // Kept for the process's life, like the FFT plans: frames on any thread read them.
    static std::mutex lock;
    static auto* made = new std::map<int, std::vector<float>>();
    const std::lock_guard<std::mutex> guard (lock);
    // A std::map never moves its elements when others are inserted, so the returned reference
    // stays valid after the lock is released and other orders are added.
    auto& window = (*made)[order];
    if (window.empty())
    {
        // Dividing by size rather than size - 1 makes the window periodic: order 2 gives 0, 0.5,
        // 1, 0.5, and the next 0 belongs to the following period.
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

// Overwrites time, so an inverse result still waiting there must be overlap-added first.
void SpectralFrame::forward (const float* data, juce::int64 length, juce::int64 start)
{
    forward (data, length, start, time.data());
}

void SpectralFrame::forward (const float* data, juce::int64 length, juce::int64 start, float* w)
{
    // Window only the part of the frame that overlaps the data; the rest is 0.
    const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) size, -start);
    const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) size, length - start);
    const auto* hann = window.data();
    std::fill (w, w + from, 0.0f);
    if (to > from)
    {
       #if TESSILO_AVX2_KERNELS
        if (processorHasAvx2())
            windowAvx2 (data + start + from, hann + from, w + from, to - from);
        else
       #endif
            windowPortably (data + start + from, hann + from, w + from, to - from);
    }
    // A frame wholly past the data has from and to at 0, so this fill clears all of it; one wholly
    // before has from at size, and the first fill has already done so.
    std::fill (w + juce::jmax (from, to), w + size, 0.0f);

    fft.forward (w, bins.data());
}

void SpectralFrame::magnitudes (float* out) const
{
    // Squares first and roots afterwards, so that the roots can run several at a time. Both DC and
    // Nyquist count: size 8 gives 5 values from floats 0 to 9.
    const int half = size / 2;
    const auto* w = bins.data();
    for (int j = 0; j <= half; ++j)
        out[j] = w[2 * j] * w[2 * j] + w[2 * j + 1] * w[2 * j + 1];
    sqrtInPlace (out, half + 1);
}

void SpectralFrame::inverseFromHalfSpectrum()
{
    // Floats 1 and size + 1 are the imaginary parts of bins 0 and N/2, which the inverse needs
    // real; processing of the bins may have left something there.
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
    overlap (frame, window, size, out, length, start, gain);
}

void overlapFourFramesStereo (const float* const* left, const float* const* right, const float* window, int size,
                              float* outLeft, float* outRight, int count, float gain)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return fourStereoAvx2 (left, right, window, size / 4, outLeft, outRight, count, gain);
   #endif
    // One channel after the other here, yet each sample's four products are added in the same
    // order as in fourStereoAvx2.
    fourPortably (left, window, size / 4, outLeft, count, gain);
    fourPortably (right, window, size / 4, outRight, count, gain);
}

#if TESSILO_AVX2_KERNELS
namespace
{
// Returns how many values it has done, the largest multiple of 8 within count, so that the caller
// goes on from there.
__attribute__ ((target ("avx2"))) int sqrtEightsAvx2 (float* data, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (data + i, _mm256_sqrt_ps (_mm256_loadu_ps (data + i)));
    return i;
}
} // namespace
#endif

void sqrtInPlace (float* data, int count)
{
    // std::sqrt's error path for negative input keeps compilers from vectorising it; the SSE and AVX
    // square roots give the same correctly rounded result.
    int i = 0;
   #if TESSILO_AVX2_KERNELS
    // Each stage takes up where the last stopped, so no value is rooted twice: for 13 values AVX2
    // does 8, SSE the next 4 and the plain loop the last.
    if (processorHasAvx2())
        i = sqrtEightsAvx2 (data, count);
   #endif
   #if defined(__SSE__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (data + i, _mm_sqrt_ps (_mm_loadu_ps (data + i)));
   #endif
    for (; i < count; ++i)
        data[i] = std::sqrt (data[i]);
}
} // namespace tessilo
