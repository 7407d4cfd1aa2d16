#pragma once
// Reading a sampled signal between its samples.
#include <juce_audio_basics/juce_audio_basics.h>

namespace tessilo
{
/** 4-point Catmull-Rom read at a fractional position; samples outside 0..length-1 read as 0. */
float cubicAt (const float* data, int length, double position);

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

/** A read for a playback step: the cubic read where |step| is 1 or below; above, a windowed-sinc read
    low-passed to 0.4 of the output's rate, so that material read faster than its rate does not fold
    back. Samples outside 0..length-1 read as 0. */
float bandLimitedAt (const float* data, int length, double position, double step);

/** bandLimitedAt of two channels at one position, the kernel's weights worked out once for both. */
void bandLimitedPairAt (const float* left, const float* right, int length, double position, double step,
                        float& outLeft, float& outRight);

/** Resamples every channel by reading at j * step with bandLimitedAt; output length
    floor((length - 1) / step), at least 1. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double step);
} // namespace tessilo
