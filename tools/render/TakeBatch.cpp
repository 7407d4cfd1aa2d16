#include "TakeBatch.h"
#include "render/SourceHash.h"
#include <atomic>
#include <optional>
#include <ostream>
#include <thread>

namespace tessilo::cli
{
std::vector<juce::uint64> variationSeeds (juce::uint64 seed, int count)
{
    // splitmix64 steps: neighbouring seeds give unrelated sequences.
    std::vector<juce::uint64> seeds;
    auto state = seed;
    for (int i = 0; i < count; ++i)
    {
        state += 0x9e3779b97f4a7c15ull;
        auto z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        seeds.push_back (z ^ (z >> 31));
    }
    return seeds;
}

int defaultJobs()
{
    return std::max (1, (int) std::thread::hardware_concurrency());
}

void forEachOnThreads (int count, int jobs, const std::function<void (int)>& work)
{
    std::atomic<int> next { 0 };
    const auto worker = [&]
    {
        for (int i = next++; i < count; i = next++)
            work (i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min (jobs, count); ++t)
        threads.emplace_back (worker);
    worker();
    for (auto& t : threads)
        t.join();
}

juce::String applyRecipe (TessiloProcessor& p, const Recipe& recipe, const std::set<int>& givenSlots, std::ostream& err)
{
    for (const auto& source : recipe.sources)
    {
        if (givenSlots.count (source.slot + 1) != 0)
            continue;
        const juce::File file (juce::File::isAbsolutePath (source.path) ? source.path : juce::String());
        if (file == juce::File() || ! p.loadIntoSlot (source.slot, file))
            return "Couldn't find " + source.name + " (slot " + juce::String (source.slot + 1) + ") at "
                   + source.path + ": give it with --slot " + juce::String (source.slot + 1) + "=PATH";
        if (sampleHash (p.getSlots()[(size_t) source.slot]) != source.hash)
            err << (source.path + " has changed since the take was made: the render will differ").toStdString() << "\n";
    }

    auto values = recipe.params;
    values[ids::engine] = (float) recipe.engine;
    for (const auto& [id, value] : values)
        if (auto* parameter = p.parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    for (const auto& id : p.getLockedParameters())
        if (! recipe.locks.contains (id))
            p.toggleLock (id);
    for (const auto& id : recipe.locks)
        if (! p.isLocked (id))
            p.toggleLock (id);
    return {};
}

void keepExactValues (RenderRequest& request, const RenderRequest& applied, const std::map<juce::String, float>& exact)
{
    const auto held = [] (const RenderRequest& r, const juce::String& id)
    {
        const auto it = r.params.find (id);
        return it != r.params.end() ? std::optional<float> (it->second) : std::nullopt;
    };
    for (const auto& [id, value] : exact)
        if (held (request, id) == held (applied, id))
            request.params[id] = value;
}
} // namespace tessilo::cli
