// vantorel-lv2-ttl BUNDLE: mends the Turtle files JUCE 7.0.5 writes into the LV2 bundle, run after
// JUCE's own helper. JUCE gives each enumeration's scale points normalised values (0, 0.25 .. 1)
// although its minimum and maximum are plain (0 .. 4), declares no integer parameters and no units,
// lists the one unnamed program as a factory preset with an empty name, and leaves the author's
// homepage and e-mail empty. Every parameter's block is written again from the processor's own
// parameters, so the files follow the parameters wherever they are defined.
#include "processor/TessiloProcessor.h"
#include <charconv>
#include <iostream>

namespace
{
const char* const pluginUri = VANTOREL_LV2_URI;
const char* const homepage = "https://vellmarch.example";

juce::String number (float value)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** The LV2 unit for a parameter's label, where the plain value is in that unit. Percentages are
    fractions 0..1 here, which units:pc (0..100) would misstate, so they carry none. */
juce::String lv2Unit (const juce::String& label)
{
    if (label == "dB")
        return "units:db";
    if (label == "st")
        return "units:semitone12TET";
    if (label == "ct")
        return "units:cent";
    if (label == "oct")
        return "units:oct";
    return {};
}

juce::String parameterBlock (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    juce::String block;
    block << "plug:" << p.getParameterID() << "\n"
          << "\ta lv2:Parameter ;\n"
          << "\trdfs:label " << quoted (p.getName (1024)) << " ;\n"
          << "\trdfs:range atom:Float ;\n"
          << "\tlv2:default " << number (p.convertFrom0to1 (p.getDefaultValue())) << " ;\n"
          << "\tlv2:minimum " << number (range.start) << " ;\n"
          << "\tlv2:maximum " << number (range.end);

    const auto unit = lv2Unit (p.getLabel());
    if (unit.isNotEmpty())
        block << " ;\n\tunits:unit " << unit;

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        block << " ;\n\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\tlv2:scalePoint ";
        for (int i = 0; i < choice->choices.size(); ++i)
            block << (i != 0 ? ", " : "") << "[\n\t\trdfs:label " << quoted (choice->choices[i]) << " ;\n\t\trdf:value "
                  << i << " ;\n\t]";
    }
    else if (p.isDiscrete())
        block << " ;\n\tlv2:portProperty lv2:integer";
    return block + " .\n\n";
}

/** Replaces the text from `from` up to and including the first `to` after it; false when absent. */
bool replaceSpan (juce::String& text, const juce::String& from, const juce::String& to, const juce::String& with)
{
    const int start = text.indexOf (from);
    if (start < 0)
        return false;
    const int end = text.indexOf (start + from.length(), to);
    if (end < 0)
        return false;
    text = text.substring (0, start) + with + text.substring (end + to.length());
    return true;
}

juce::String mendDsp (juce::String ttl, juce::AudioProcessor& processor, juce::StringArray& problems)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! replaceSpan (ttl, "plug:" + ranged->getParameterID() + "\n\ta lv2:Parameter ;", " .\n\n",
                               parameterBlock (*ranged)))
                problems.add ("no block for parameter " + ranged->getParameterID());

    juce::String maintainer;
    maintainer << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
               << "\tdoap:homepage <" << homepage << "/plugins/vantorel> ;\n"
               << "\tdoap:maintainer [\n"
               << "\t\ta foaf:Organization ;\n"
               << "\t\tfoaf:name \"" VANTOREL_COMPANY "\" ;\n"
               << "\t\tfoaf:homepage <" << homepage << "> ;\n"
               << "\t] ;\n";
    // Lines of an earlier run go first, so that mending twice gives what mending once did.
    for (const auto* ours : { "\tdoap:license <", "\tdoap:homepage <" })
        replaceSpan (ttl, ours, "\n", {});
    if (! replaceSpan (ttl, "\tdoap:maintainer [\n", "\t] ;\n", maintainer))
        problems.add ("no maintainer block");
    return ttl;
}

// The processor's single program is no preset: without its block hosts list none.
juce::String mendManifest (juce::String ttl)
{
    while (replaceSpan (ttl, "<" + juce::String (pluginUri) + ":preset", "\n\n", {}))
    {
    }
    return ttl;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vantorel-lv2-ttl BUNDLE_FOLDER\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto dsp = bundle.getChildFile ("dsp.ttl"), manifest = bundle.getChildFile ("manifest.ttl");
    if (! dsp.existsAsFile() || ! manifest.existsAsFile())
    {
        std::cerr << "vantorel-lv2-ttl: no dsp.ttl and manifest.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    tessilo::TessiloProcessor processor;
    juce::StringArray problems;
    const auto mendedDsp = mendDsp (dsp.loadFileAsString(), processor, problems);
    if (! problems.isEmpty())
    {
        std::cerr << "vantorel-lv2-ttl: " << problems.joinIntoString ("; ") << "\n";
        return 1;
    }
    if (! dsp.replaceWithText (mendedDsp, false, false, "\n")
        || ! manifest.replaceWithText (mendManifest (manifest.loadFileAsString()), false, false, "\n"))
    {
        std::cerr << "vantorel-lv2-ttl: could not write into " << bundle.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
