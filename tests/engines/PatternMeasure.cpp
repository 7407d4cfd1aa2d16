#include "PatternMeasure.h"
#include <cmath>

namespace pattern_measure
{
std::vector<int> noteOnsets (const juce::AudioBuffer<float>& audio, int minSilence)
{
    std::vector<int> onsets;
    const float* x = audio.getReadPointer (0);
    int silent = minSilence; // the start of the buffer counts as silence
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        if (x[i] == 0.0f)
        {
            ++silent;
            continue;
        }
        if (silent >= minSilence)
            onsets.push_back (i);
        silent = 0;
    }
    return onsets;
}

double frequency (const juce::AudioBuffer<float>& audio, int channel, int start, int count, double sampleRate)
{
    const float* x = audio.getReadPointer (channel);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < start + count; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = (i - 1) + (double) -x[i - 1] / ((double) x[i] - x[i - 1]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

double semitonesAbove (double f, double reference)
{
    return 12.0 * std::log2 (f / reference);
}
} // namespace pattern_measure
