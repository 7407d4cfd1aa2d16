#pragma once
// The synthesiser sound and voice that play the current take.
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <memory>

namespace tessilo
{
using SharedBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;

/** The take: a shared buffer and the rate it was made at; plays on every note and channel. */
class TakeSound : public juce::SynthesiserSound
{
public:
    TakeSound (SharedBuffer audio, double sampleRate);

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

    const SharedBuffer audio;
    const double sampleRate;
};

/** One-shot cubic playback of the take, transposed by the note, with a 30 ms linear release. */
class TakeVoice : public juce::SynthesiserVoice
{
public:
    explicit TakeVoice (std::atomic<float>& playPosition);
    ~TakeVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    void stopNow();

    std::atomic<float>& playPosition;
    const juce::AudioBuffer<float>* buffer = nullptr;
    double position = 0.0;
    double step = 1.0;
    float gain = 1.0f;
    int releaseLeft = -1;
    int releaseLength = 1;
};
} // namespace tessilo
