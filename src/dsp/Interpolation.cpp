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
    // Two channels at a time share each read's weights; a channel reads the same either way.
    const int channels = input.getNumChannels();
    for (int ch = 0; ch + 1 < channels; ch += 2)
        reader.readPair (input.getReadPointer (ch), input.getReadPointer (ch + 1), length, 0.0, 0, outLength,
                         out.getWritePointer (ch), out.getWritePointer (ch + 1));
    if (channels % 2 != 0)
        reader.read (input.getReadPointer (channels - 1), length, 0.0, 0, outLength, out.getWritePointer (channels - 1));
    return out;
}
} // namespace tessilo
