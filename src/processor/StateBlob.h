#pragma once
// The saved state's bytes, checked before any XML parser sees them.
#include <juce_core/juce_core.h>
#include <memory>

namespace tessilo
{
/** The largest state that is read: ours are tens of kilobytes. */
constexpr int maxStateBytes = 16 * 1024 * 1024;

/** The deepest element nesting a state may have: ours needs three levels (Tessilo, PARAMS, PARAM). */
constexpr int maxStateDepth = 8;

/** Parses a blob written by getStateInformation; null with the reason in words when it is refused. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes, juce::String& reason);

/** Empty when text is plain XML that JUCE's recursive parser can take safely: no DOCTYPE or entity
    declarations, no nesting deeper than maxStateDepth; else why not. */
juce::String checkStateXml (const char* text, int length);
} // namespace tessilo
