// The processor's host-facing answers and its start-up state.
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>

namespace
{
using tessilo::TessiloProcessor;

// Nothing here calls prepareToPlay, so these answers must hold from construction on, before the
// processor knows a sample rate.
TEST (ProcessorShell, HostFacingAnswers)
{
    TessiloProcessor p;
    EXPECT_EQ (p.getName(), "Vantorel");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getBusCount (true), 0);
    // An ASSERT, since getBus (false, 0) returns null without an output bus and the lines below
    // dereference it.
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

// The plug-in glue hands the processor its editor; until then an instance offers none.
TEST (ProcessorShell, EditorComesFromTheFactoryTheGlueSets)
{
    TessiloProcessor p;
    EXPECT_FALSE (p.hasEditor());
    EXPECT_EQ (p.createEditor(), nullptr);

    // The factory is set on the class, not on p, yet p reports an editor from here on. It is
    // therefore shared state, which the last line sets back to null so that later tests start
    // without an editor.
    TessiloProcessor::setEditorFactory ([] (TessiloProcessor& owner) -> juce::AudioProcessorEditor*
                                        { return new juce::GenericAudioProcessorEditor (owner); });
    EXPECT_TRUE (p.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // createEditorIfNeeded makes the processor remember its active editor, so the processor must
    // be told before the editor is destroyed.
    p.editorBeingDeleted (editor.get());
    editor.reset();
    TessiloProcessor::setEditorFactory (nullptr);
}

// -1 stands for no take and no play position, because 0 would be a real history index and a real
// position.
TEST (ProcessorShell, StartsIdleWithTheWelcomeStatus)
{
    TessiloProcessor p;
    EXPECT_EQ (p.getStatusMessage(), "Drop audio from your track on the left to begin.");
    EXPECT_FALSE (p.getStatusIsError());
    EXPECT_EQ (p.getBpm(), 138.0);
    EXPECT_FALSE (p.isBpmFromHost());
    EXPECT_TRUE (p.getHistory().empty());
    EXPECT_EQ (p.getCurrentTake(), -1);
    EXPECT_EQ (p.getPlayPosition(), -1.0f);
    EXPECT_FALSE (p.isRendering());
    EXPECT_EQ (p.loadedMask(), 0);
    for (const auto& s : p.getSlots())
        EXPECT_EQ (s, nullptr);
    EXPECT_EQ (p.getLockedParameters().size(), 14);
}

TEST (ProcessorShell, OnlyAStereoOutputIsAccepted)
{
    TessiloProcessor p;
    // Builds a layout with exactly one output bus, so that only its channel set and the inputs
    // vary.
    auto layoutWith = [] (const juce::AudioChannelSet& out, const juce::Array<juce::AudioChannelSet>& ins)
    {
        juce::AudioProcessor::BusesLayout l;
        l.outputBuses.add (out);
        l.inputBuses = ins;
        return l;
    };
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo(), {})));
    // What a host proposes on the input side must not matter: mono and 5.1 inputs pass as well as
    // none.
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo(), { juce::AudioChannelSet::mono() })));
    EXPECT_TRUE (p.isBusesLayoutSupported (
        layoutWith (juce::AudioChannelSet::stereo(), { juce::AudioChannelSet::create5point1() })));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono(), {})));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1(), {})));
    // A disabled bus exists but has no channels, while the empty layout below has no bus at all.
    // Both must be refused.
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled(), {})));
    EXPECT_FALSE (p.isBusesLayoutSupported (juce::AudioProcessor::BusesLayout {}));
}

TEST (ProcessorShell, SetStatusReplacesTextAndFlagAndNotifies)
{
    TessiloProcessor p;
    struct Listener : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } listener;
    p.addChangeListener (&listener);
    p.setStatus ("Something failed", true);
    EXPECT_EQ (p.getStatusMessage(), "Something failed");
    EXPECT_TRUE (p.getStatusIsError());
    // Change messages are asynchronous, so without this call the listener would not have run yet.
    // Several can merge into one, hence at least one call is expected rather than an exact count.
    p.dispatchPendingMessages();
    EXPECT_GE (listener.calls, 1);
    // The listener is declared after p and so is destroyed first. It has to be removed before
    // that.
    p.removeChangeListener (&listener);
}
} // namespace
