#include "engines/PingPongEcho.h"
#include <vector>

namespace tessilo
{
void pingPongEcho (juce::AudioBuffer<float>& buffer, int delayFrames, float feedback, float mix)
{
    if (mix < 0.005f || delayFrames <= 0 || buffer.getNumChannels() < 2)
        return;

    // Line A is fed by the mono input and by B; B is fed only by A, so each repeat changes side.
    std::vector<float> lineA ((size_t) delayFrames, 0.0f), lineB ((size_t) delayFrames, 0.0f);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    size_t index = 0;
    for (int i = 0, n = buffer.getNumSamples(); i < n; ++i)
    {
        const float a = lineA[index];
        const float b = lineB[index];
        lineA[index] = (left[i] + right[i]) * 0.5f + b * feedback;
        lineB[index] = a * feedback;
        left[i] += a * mix;
        right[i] += b * mix;
        if (++index == (size_t) delayFrames)
            index = 0;
    }
}
} // namespace tessilo
