#include "engines/SlicerSlices.h"
#include "dsp/DspToolkit.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr int shortestSlice = 64;
constexpr double silentSlice = 1.0e-4; // RMS(left) + RMS(right) below this is a rest
} // namespace

std::vector<int> gridCuts (int length, double beatFrames, SlicerSlice grid)
{
    // Transients have no grid of their own; asked for one, they cut as the 1/8 grid does.
    static constexpr double gridBeats[] = { 0.5, 0.5, 0.25, 0.125 };
    const double g = gridBeats[(int) grid];
    const int step = std::max (shortestSlice, (int) std::lround (g * beatFrames));

    std::vector<int> cuts;
    if (length > shortestSlice)
        for (int c = 0; c < length - shortestSlice; c += step)
            cuts.push_back (c);
    return cuts;
}

void addSourceSlices (SliceSet& set, const juce::AudioBuffer<float>& audio, int source, const std::vector<int>& cuts,
                      double sampleRate, float slotWeight, bool isTopDog, int lead)
{
    const int audioLength = audio.getNumSamples();
    const int longest = (int) (2.0 * sampleRate);
    const size_t first = set.slices.size();

    for (size_t k = 0; k < cuts.size(); ++k)
    {
        const int c = cuts[k];
        const int end = k + 1 < cuts.size() ? cuts[k + 1] : audioLength;
        const int length = std::min (longest, end - c);
        if (length < shortestSlice)
            continue;

        const double level = (double) rmsOf (audio, 0, c, length) + (double) rmsOf (audio, 1, c, length);
        const bool silent = level < silentSlice;
        if (! silent)
            ++set.soundingSlices;
        if (isTopDog && ! silent)
            set.topDogSlices.push_back ((int) set.slices.size());
        set.slices.push_back ({ source, c, length, c > 0 ? lead : 0 });
        set.sliceWeights.push_back (silent ? 0.0f : 1.0f);
    }

    // The source's sounding slices share its weight, so a source cut finely is not favoured.
    const auto begin = set.sliceWeights.begin() + (std::ptrdiff_t) first;
    const auto sounding = std::count_if (begin, set.sliceWeights.end(), [] (float w) { return w > 0.0f; });
    const float share = slotWeight / (float) std::max<std::ptrdiff_t> (1, sounding);
    for (auto it = begin; it != set.sliceWeights.end(); ++it)
        *it *= share;
}

void buildOrderList (SliceSet& set, const std::vector<float>& sourceWeights)
{
    set.orderList.clear();
    for (size_t i = 0; i < set.slices.size(); ++i)
        if (sourceWeights[(size_t) set.slices[i].source] > 0.0f)
            set.orderList.push_back ((int) i);

    if (set.orderList.empty())
        for (size_t i = 0; i < set.slices.size(); ++i)
            set.orderList.push_back ((int) i);
}
} // namespace tessilo
