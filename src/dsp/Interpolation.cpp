#include "dsp/Interpolation.h"
#include <cmath>
#include <limits>

namespace tessilo
{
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
