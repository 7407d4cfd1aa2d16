// Files that the format fuzzers found tripping undefined behaviour, a leak, a runaway allocation or a
// timeout inside the loader (an INST chunk after SSND claiming 1.5 GB, which the reader's walk reached
// past the audio; junk FLAC decoding to minutes of silence, or to a minute of noise). Under the
// sanitizer run they prove the known reports stay suppressed and nothing worse happens; everywhere
// they prove the file is either read or refused with one of the three texts.
#include "pool/Sample.h"
#include <gtest/gtest.h>

namespace
{
TEST (SampleRegression, DamagedFilesAreReadOrRefusedCleanly)
{
    const auto folder = juce::File (__FILE__).getSiblingFile ("fuzz-regressions");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav;*.mp3;*.ogg;*.aiff;*.flac");
    ASSERT_GE (files.size(), 5);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::String error;
        const auto sample = tessilo::loadSample (file, 60.0, error);
        const auto name = file.getFileName();
        if (sample == nullptr)
            EXPECT_TRUE (error == "Couldn't read " + name || error == name + " is too short" || error == name + " is silent") << error;
        else
            EXPECT_GE (sample->audio.getNumSamples(), 64);
    }
}
} // namespace
