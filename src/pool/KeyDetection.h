#pragma once
// Musical key from the pitch-class profiles of tonal samples.
#include "model/NoteNames.h"
#include "pool/Sample.h"
#include <vector>

namespace tessilo
{
/** Result of one detection: tonic pitch class (-1 = none) and the minor flag. */
struct DetectedKey
{
    int tonic = -1;
    bool minor = true;
};

/** Krumhansl-Kessler probe-tone profiles, indexed by semitones above the tonic. */
extern const double keyMajorProfile[12];
extern const double keyMinorProfile[12];

/** Pearson correlation of the chroma sum rotated by r with a key profile. */
double keyCorrelation (const double sum[12], const double profile[12], int rotation);

/** The best-correlating of the 24 keys over the tonal samples (null entries allowed). */
DetectedKey detectKey (const std::vector<SamplePtr>& samples);
} // namespace tessilo
