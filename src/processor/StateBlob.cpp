#include "processor/StateBlob.h"
#include <algorithm>
#include <cstring>

namespace tessilo
{
namespace
{
bool startsWith (const char* text, int length, int at, const char* prefix)
{
    const auto n = (int) std::strlen (prefix);
    return at + n <= length && std::memcmp (text + at, prefix, (size_t) n) == 0;
}

/** The index just after the first occurrence of end at or after from, or length when there is none. */
int skipPast (const char* text, int length, int from, const char* end)
{
    const auto n = (int) std::strlen (end);
    for (int i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, end, (size_t) n) == 0)
            return i + n;
    return length;
}
} // namespace

juce::String checkStateXml (const char* text, int length)
{
    int depth = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        if (startsWith (text, length, i, "<?"))
            i = skipPast (text, length, i + 2, "?>") - 1;
        else if (startsWith (text, length, i, "<!--"))
            i = skipPast (text, length, i + 4, "-->") - 1;
        else if (startsWith (text, length, i, "<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>") - 1;
        else if (startsWith (text, length, i, "<!"))
            return "it declares a document type or entities";
        else if (startsWith (text, length, i, "</"))
        {
            depth = std::max (0, depth - 1); // a stray close tag earns no extra depth later
            i = skipPast (text, length, i + 2, ">") - 1;
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values; "/>" closes it at once.
            char quote = 0;
            int j = i + 1;
            for (; j < length; ++j)
            {
                if (quote != 0)
                {
                    if (text[j] == quote)
                        quote = 0;
                }
                else if (text[j] == '"' || text[j] == '\'')
                    quote = text[j];
                else if (text[j] == '>')
                    break;
            }
            const bool selfClosing = j < length && text[j - 1] == '/';
            if (! selfClosing && ++depth > maxStateDepth)
                return "its elements are nested more than " + juce::String (maxStateDepth) + " deep";
            i = j;
        }
    }
    return {};
}

// JUCE's getXmlFromBinary, with three more guards: malformed UTF-8 (the parser's multi-byte steps
// skip the terminator) is refused; a hex character reference cut off by the end of the text (the
// parser steps over the terminator after it) is stopped by a trailing space, harmless after the
// root element; and the text passes checkStateXml, so the recursive parser never meets an entity
// or a nesting that would take its stack.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes, juce::String& reason)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
    {
        reason = "it is not a saved state of this plug-in";
        return {};
    }
    if (sizeInBytes > maxStateBytes)
    {
        reason = "it is larger than " + juce::String (maxStateBytes / (1024 * 1024)) + " MB";
        return {};
    }
    const auto stated = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (stated <= 0)
    {
        reason = "it is empty";
        return {};
    }
    const auto* text = static_cast<const char*> (data) + 8;
    const int length = std::min (sizeInBytes - 8, stated);
    if (! juce::CharPointer_UTF8::isValidString (text, length))
    {
        reason = "its text is not valid UTF-8";
        return {};
    }
    if (reason = checkStateXml (text, length); reason.isNotEmpty())
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length) + " ");
    if (xml == nullptr)
    {
        reason = "its XML is damaged";
        return {};
    }
    if (! xml->hasTagName ("Tessilo"))
    {
        reason = "it is not a saved state of this plug-in";
        return {};
    }
    return xml;
}
} // namespace tessilo
