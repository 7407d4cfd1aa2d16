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
    StepReader reader;
    reader.setStep (step);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        reader.read (input.getReadPointer (ch), length, 0.0, 0, outLength, out.getWritePointer (ch));
    return out;
}
} // namespace tessilo
