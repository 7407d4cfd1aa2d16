/*
 * Turns a harmony choice into the stack of voices a texture is played with: a list of semitone
 * offsets first, then one transposed, detuned and levelled voice per offset.
 */
#include "engines/Texture.h"
#include <cmath>

namespace tessilo
{
std::vector<int> harmonyOffsets (TextureHarmony harmony, bool minor)
{
    switch (harmony)
    {
        case TextureHarmony::octaveUp: return { 0, 12 };
        case TextureHarmony::octaveDown: return { 0, -12 };
        case TextureHarmony::fifth: return { 0, 7 };
        case TextureHarmony::octavesAndFifth: return { -12, 0, 7, 12 };
        case TextureHarmony::triadInKey: return minor ? std::vector<int> { 0, 3, 7 } : std::vector<int> { 0, 4, 7 };
        case TextureHarmony::sus4: return { 0, 5, 7 };
        case TextureHarmony::wide: return { -12, 0, 7, 12, 19 };
        case TextureHarmony::minorTriad: return { 0, 3, 7 };
        case TextureHarmony::majorTriad: return { 0, 4, 7 };
        case TextureHarmony::seventhAndNinth:
            return minor ? std::vector<int> { 0, 3, 7, 10, 14 } : std::vector<int> { 0, 4, 7, 11, 14 };
        case TextureHarmony::unison: break;
    }
    // Unison, and a value no case names, gives the root alone, so the list is never empty and
    // harmonyVoices can divide by its size.
    return { 0 };
}

std::vector<Voice> harmonyVoices (TextureHarmony harmony, bool minor, float pitch, float detuneCents)
{
    const auto offsets = harmonyOffsets (harmony, minor);
    const int k = (int) offsets.size();
    std::vector<Voice> voices;
    // With three voices and a detune of 12, the voices get +4, -8 and +12 cents; a lone voice
    // stays undetuned.
    for (int i = 0; i < k; ++i)
    {
        // Voices fan out alternately sharp and flat, further for later voices.
        const double cents = k == 1 ? 0.0 : (i % 2 == 0 ? 1.0 : -1.0) * (i + 1) / k * detuneCents;
        Voice v;
        v.ratio = std::pow (2.0, (offsets[(size_t) i] + pitch + cents / 100.0) / 12.0);
        // Low voices are held back a little, very high ones more, so the stack stays balanced.
        const float shape = offsets[(size_t) i] < 0 ? 0.8f : (offsets[(size_t) i] > 12 ? 0.6f : 1.0f);
        // Dividing by the root of the count keeps the summed power of unrelated voices about
        // level: four voices get 0.5 each before shape.
        v.gain = 1.0f / std::sqrt ((float) k) * shape;
        voices.push_back (v);
    }
    return voices;
}
} // namespace tessilo
