#include "engines/Sources.h"
#include "engines/SlotLevel.h"
#include "dsp/DspToolkit.h"
#include <algorithm>
#include <cmath>

namespace tessilo
{
namespace
{
constexpr float leftOutWeight = 0.01f;
constexpr double halfPi = juce::MathConstants<double>::halfPi;
constexpr double quarterPi = juce::MathConstants<double>::pi / 4.0;

struct LevelledSources
{
    std::vector<Buffer> audio;
    std::vector<float> weights;
    std::vector<int> slots;
};

// Every source is brought to a peak of 0.7 first, then takes its slot volume.
LevelledSources levelledSources (const RenderRequest& request, const std::vector<int>& order)
{
    LevelledSources sources;
    for (const int slot : order)
    {
        auto b = slotAudio (request, slot);
        if (b.getNumSamples() == 0)
            continue;

        levelToSlotVolume (b, request.param (ids::slotVolume (slot + 1)), VolumeRounding::overTwenty);

        sources.audio.push_back (std::move (b));
        sources.weights.push_back (request.param (ids::slotWeight (slot + 1)));
        sources.slots.push_back (slot);
    }
    return sources;
}

void addScaled (Buffer& out, int outStart, const Buffer& source, float gain)
{
    for (int c = 0; c < 2; ++c)
        out.addFrom (c, outStart, source, juce::jmin (c, source.getNumChannels() - 1), 0, source.getNumSamples(), gain);
}

Buffer layer (const std::vector<Buffer>& sources)
{
    int length = 0;
    for (const auto& s : sources)
        length = std::max (length, s.getNumSamples());

    Buffer out (2, length);
    out.clear();
    const float gain = 1.0f / std::sqrt ((float) sources.size());
    for (const auto& s : sources)
        addScaled (out, 0, s, gain);
    return out;
}

Buffer chain (const std::vector<Buffer>& sources, double sampleRate)
{
    const int maxFade = (int) (0.03 * sampleRate);
    const size_t count = sources.size();

    // overlap[k]: samples source k shares with source k - 1. Capped at the previous source's length
    // so that a very short source never pushes the next one before its own start.
    std::vector<int> overlap (count, 0), offset (count, 0);
    int end = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const int length = sources[k].getNumSamples();
        if (k > 0)
            overlap[k] = std::min ({ length / 4, maxFade, sources[k - 1].getNumSamples() });
        offset[k] = end - overlap[k];
        end = offset[k] + length;
    }

    Buffer out (2, end);
    out.clear();
    for (size_t k = 0; k < count; ++k)
    {
        Buffer b (sources[k]);
        const int length = b.getNumSamples();
        const int fadeIn = overlap[k];
        const int fadeOut = k + 1 < count ? overlap[k + 1] : 0;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            auto* d = b.getWritePointer (c);
            for (int j = 0; j < fadeIn; ++j)
                d[j] *= (float) std::sin (j * halfPi / fadeIn);
            for (int j = length - fadeOut; j < length; ++j)
                d[j] *= (float) std::cos ((j + fadeOut - length) * halfPi / fadeOut);
        }
        addScaled (out, offset[k], b, 1.0f);
    }
    return out;
}

Buffer weave (const LevelledSources& sources, const RenderRequest& request, int topDog)
{
    juce::Random random ((juce::int64) (request.seed ^ 0x5EEDull));
    const double sr = request.sampleRate;
    const auto& audio = sources.audio;
    const auto& weights = sources.weights;
    const int count = (int) audio.size();

    int d = 0;
    for (const auto& s : audio)
        d = std::max (d, s.getNumSamples());

    Buffer out (2, d);
    out.clear();
    const int D = (int) (0.08 * sr);
    const int m = (int) (0.3 * sr);

    std::vector<int> bounds { 0 };
    while (bounds.back() < d)
    {
        const int b = bounds.back();
        const int g = m + random.nextInt ((int) (0.9 * sr));
        bounds.push_back (d - b - g < m ? d : b + g);
    }

    float weightSum = 0.0f;
    for (const float w : weights)
        weightSum += w;

    // The walk's fallback is the last source that can be picked at all, so a weight of 0 never is.
    int lastPickable = count - 1;
    while (lastPickable > 0 && weights[(size_t) lastPickable] <= 0.0f)
        --lastPickable;

    std::vector<int> bag;
    for (size_t s = 0; s + 1 < bounds.size(); ++s)
    {
        const int B = bounds[s], C = bounds[s + 1];

        if (bag.empty())
        {
            for (int i = 0; i < count; ++i)
                if (weights[(size_t) i] >= leftOutWeight)
                    bag.insert (bag.end(), (size_t) (1 + (int) std::nearbyint (3.0f * weights[(size_t) i])), i);
            for (int k = (int) bag.size() - 1; k >= 1; --k)
                std::swap (bag[(size_t) k], bag[(size_t) random.nextInt (k + 1)]);
            if (s == 0 && topDog >= 0 && sources.slots.front() == topDog)
                bag.push_back (0);
        }

        std::vector<int> chosen { bag.back() };
        bag.pop_back();

        int extra = 0;
        if (random.nextFloat() < 0.45f)
            extra = count > 2 ? (random.nextFloat() < 0.3f ? 2 : 1) : 1;

        for (int e = 0; e < extra; ++e)
        {
            float v = random.nextFloat() * weightSum;
            int pick = lastPickable;
            for (int i = 0; i < count; ++i)
            {
                if (v < weights[(size_t) i])
                {
                    pick = i;
                    break;
                }
                v -= weights[(size_t) i];
            }
            if (std::find (chosen.begin(), chosen.end(), pick) == chosen.end())
                chosen.push_back (pick);
        }

        const double rootCount = std::sqrt ((double) chosen.size());
        const int from = s == 0 ? 0 : B - D;
        const int to = C == d ? d : C + D;

        for (const int c : chosen)
        {
            const auto& src = audio[(size_t) c];
            const int length = src.getNumSamples();
            const int o = random.nextInt (length);
            const auto* left = src.getReadPointer (0);
            const auto* right = src.getReadPointer (juce::jmin (1, src.getNumChannels() - 1));
            auto* outLeft = out.getWritePointer (0);
            auto* outRight = out.getWritePointer (1);

            // A segment whose read would wrap from the source's end to its start is moved to fit
            // inside the source; one longer than the source reads it back and forth instead.
            const int first = o + from - B, span = to - from;
            const bool wraps = first < 0 || first + span > length;
            const int shifted = juce::jlimit (0, std::max (0, length - span), first);
            for (int i = from; i < to; ++i)
            {
                double gain = 1.0 / rootCount;
                if (s > 0 && i < B + D)
                    gain = std::sin ((i - (B - D)) * quarterPi / D) / rootCount;
                if (C < d && i >= C - D)
                    gain *= std::cos ((i - (C - D)) * quarterPi / D);
                // Non-negative modulo: positions before B read backwards from o, cyclically.
                int pos = (o + i - B) % length;
                if (pos < 0)
                    pos += length;
                if (wraps)
                {
                    const int k = shifted + (i - from);
                    const int fold = k % (2 * length);
                    pos = span <= length ? k : (fold < length ? fold : 2 * length - 1 - fold);
                }
                outLeft[i] += (float) gain * left[pos];
                outRight[i] += (float) gain * right[pos];
            }
        }
    }
    return out;
}
} // namespace

std::vector<int> filledSlots (const RenderRequest& request, int mask)
{
    std::vector<int> slots;
    for (int i = 0; i < slotCount; ++i)
        if ((mask & (1 << i)) != 0 && request.slots[(size_t) i] != nullptr)
            slots.push_back (i);
    return slots;
}

juce::AudioBuffer<float> slotAudio (const RenderRequest& request, int index)
{
    return request.slotAudio (index);
}

int topDogSlot (const RenderRequest& request)
{
    return request.topDogSlot();
}

juce::String sourceNames (const RenderRequest& request, int mask)
{
    juce::StringArray names;
    for (const int slot : filledSlots (request, mask))
        names.add (request.slots[(size_t) slot]->name);
    return names.joinIntoString (" + ");
}

juce::AudioBuffer<float> combineSources (const RenderRequest& request, int mask, TextureCombine mode)
{
    auto order = filledSlots (request, mask);
    const int topDog = topDogSlot (request);
    const auto dog = std::find (order.begin(), order.end(), topDog);
    if (dog != order.end())
        std::rotate (order.begin(), dog, dog + 1);

    auto sources = levelledSources (request, order);
    if (sources.audio.empty())
        return {};

    if (*std::max_element (sources.weights.begin(), sources.weights.end()) < leftOutWeight)
        std::fill (sources.weights.begin(), sources.weights.end(), 1.0f);

    if (mode != TextureCombine::weave)
    {
        LevelledSources kept;
        for (size_t i = 0; i < sources.audio.size(); ++i)
        {
            if (sources.weights[i] < leftOutWeight)
                continue;
            kept.audio.push_back (std::move (sources.audio[i]));
            kept.weights.push_back (sources.weights[i]);
            kept.slots.push_back (sources.slots[i]);
        }
        sources = std::move (kept);
    }

    if (sources.audio.size() == 1)
        return std::move (sources.audio.front());

    if (mode == TextureCombine::chain)
        return chain (sources.audio, request.sampleRate);
    if (mode == TextureCombine::weave)
        return weave (sources, request, topDog);
    return layer (sources.audio);
}

juce::AudioBuffer<float> combineSourcesInMono (const RenderRequest& request, int mask, TextureCombine mode)
{
    // A lone source is combineSources's result as it is levelled: each sample times the level's gain,
    // as applyGain makes it, then mixed as mixToMono mixes.
    const auto order = filledSlots (request, mask);
    const auto* loaded = order.size() == 1 ? request.slotAudioAsLoaded (order.front()) : nullptr;
    if (loaded == nullptr || loaded->getNumChannels() == 0 || loaded->getNumSamples() == 0 || loaded->hasBeenCleared())
        return mixToMono (combineSources (request, mask, mode));
    const float gain = slotLevelGain (*loaded, request.param (ids::slotVolume (order.front() + 1)), VolumeRounding::overTwenty);
    if (gain == 1.0f) // applyGain leaves such a copy as it was
        return mixToMono (*loaded);
    if (gain == 0.0f)
        return mixToMono (combineSources (request, mask, mode));

    const int length = loaded->getNumSamples();
    Buffer mono (1, length);
    const auto* left = loaded->getReadPointer (0);
    const auto* right = loaded->getReadPointer (juce::jmin (1, loaded->getNumChannels() - 1)); // as mixToMono reads a mono source
    auto* out = mono.getWritePointer (0);
    for (int i = 0; i < length; ++i)
    {
        const float l = left[i] * gain, r = right[i] * gain;
        out[i] = 0.5f * l + 0.5f * r;
    }
    return mono;
}

juce::String missingSourcesMessage (const juce::String& engineName, int mask)
{
    juce::StringArray numbers;
    for (int i = 0; i < slotCount; ++i)
        if ((mask & (1 << i)) != 0)
            numbers.add (juce::String (i + 1));
    return engineName + " needs a sample in " + (numbers.size() > 1 ? "slots " : "slot ")
           + numbers.joinIntoString (", ");
}
} // namespace tessilo
