// Test entry point: JUCE's message manager exists for the whole run, so message-thread code
// (timers, change broadcasters, components) can be driven from the tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
