#include "dsp/Interpolation.h"
#include <cmath>
#include <limits>

namespace tessilo
{
float cubicAt (const float* data, int length, double position)
{
    // Anything further than two samples outside the data reads only zeros; this also keeps
    // the integer conversion below in range for wild or non-finite positions.
    if (data == nullptr || length <= 0 || ! (position > -2.0 && position < (double) length + 1.0))
        return 0.0f;

    const auto base = std::floor (position);
    const auto i = (int) base;
    const auto t = (float) (position - base);

    auto at = [data, length] (int index) { return index >= 0 && index < length ? data[index] : 0.0f; };
    const float ym1 = at (i - 1), y0 = at (i), y1 = at (i + 1), y2 = at (i + 2);

    const float c0 = y0;
    const float c1 = (y1 - ym1) * 0.5f;
    const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    return ((c3 * t + c2) * t + c1) * t + c0;
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double step)
{
    const int length = input.getNumSamples();
    int outLength = 1;

    // A step that is not positive would ask for an endless output: treat it as one sample.
    if (step > 0.0 && std::isfinite (step))
    {
        const auto exact = std::floor ((double) (length - 1) / step);
        outLength = (int) juce::jlimit (1.0, (double) std::numeric_limits<int>::max(), exact);
    }

    juce::AudioBuffer<float> out (input.getNumChannels(), outLength);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        const auto* src = input.getReadPointer (ch);
        auto* dst = out.getWritePointer (ch);
        for (int j = 0; j < outLength; ++j)
            dst[j] = bandLimitedAt (src, length, (double) j * step, step);
    }
    return out;
}
} // namespace tessilo
