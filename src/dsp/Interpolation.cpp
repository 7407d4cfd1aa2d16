/*
 * Reads sampled channels between their samples with a four-point cubic, and builds whole resampled
 * buffers. A stereo run of arbitrary positions is cut into short chunks: a chunk whose reads all
 * lie inside the data can go to the eight-lane kernel, and the rest goes through the
 * bounds-checked scalar read. Both paths evaluate the same polynomial in the same order of
 * operations. Resampling at a constant step instead hands each channel to one prepared reader.
 */
#include "dsp/Interpolation.h"
#include "dsp/Avx2.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tessilo
{
namespace
{
/** Where each of count positions (all in [1, length - 2)) reads: the floor and the fraction after it. */
inline void splitPositions (const double* positions, int count, int* index, float* along)
{
    for (int k = 0; k < count; ++k)
    {
        index[k] = (int) positions[k]; // the floor: the position is positive
        along[k] = (float) (positions[k] - (double) index[k]);
    }
}
} // namespace

#if TESSILO_AVX2_KERNELS
// Loads four samples per read without a bounds check, so each index must be at least 1 and at most
// length - 3. The polynomial keeps catmullRom's order of operations, because regrouping the terms
// would round differently from the scalar reads.
__attribute__ ((target ("avx2"))) void interpolation_detail::cubicInsideAvx2 (const float* const* data, int channels,
                                                                            const int* index, const float* along,
                                                                            int count, float* const* out)
{
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        const __m256 t = _mm256_loadu_ps (along + k);
        for (int c = 0; c < channels; ++c)
        {
            // r[j] holds the four samples around read k + j in its low half, read k + j + 4's in its
            // high half; transposed within each half, lane l holds read k + l, one register a sample.
            __m256 r[4];
            for (int j = 0; j < 4; ++j)
                r[j] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (data[c] + index[k + j] - 1)),
                                             _mm_loadu_ps (data[c] + index[k + j + 4] - 1), 1);
            // Within each half the unpacks interleave two reads, and 0x44 or 0xee then joins the
            // low or high pairs. Lanes 0 to 3 of ym1 thus hold the first sample of reads k to k +
            // 3, and lanes 4 to 7 that of k + 4 to k + 7.
            const __m256 lo01 = _mm256_unpacklo_ps (r[0], r[1]), lo23 = _mm256_unpacklo_ps (r[2], r[3]);
            const __m256 hi01 = _mm256_unpackhi_ps (r[0], r[1]), hi23 = _mm256_unpackhi_ps (r[2], r[3]);
            const __m256 ym1 = _mm256_shuffle_ps (lo01, lo23, 0x44), y0 = _mm256_shuffle_ps (lo01, lo23, 0xee);
            const __m256 y1 = _mm256_shuffle_ps (hi01, hi23, 0x44), y2 = _mm256_shuffle_ps (hi01, hi23, 0xee);
            const __m256 half = _mm256_set1_ps (0.5f);
            const __m256 c1 = _mm256_mul_ps (_mm256_sub_ps (y1, ym1), half);
            const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (y2, ym1), half),
                                             _mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (y0, y1)));
            const __m256 c2 = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (ym1, _mm256_mul_ps (_mm256_set1_ps (2.5f), y0)),
                                                            _mm256_mul_ps (_mm256_set1_ps (2.0f), y1)),
                                             _mm256_mul_ps (half, y2));
            const __m256 v = _mm256_add_ps (
                _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (c3, t), c2), t), c1), t), y0);
            _mm256_storeu_ps (out[c] + k, v);
        }
    }
    // The reads that fill no whole register: of 20, two registers take 16 and this loop the last
    // 4.
    for (; k < count; ++k)
        for (int c = 0; c < channels; ++c)
        {
            const float* x = data[c] + index[k] - 1;
            out[c][k] = interpolation_detail::catmullRom (x[0], x[1], x[2], x[3], along[k]);
        }
}
#endif

void cubicReadsStereo (const float* left, const float* right, int length, const double* positions, int count,
                       float* outLeft, float* outRight)
{
    constexpr int chunk = 64;
    const bool usable = left != nullptr && right != nullptr && length > 0;
    for (int from = 0; from < count; from += chunk)
    {
        const int n = std::min (chunk, count - from);
        bool inside = usable;
        // With length 10, position 7.9 reads samples 6 to 9 and passes, while 8.0 would need
        // sample 10 and fails. NaN fails the comparison too, so it never reaches the integer
        // conversion in splitPositions. One failing position sends its whole chunk to the scalar
        // loop.
        for (int k = 0; k < n; ++k)
            inside = inside && positions[from + k] >= 1.0 && positions[from + k] < (double) length - 2.0;
       #if TESSILO_AVX2_KERNELS
        if (inside && processorHasAvx2())
        {
            const float* data[] = { left, right };
            float* out[] = { outLeft + from, outRight + from };
            int index[chunk];
            float along[chunk];
            splitPositions (positions + from, n, index, along);
            interpolation_detail::cubicInsideAvx2 (data, 2, index, along, n, out);
            continue;
        }
       #endif
        // Also serves null or empty input, for which cubicAtStereo writes zeros.
        for (int k = 0; k < n; ++k)
            cubicAtStereo (left, right, length, positions[from + k], outLeft[from + k], outRight[from + k]);
    }
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double step)
{
    const int length = input.getNumSamples();
    int outLength = 1;

    // A step that is not positive would ask for an endless output: treat it as one sample.
    if (step > 0.0 && std::isfinite (step))
    {
        // Length 10 at step 2 gives floor(4.5) = 4 reads, at 0, 2, 4 and 6. The limit is applied
        // while still a double, since converting a value beyond int's range is undefined; it also
        // raises the result for empty or one-sample input to 1.
        const auto exact = std::floor ((double) (length - 1) / step);
        outLength = (int) juce::jlimit (1.0, (double) std::numeric_limits<int>::max(), exact);
    }

    juce::AudioBuffer<float> out (input.getNumChannels(), outLength);
    StepReader reader;
    reader.setStep (step);
    // Two channels at a time share each read's weights; a channel reads the same either way.
    const int channels = input.getNumChannels();
    for (int ch = 0; ch + 1 < channels; ch += 2)
        reader.readPair (input.getReadPointer (ch), input.getReadPointer (ch + 1), length, 0.0, 0, outLength,
                         out.getWritePointer (ch), out.getWritePointer (ch + 1));
    // With five channels the pairs are 0-1 and 2-3, which leaves channel 4 to be read alone.
    if (channels % 2 != 0)
        reader.read (input.getReadPointer (channels - 1), length, 0.0, 0, outLength, out.getWritePointer (channels - 1));
    return out;
}
} // namespace tessilo
