#include "engines/PingPongEcho.h"
#include <algorithm>
#include <vector>

namespace tessilo
{
void pingPongEcho (juce::AudioBuffer<float>& buffer, int delayFrames, float feedback, float mix)
{
    if (mix < 0.005f || delayFrames <= 0 || buffer.getNumChannels() < 2)
        return;

    // Line A is fed by the mono input and by B; B is fed only by A, so each repeat changes side.
    std::vector<float> lineA ((size_t) delayFrames, 0.0f), lineB ((size_t) delayFrames, 0.0f);
    // A pass of delayFrames samples touches each slot of the lines once, so it has no carried
    // dependency and runs a vector at a time.
    float* a = lineA.data();
    float* b = lineB.data();
    const int n = buffer.getNumSamples();
    for (int start = 0; start < n; start += delayFrames)
    {
        float* left = buffer.getWritePointer (0) + start;
        float* right = buffer.getWritePointer (1) + start;
        const int count = std::min (delayFrames, n - start);
        for (int j = 0; j < count; ++j)
        {
            const float fromA = a[j];
            const float fromB = b[j];
            a[j] = (left[j] + right[j]) * 0.5f + fromB * feedback;
            b[j] = fromA * feedback;
            left[j] += fromA * mix;
            right[j] += fromB * mix;
        }
    }
}
} // namespace tessilo
