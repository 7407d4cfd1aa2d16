// Mutate's draws from a known seed, recorded: the renderer promises that a given seed repeats them,
// so the order the controls are visited in and the rule each is drawn by must not drift.
#include "model/Mutate.h"
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <iostream>

namespace
{
// Runs the randomiser over all five engines from one fixed seed and compares the resulting control
// values, as text, with a recorded string. One generator serves the engines in turn, so an extra,
// missing or reordered draw in one engine also shifts the values of those after it. The text
// follows the order of each engine's parameter list.
juce::String drawsOfEveryEngine()
{
    tessilo::TessiloProcessor p;
    juce::Random random (2024);
    juce::StringArray values;
    for (int engine = 0; engine < 5; ++engine)
    {
        // No locks, so nothing is held back from the draw. The mask fills slots 1, 2 and 4, and
        // the recorded source masks stay inside it: 10 is slots 2 and 4.
        tessilo::randomiseEngine (p.parameters, engine, {}, random, 0b1011);
        for (const auto& id : tessilo::engineParameterIds (engine))
            values.add (id + "=" + juce::String (p.parameters.getRawParameterValue (id)->load(), 5));
    }
    return values.joinIntoString (" ");
}

TEST (MutateDraws, ASeedGivesTheRecordedValues)
{
    const auto draws = drawsOfEveryEngine();
    // Setting the variable prints the whole string before the comparison, in the same form as the
    // text expected below.
    if (std::getenv ("VANTOREL_PRINT_MUTATE_DRAWS") != nullptr)
        std::cout << draws << "\n";
    // The literals join into one string, so each line but the last must keep its trailing space.
    EXPECT_EQ (draws,
        "texSources=10.00000 texCombine=1.00000 texMode=2.00000 texLength=5.00000 texPosition=0.08262 "
        "texSpread=0.22502 texSize=0.75750 texDensity=0.80904 texPitch=-12.00000 texHarmony=8.00000 "
        "texReverse=0.20022 texDetune=7.80489 texTone=-0.68228 texMovement=0.36645 texWidth=0.79390 "
        "texSpace=0.68462 texAttack=0.11048 texRelease=0.68367 morSourceA=5.00000 morSourceB=4.00000 "
        "morMode=2.00000 morLength=0.00000 morAmount=0.65895 morSweep=0.59024 morDetail=0.36074 "
        "morPitchA=0.00000 morReverse=3.00000 morTone=0.17457 morWidth=0.98032 morSpace=0.01490 "
        "morEnds=1.00000 impType=6.00000 impSource=6.00000 impLength=0.00000 impPosition=0.14148 "
        "impPitch=12.00000 impCurve=0.98086 impSub=0.67037 impNoise=0.05527 impDrive=0.53347 "
        "impTone=-0.19910 impSpace=0.72559 impTail=0.30186 impFilter=1.00000 impResonance=0.64547 "
        "slcSources=10.00000 slcSlice=1.00000 slcRate=5.00000 slcRepeat=3.00000 slcLength=2.00000 "
        "slcShuffle=0.16181 slcDensity=0.51767 slcReverse=0.44893 slcStutter=0.45265 slcPitch=0.36022 "
        "slcGate=0.74261 slcSwing=0.29303 slcVariation=0.25001 slcTone=-0.05559 slcWidth=0.55801 "
        "slcSpace=0.40400 slcDrive=0.45358 arpSources=1.00000 arpPattern=2.00000 arpNotes=9.00000 "
        "arpChords=3.00000 arpRate=1.00000 arpLength=5.00000 arpPosition=0.31986 arpOctaves=1.00000 "
        "arpGate=0.84558 arpDecay=0.08449 arpDensity=0.67390 arpAccent=0.60018 arpSwing=0.07917 "
        "arpPitch=7.00000 arpEcho=0.44246 arpTone=0.22863 arpWidth=0.24449 arpSpace=0.41695");
}
} // namespace
