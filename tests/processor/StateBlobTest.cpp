// The check a state's text passes before JUCE's recursive parser sees it: entity declarations and
// nesting deeper than the state's format are refused, everything a saved state holds is not.
#include "processor/StateBlob.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string nested (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<a x=\"1\">";
        close = "</a>" + close;
    }
    return open + close;
}

TEST (StateBlob, TextsAreRefusedOnlyForEntitiesAndDeepNesting)
{
    struct Case { const char* what; std::string text; bool refused; };
    const Case cases[] = {
        { "a declaration, a comment and CDATA", "<?xml version=\"1.0\"?><!-- <a><a><a> --><Tessilo><![CDATA[<<<]]></Tessilo>", false },
        { "quoted brackets in attributes", "<Tessilo label=\"a > b < c\" other='\"'><Take label=\"/>\"/></Tessilo>", false },
        { "the deepest nesting allowed", nested (tessilo::maxStateDepth), false },
        { "one level deeper", nested (tessilo::maxStateDepth + 1), true },
        { "self-closing elements at any count", "<Tessilo>" + std::string (20000, ' ') + "<a/><a/><a/></Tessilo>", false },
        { "stray close tags before deep nesting", std::string ("</a></a></a></a>") + nested (tessilo::maxStateDepth + 1), true },
        { "a DOCTYPE", "<!DOCTYPE Tessilo><Tessilo/>", true },
        { "an entity", "<Tessilo><!ENTITY a \"b\"></Tessilo>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reason = tessilo::checkStateXml (c.text.data(), (int) c.text.size());
        EXPECT_EQ (reason.isNotEmpty(), c.refused) << reason;
    }
}
} // namespace
