#pragma once
// Reading a sampled signal between its samples.
#include "dsp/Avx2.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace tessilo
{
namespace interpolation_detail
{
/** The Catmull-Rom polynomial through four neighbouring samples, at t in [0, 1) after y0. */
inline float catmullRom (float ym1, float y0, float y1, float y2, float t)
{
    const float c0 = y0;
    const float c1 = (y1 - ym1) * 0.5f;
    const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    return ((c3 * t + c2) * t + c1) * t + c0;
}

/** floor for a position already known to lie within (-2, length + 1), so inside the int range. */
inline int floorInRange (double position)
{
    const int i = (int) position;
    return (double) i > position ? i - 1 : i;
}
#if TESSILO_AVX2_KERNELS
/** Cubic reads of count (at most 64) points that all lie inside, point k at index[k] + along[k], of each
    of channels channels into out[c][k]: eight reads a register, each lane catmullRom's arithmetic.
    Only where processorHasAvx2(). */
void cubicInsideAvx2 (const float* const* data, int channels, const int* index, const float* along, int count,
                      float* const* out);
#endif
} // namespace interpolation_detail

/** 4-point Catmull-Rom read at a fractional position; samples outside 0..length-1 read as 0. */
inline float cubicAt (const float* data, int length, double position)
{
    // Anything further than two samples outside the data reads only zeros; this also keeps
    // the integer conversion below in range for wild or non-finite positions.
    if (data == nullptr || length <= 0 || ! (position > -2.0 && position < (double) length + 1.0))
        return 0.0f;

    const int i = interpolation_detail::floorInRange (position);
    const auto t = (float) (position - (double) i);
    if (i >= 1 && i + 2 < length)
        return interpolation_detail::catmullRom (data[i - 1], data[i], data[i + 1], data[i + 2], t);

    auto at = [data, length] (int index) { return index >= 0 && index < length ? data[index] : 0.0f; };
    return interpolation_detail::catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}

/** cubicAt of two channels of one length at the same position, with one floor and one bounds check. */
inline void cubicAtStereo (const float* left, const float* right, int length, double position,
                           float& outLeft, float& outRight)
{
    if (left == nullptr || right == nullptr || length <= 0 || ! (position > -2.0 && position < (double) length + 1.0))
    {
        outLeft = outRight = 0.0f;
        return;
    }

    const int i = interpolation_detail::floorInRange (position);
    const auto t = (float) (position - (double) i);
    if (i >= 1 && i + 2 < length)
    {
        outLeft = interpolation_detail::catmullRom (left[i - 1], left[i], left[i + 1], left[i + 2], t);
        outRight = interpolation_detail::catmullRom (right[i - 1], right[i], right[i + 1], right[i + 2], t);
        return;
    }

    auto at = [length] (const float* data, int index) { return index >= 0 && index < length ? data[index] : 0.0f; };
    outLeft = interpolation_detail::catmullRom (at (left, i - 1), at (left, i), at (left, i + 1), at (left, i + 2), t);
    outRight = interpolation_detail::catmullRom (at (right, i - 1), at (right, i), at (right, i + 1), at (right, i + 2), t);
}

/** cubicAtStereo at each of count positions, into outLeft[k] and outRight[k]. */
void cubicReadsStereo (const float* left, const float* right, int length, const double* positions, int count,
                       float* outLeft, float* outRight);

/** The same 4-point Catmull-Rom for positions that are never negative, in the cheaper form the
    take's playback uses (it rounds differently from cubicAt); frames outside 0..length-1 read as 0. */
inline float cubicAtNonNegative (const float* x, int length, double position)
{
    const int n = (int) position; // truncation is floor here: positions are never negative
    const float t = (float) (position - n);

    float xm1, x0, x1, x2;
    if (n >= 1 && n + 2 < length)
    {
        xm1 = x[n - 1]; x0 = x[n]; x1 = x[n + 1]; x2 = x[n + 2];
    }
    else
    {
        auto at = [x, length] (int i) { return i >= 0 && i < length ? x[i] : 0.0f; };
        xm1 = at (n - 1); x0 = at (n); x1 = at (n + 1); x2 = at (n + 2);
    }

    const float c1 = (x1 - xm1) * 0.5f;
    const float v = x0 - x1;
    const float w = c1 + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c1) * t + x0;
}

/** Reads at a constant step, a run of positions start + i * step at a time: the cubic read where |step|
    is 1 or below; above, a Kaiser-windowed sinc low-passed to 0.4 of the output's rate, so that material
    read faster than its rate does not fold back, divided by the sum of its weights, so that a constant
    stays constant. Samples outside 0..length-1, and every read at a step beyond 1024, read as 0.
    One reader serves one thread. */
class StepReader
{
public:
    /** Prepares reads at step; for |step| above 1 this lays the kernel out once for every fractional
        phase (it allocates), and does nothing when |step| is the one already prepared. */
    void setStep (double step);

    /** Both channels read at start + i * step for i in [first, end), into outLeft/Right[i - first]. */
    void readPair (const float* left, const float* right, int length, double start, int first, int end,
                   float* outLeft, float* outRight) const;

    /** One channel read at start + i * step for i in [first, end), into out[i - first]. */
    void read (const float* data, int length, double start, int first, int end, float* out) const;

private:
    template <int channels>
    void readRun (const float* const* data, int length, double start, int first, int end, float* const* out) const;
    template <int channels>
    void cubicRun (const float* const* data, int length, double start, int first, int end, float* const* out) const;
    /** Where a read's taps start, its phase's row and how far it lies towards the next row. */
    struct ReadPoint
    {
        int firstTap, phase;
        float along;
    };
    ReadPoint pointAt (double position, int whole) const;
    template <int channels, bool inside>
    void kernelRead (const float* const* data, int length, const ReadPoint& point, float* const* out, int at) const;

    double step = 1.0, preparedStep = 0.0;
    int reachTaps = 0, taps = 0, phases = 0;
    std::vector<float> rows; // for each phase, its taps' weights
    std::vector<float> slopes; // for each phase, the next phase's weights less its own
    std::vector<float> line; // the kernel at every distance a laid-out tap can lie from its read
    std::vector<double> layout; // scratch for laying the kernel out
};

/** Resamples every channel by reading at j * step with a StepReader; output length
    floor((length - 1) / step), at least 1. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double step);
} // namespace tessilo
