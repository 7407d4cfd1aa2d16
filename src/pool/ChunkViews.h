#pragma once
// The decoders' views of WAV and AIFF files: the same chunk walk JUCE's readers make, with only the
// format and audio chunks kept, so that no metadata chunk (XML, markers, loops, labels, comments)
// ever reaches a parser.
#include "pool/HeaderChecks.h"
#include "pool/RegularFile.h"

namespace tessilo
{
/** A WAV or RF64 file as its fmt and data chunks alone, after checking them; else the reason. */
header_checks::Prepared wavView (const std::shared_ptr<RegularFile>& file);

/** An AIFF or AIFC file as its COMM and SSND chunks alone, after checking them; else the reason. */
header_checks::Prepared aiffView (const std::shared_ptr<RegularFile>& file);
} // namespace tessilo
