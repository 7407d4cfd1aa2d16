#include "processor/EditHistory.h"

namespace tessilo
{
namespace
{
size_t audioBytes (const SamplePtr& sample)
{
    return sample == nullptr ? 0
                             : (size_t) sample->audio.getNumSamples() * (size_t) sample->audio.getNumChannels()
                                   * sizeof (float);
}

bool onMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}
} // namespace

/** New normalised values for some parameters; the first perform finds them set already. */
class EditHistory::ParameterStep : public juce::UndoableAction
{
public:
    struct Change
    {
        int index;
        float before, after;
    };

    ParameterStep (EditHistory& o, std::vector<Change> c) : owner (o), changes (std::move (c)) {}

    bool perform() override
    {
        if (std::exchange (alreadyDone, false))
            return true;
        apply (true);
        return true;
    }

    bool undo() override
    {
        apply (false);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    void apply (bool forwards)
    {
        const juce::ScopedValueSetter<bool> applying (owner.applying, true);
        const auto& parameters = owner.processor.getParameters();
        for (const auto& change : changes)
        {
            auto* parameter = parameters[change.index];
            // A gesture around each jump, so a host writing automation records the step as it would a click.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (forwards ? change.after : change.before);
            parameter->endChangeGesture();
        }
    }

    EditHistory& owner;
    std::vector<Change> changes;
    bool alreadyDone = true;
};

/** A slot's sample before and after; the samples are held weakly, their files named for a reload. */
class EditHistory::SlotStep : public juce::UndoableAction
{
public:
    SlotStep (EditHistory& o, int s, const SamplePtr& beforeSample, const SamplePtr& afterSample)
        : owner (o), slot (s), before (beforeSample), after (afterSample),
          beforeFile (beforeSample != nullptr ? beforeSample->file : juce::File()),
          afterFile (afterSample != nullptr ? afterSample->file : juce::File()),
          beforeEmpty (beforeSample == nullptr), afterEmpty (afterSample == nullptr)
    {
    }

    bool perform() override
    {
        if (std::exchange (alreadyDone, false))
            return true;
        place (after, afterFile, afterEmpty);
        return true;
    }

    bool undo() override
    {
        place (before, beforeFile, beforeEmpty);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    void place (std::weak_ptr<const Sample>& held, const juce::File& file, bool empty)
    {
        SamplePtr sample;
        if (! empty)
        {
            sample = held.lock();
            if (sample == nullptr && owner.reload)
                sample = owner.reload (file);
            if (sample == nullptr)
                return; // the file is gone: the slot stays as it is, and the reload said why
            held = sample;
        }
        owner.place (slot, sample);
    }

    EditHistory& owner;
    int slot;
    std::weak_ptr<const Sample> before, after;
    juce::File beforeFile, afterFile;
    bool beforeEmpty, afterEmpty;
    bool alreadyDone = true;
};

EditHistory::EditHistory (juce::AudioProcessor& p, PlaceSample placeSample, ReloadSample reloadSample)
    : processor (p), place (std::move (placeSample)), reload (std::move (reloadSample))
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

EditHistory::~EditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

std::vector<float> EditHistory::currentValues() const
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void EditHistory::startStepIfNone (const juce::String& name)
{
    if (stepDepth == 0)
        undoManager.beginNewTransaction (name);
}

void EditHistory::recordDifference (const juce::String& name, const std::vector<float>& before)
{
    const auto after = currentValues();
    std::vector<ParameterStep::Change> changes;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            changes.push_back ({ (int) i, before[i], after[i] });
    if (changes.empty())
        return;

    juce::String stepName = name;
    if (stepName.isEmpty())
        stepName = changes.size() == 1 ? "Change " + processor.getParameters()[changes.front().index]->getName (64)
                                       : juce::String ("Change settings");
    startStepIfNone (stepName);
    undoManager.perform (new ParameterStep (*this, std::move (changes)));
}

void EditHistory::recordParameterEdit (const juce::String& name, const std::function<void()>& edit)
{
    const auto before = currentValues();
    {
        const juce::ScopedValueSetter<bool> quiet (applying, true);
        edit();
    }
    recordDifference (name, before);
}

void EditHistory::parameterGestureChanged (int index, bool starting)
{
    // Gestures come from the editor on the message thread; hosts never start them on our parameters.
    if (applying || ! onMessageThread())
        return;

    if (starting)
    {
        if (openGestures.empty())
            gestureStart = currentValues();
        openGestures.insert (index);
        return;
    }

    if (openGestures.erase (index) == 0 || ! openGestures.empty())
        return;
    recordDifference ({}, gestureStart);
}

void EditHistory::keep (const SamplePtr& sample)
{
    if (sample == nullptr)
        return;
    kept.push_back (sample);
    keptBytes += audioBytes (sample);
    while (keptBytes > keptAudioBytes && ! kept.empty())
    {
        keptBytes -= audioBytes (kept.front());
        kept.pop_front();
    }
}

void EditHistory::recordSlotEdit (int slot, const SamplePtr& before, const SamplePtr& after)
{
    if (before == after)
        return;
    keep (before);
    keep (after);
    startStepIfNone (after != nullptr ? "Load " + after->name : "Clear slot " + juce::String (slot + 1));
    undoManager.perform (new SlotStep (*this, slot, before, after));
}

void EditHistory::beginStep (const juce::String& name)
{
    if (stepDepth++ == 0)
        undoManager.beginNewTransaction (name);
}

void EditHistory::endStep()
{
    stepDepth = std::max (0, stepDepth - 1);
}

bool EditHistory::undo()
{
    openGestures.clear();
    return undoManager.undo();
}

bool EditHistory::redo()
{
    openGestures.clear();
    return undoManager.redo();
}

void EditHistory::clear()
{
    undoManager.clearUndoHistory();
    openGestures.clear();
    kept.clear();
    keptBytes = 0;
}
} // namespace tessilo
