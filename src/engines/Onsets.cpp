#include "engines/Onsets.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
// Energy of each whole 5 ms block, summed over every channel.
std::vector<double> blockEnergies (const juce::AudioBuffer<float>& buffer, int block)
{
    const int blocks = buffer.getNumSamples() / block;
    std::vector<double> energy ((size_t) blocks, 0.0);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        for (int j = 0; j < blocks; ++j)
        {
            double sum = 0.0;
            for (int i = j * block, end = i + block; i < end; ++i)
                sum += (double) data[i] * (double) data[i];
            energy[(size_t) j] += sum;
        }
    }
    return energy;
}

/** The largest absolute sample over every channel at frame i. */
float levelAt (const juce::AudioBuffer<float>& buffer, int i)
{
    float level = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        level = std::max (level, std::abs (buffer.getSample (c, i)));
    return level;
}

/** The first frame of the attack that made block j stand out: searching from the block before it,
    the first sample above a fifth of block j's peak and well above the level before it. */
int attackStart (const juce::AudioBuffer<float>& buffer, int block, int j, double meanEnergyBefore)
{
    float peak = 0.0f;
    for (int i = block * j; i < block * (j + 1); ++i)
        peak = std::max (peak, levelAt (buffer, i));
    const double background = std::sqrt (meanEnergyBefore / (block * std::max (1, buffer.getNumChannels())));
    const double threshold = std::max (0.2 * peak, 3.0 * background);
    for (int i = block * (j - 1); i < block * (j + 1); ++i)
        if (levelAt (buffer, i) > threshold)
            return i;
    return block * j;
}
} // namespace

std::vector<int> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int block = std::max (1, (int) (0.005 * sampleRate));
    const auto energy = blockEnergies (buffer, block);
    const double peak = energy.empty() ? 0.0 : *std::max_element (energy.begin(), energy.end());
    const int gap = (int) (0.07 * sampleRate);

    const int lead = onsetLeadFrames (sampleRate);
    std::vector<int> onsets { 0 };
    for (int j = 1; j < (int) energy.size(); ++j)
    {
        // A block stands out when it is well above the average of the (up to) six before it.
        const int first = std::max (0, j - 6);
        double mean = 0.0;
        for (int k = first; k < j; ++k)
            mean += energy[(size_t) k];
        mean /= (double) (j - first);

        // The cut sits a fixed lead before the attack's first sample, wherever in its block that is.
        const double e = energy[(size_t) j];
        if (! (e > 0.001 * peak && e > 2.5 * mean + 1.0e-12))
            continue;
        const int candidate = attackStart (buffer, block, j, mean) - lead;
        if (candidate - onsets.back() >= gap)
            onsets.push_back (candidate);
    }
    return onsets;
}
} // namespace tessilo
