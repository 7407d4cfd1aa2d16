#include "processor/TakePlayback.h"
#include "dsp/Interpolation.h"
#include <cmath>

namespace tessilo
{
TakeSound::TakeSound (SharedBuffer takeAudio, double rate)
    : audio (std::move (takeAudio)), sampleRate (rate)
{
}

TakeVoice::TakeVoice (std::atomic<float>& sharedPlayPosition) : playPosition (sharedPlayPosition) {}

TakeVoice::~TakeVoice() = default;

bool TakeVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<TakeSound*> (sound) != nullptr;
}

void TakeVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int)
{
    auto* take = dynamic_cast<TakeSound*> (sound);
    if (take == nullptr || take->audio == nullptr)
    {
        stopNow();
        return;
    }

    // An unprepared voice (rate 0) would step by infinity; play at the take's own rate instead.
    const double outputRate = getSampleRate() > 0.0 ? getSampleRate() : take->sampleRate;

    buffer = take->audio.get();
    position = 0.0;
    releaseLeft = -1;
    step = std::pow (2.0, (midiNoteNumber - 60) / 12.0) * take->sampleRate / outputRate;
    gain = 0.25f + 0.75f * velocity;
    releaseLength = juce::jmax (1, (int) (0.03 * outputRate));
}

void TakeVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        stopNow();
    else if (releaseLeft < 0)
        releaseLeft = releaseLength; // a release already running just continues
}

void TakeVoice::stopNow()
{
    clearCurrentNote();
    buffer = nullptr;
    playPosition.exchange (-1.0f);
}

void TakeVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (buffer == nullptr)
        return;

    const int length = buffer->getNumSamples();
    const int sourceChannels = buffer->getNumChannels();
    const int outputChannels = output.getNumChannels();
    if (sourceChannels == 0)
    {
        stopNow();
        return;
    }

    for (int frame = startSample; frame < startSample + numSamples; ++frame)
    {
        // One-shot: the last frame is never played, so the cubic read always has a right neighbour.
        if (position >= length - 1 || releaseLeft == 0)
        {
            stopNow();
            return;
        }

        float g = gain;
        if (releaseLeft > 0)
        {
            g = gain * (float) releaseLeft / (float) releaseLength;
            --releaseLeft;
        }

        for (int c = 0; c < outputChannels; ++c)
        {
            const float* source = buffer->getReadPointer (juce::jmin (c, sourceChannels - 1));
            output.addSample (c, frame, cubicAtNonNegative (source, length, position) * g);
        }

        position += step;
    }

    playPosition.exchange ((float) (position / length));
}
} // namespace tessilo
