#include "engines/Onsets.h"
#include <algorithm>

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
} // namespace

std::vector<int> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int block = std::max (1, (int) (0.005 * sampleRate));
    const auto energy = blockEnergies (buffer, block);
    const double peak = energy.empty() ? 0.0 : *std::max_element (energy.begin(), energy.end());
    const int gap = (int) (0.07 * sampleRate);

    std::vector<int> onsets { 0 };
    for (int j = 1; j < (int) energy.size(); ++j)
    {
        // A block stands out when it is well above the average of the (up to) six before it.
        const int first = std::max (0, j - 6);
        double mean = 0.0;
        for (int k = first; k < j; ++k)
            mean += energy[(size_t) k];
        mean /= (double) (j - first);

        // The onset is placed one block early so that the attack itself is not cut.
        const int candidate = block * (j - 1);
        const double e = energy[(size_t) j];
        if (e > 0.001 * peak && e > 2.5 * mean + 1.0e-12 && candidate - onsets.back() >= gap)
            onsets.push_back (candidate);
    }
    return onsets;
}
} // namespace tessilo
